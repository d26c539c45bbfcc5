// The Windows Standalone, started under Wine on this X display, against this build's
// editor: its window must show the same front panel. Run by the Windows build's tests
// (tests/windows/CMakeLists.txt), which name the program and Wine in the environment.
//
// The picture is taken from the X server, as a user would see the window; text is
// drawn by each system's own fonts, so a small share of pixels may differ.

#include "../gui/GuiTestSupport.h"

#include "DalvuneTQ5190AudioProcessor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

/** Into test-output/screenshots, to look at when the comparison fails. */
void keep (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (name))) << name;
}

/** A viewable top-level window of that name on the display, if there is one. */
Window findWindow (Display* display, const char* name)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        char* title = nullptr;

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && XFetchName (display, children[i], &title) != 0 && title != nullptr)
        {
            if (juce::String (title) == name)
                found = children[i];
        }

        if (title != nullptr)
            XFree (title);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

/** The window's area of the screen, as shown: whatever covers it included. */
juce::Image grab (Display* display, Window window)
{
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;

    if (XGetWindowAttributes (display, window, &attributes) == 0
        || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return {};

    const auto screen = juce::Rectangle<int> (DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)));
    const auto area = juce::Rectangle<int> (x, y, attributes.width, attributes.height).getIntersection (screen);

    if (area.isEmpty())
        return {};

    std::unique_ptr<XImage, int (*) (XImage*)> pixels (XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap),
                                                       [] (XImage* i) { return XDestroyImage (i); });

    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int j = 0; j < area.getHeight(); ++j)
    {
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const auto p = XGetPixel (pixels.get(), i, j);
            image.setPixelAt (i, j, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
        }
    }

    return image;
}

int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

/** Where in the window the panel lies: the offset that matches it best, tried on a
    coarse grid of pixels. */
juce::Point<int> bestOffset (const juce::Image& window, const juce::Image& panel)
{
    juce::Point<int> best;
    auto bestScore = std::numeric_limits<juce::int64>::max();

    for (int dy = 0; dy + panel.getHeight() <= window.getHeight(); ++dy)
    {
        for (int dx = 0; dx + panel.getWidth() <= window.getWidth(); ++dx)
        {
            juce::int64 score = 0;

            for (int y = 0; y < panel.getHeight() && score < bestScore; y += 3)
                for (int x = 0; x < panel.getWidth(); x += 3)
                    score += channelDifference (window.getPixelAt (dx + x, dy + y), panel.getPixelAt (x, y));

            if (score < bestScore)
            {
                bestScore = score;
                best = { dx, dy };
            }
        }
    }

    return best;
}

TEST (WindowsStandalone, ShowsTheFrontPanelOfThisBuildsEditor)
{
    const auto standalone = environment ("DALVUNE_WINDOWS_STANDALONE");
    const auto wine = environment ("DALVUNE_WINE");
    ASSERT_TRUE (standalone.isNotEmpty() && wine.isNotEmpty()) << "DALVUNE_WINDOWS_STANDALONE and DALVUNE_WINE name the programs";

    // The front panel as this build draws it, on the defaults the Standalone starts with.
    DalvuneTQ5190AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto panel = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f)
                           .convertedToFormat (juce::Image::RGB);
    editor.reset();
    keep (panel, "linux-editor.png");

    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (display, nullptr) << "no X display";

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { wine, standalone }, 0));

    // Wine takes a while to start a program in a fresh prefix; the window is then given
    // time to draw itself.
    Window window = 0;
    for (int waited = 0; window == 0 && waited < 180 && process.isRunning(); ++waited)
    {
        juce::Thread::sleep (1000);
        window = findWindow (display.get(), "Dalvune TQ5190");
    }

    ASSERT_NE (window, 0u) << "the Standalone showed no window";
    juce::Thread::sleep (3000);
    const auto shown = grab (display.get(), window);
    process.kill();

    ASSERT_TRUE (shown.isValid());
    keep (shown, "windows-standalone.png");
    ASSERT_GE (shown.getWidth(), panel.getWidth());
    ASSERT_GE (shown.getHeight(), panel.getHeight());

    const auto at = bestOffset (shown, panel);
    juce::Image difference (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
    int differing = 0;
    juce::int64 total = 0;

    for (int y = 0; y < panel.getHeight(); ++y)
    {
        for (int x = 0; x < panel.getWidth(); ++x)
        {
            const int d = channelDifference (shown.getPixelAt (at.x + x, at.y + y), panel.getPixelAt (x, y));
            total += d;
            differing += d > 48 ? 1 : 0;
            difference.setPixelAt (x, y, juce::Colour::greyLevel ((float) d / 255.0f));
        }
    }

    keep (difference, "windows-standalone-difference.png");
    const double share = (double) differing / (panel.getWidth() * panel.getHeight());
    const double mean = (double) total / (panel.getWidth() * panel.getHeight());
    std::cout << "panel at " << at.x << ", " << at.y << " of the " << shown.getWidth() << " x " << shown.getHeight()
              << " window; " << juce::String (100.0 * share, 2) << "% of its pixels differ; mean difference "
              << juce::String (mean, 2) << "\n";

    EXPECT_LT (share, 0.02) << "see test-output/screenshots/windows-standalone*.png";
    EXPECT_LT (mean, 3.0);
}
} // namespace
