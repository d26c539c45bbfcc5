/*
 * Draws decay curves into an image in memory and saves images as PNG files. draw first fixes the
 * plot area and the time span, from which two small mappings turn seconds and decibels into
 * pixels; grid, curves and labels all go through them or the same rectangle. writePng is
 * independent of draw and reports failure through its result.
 */
#include "DecayPlot.h"

namespace DecayPlot
{
juce::Image draw (const juce::String& title, const std::vector<Curve>& curves, double sampleRate, double floorDb,
                  int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    g.fillAll (juce::Colour (0xff16181c));

    // Leaves room for the dB labels on the left, the title above and the time labels below. The
    // default 900 by 450 image gets a plot of 800 by 360.
    const auto plot = juce::Rectangle<float> (70.0f, 40.0f, (float) width - 100.0f, (float) height - 90.0f);

    size_t longest = 0;
    for (const auto& c : curves)
        longest = std::max (longest, c.decibels.size());

    // The longest curve sets the time axis. The minimum of 0.1 s keeps xFor from dividing by zero
    // when there are no curves or only empty ones.
    const double seconds = juce::jmax (0.1, (double) longest / sampleRate);
    // clang-format off
    const double secondStep = seconds > 20.0 ? 5.0 : seconds > 8.0 ? 2.0 : seconds > 2.0 ? 0.5 : 0.1;
    // clang-format on

    const auto xFor = [&] (double t) { return plot.getX() + (float) (t / seconds) * plot.getWidth(); };
    // floorDb must be negative. Levels are clamped to the plot: with a floor of -90 and a height
    // of 360, -45 dB lands 180 pixels below the top edge.
    const auto yFor = [&] (double db) {
        return plot.getY() + (float) (juce::jlimit (floorDb, 0.0, db) / floorDb) * plot.getHeight();
    };

    g.setFont (13.0f);

    for (double db = 0.0; db >= floorDb; db -= 10.0)
    {
        g.setColour (juce::Colour (0xff2c3038));
        g.drawHorizontalLine ((int) yFor (db), plot.getX(), plot.getRight());
        g.setColour (juce::Colours::lightgrey);
        g.drawText (juce::String ((int) db) + " dB", juce::Rectangle<float> (0.0f, yFor (db) - 8.0f, 62.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    // The small margin keeps the last grid line when repeated addition of the step overshoots the
    // end by a rounding error.
    for (double t = 0.0; t <= seconds + 1.0e-9; t += secondStep)
    {
        g.setColour (juce::Colour (0xff2c3038));
        g.drawVerticalLine ((int) xFor (t), plot.getY(), plot.getBottom());
        g.setColour (juce::Colours::lightgrey);
        g.drawText (juce::String (t, secondStep < 1.0 ? 1 : 0) + " s",
                    juce::Rectangle<float> (xFor (t) - 30.0f, plot.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
    }

    g.setColour (juce::Colours::grey);
    g.drawRect (plot);

    for (size_t k = 0; k < curves.size(); ++k)
    {
        const auto& curve = curves[k];
        juce::Path path;
        // Thins long curves to roughly two points per pixel: 576000 values on an 800 pixel plot
        // give a step of 360. Short curves keep a step of 1, without which the loop would never
        // advance.
        const size_t step = juce::jmax ((size_t) 1, curve.decibels.size() / (size_t) (plot.getWidth() * 2.0f));

        for (size_t i = 0; i < curve.decibels.size(); i += step)
        {
            const double db = curve.decibels[i];

            // A decay curve does not rise again, so the line can end at the first point below the
            // floor. The finite check also catches the minus infinity of a fully silent tail.
            if (! std::isfinite (db) || db < floorDb)
                break;

            const auto point = juce::Point<float> (xFor ((double) i / sampleRate), yFor (db));

            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        g.setColour (curve.colour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.drawText (curve.label, juce::Rectangle<float> (plot.getRight() - 220.0f, plot.getY() + 8.0f + 18.0f * (float) k, 210.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText (title, juce::Rectangle<float> (plot.getX(), 8.0f, plot.getWidth(), 24.0f), juce::Justification::centredLeft);

    return image;
}

juce::Result writePng (const juce::Image& image, const juce::File& file)
{
    // The picture is written to a temporary file first, so a failed write leaves an existing
    // picture intact.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream, flushing its data, before the temporary file replaces
        // the target.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
            return juce::Result::fail ("cannot write picture: " + file.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write picture: " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace DecayPlot
