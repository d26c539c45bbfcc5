// Draws every image of the editor with JUCE's Graphics and writes them as PNG files,
// each at its designed size and at twice that size for high-density displays, and
// the application icon that desktop menus show for the Standalone.
//
//   cmake --build build --target dalvune_artwork && build/artwork/dalvune_artwork Resources
//
// The PNGs it writes are committed; the plug-in embeds those of the editor. The icon
// goes into a subfolder, Icon/, so that it stays out of the editor's binary data; it
// is installed beside the .desktop entry instead.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{
using namespace juce;

// The palette shared by the painters below: main lettering, secondary lettering and highlights.
// Changing a value recolours many images at once, so the whole set has to be generated again.
const Colour legend (0xffd8d6cf);
const Colour dimLegend (0xff9a978f);
const Colour accent (0xffe0a43a);

Font font (float height, bool bold = true)
{
    return Font (Font::getDefaultSansSerifFontName(), height, bold ? Font::bold : Font::plain);
}

/** Brushed dark metal: fine horizontal streaks over a soft vertical gradient. */
void brushedMetal (Graphics& g, Rectangle<float> area, Colour top, Colour bottom, int seed)
{
    g.setGradientFill (ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
    g.fillRect (area);

    // The seed fixes the streaks, so a repeated run gives the same metal. It also keeps the normal
    // and double-size images alike, because the painter runs once for each of them.
    Random random (seed);

    // Half a unit per streak gives one streak for each pixel row at double size. On the front
    // panel, 450 units of metal get 900 streaks.
    for (float y = area.getY(); y < area.getBottom(); y += 0.5f)
    {
        const float shade = random.nextFloat();
        // One random number sets both the tone and the strength. Above 0.5 the streak is white,
        // otherwise black, and its alpha runs from 0.025 at 0.5 to 0.0425 at the extremes; 0.9
        // gives white at 0.039.
        g.setColour ((shade > 0.5f ? Colours::white : Colours::black).withAlpha (0.025f + 0.035f * std::abs (shade - 0.5f)));
        // A streak starts within the first 40 % of the width and is 30 to 100 % of the width long,
        // so it can end at up to 140 %, past the right edge. A caller that needs a clean outline
        // has to set a clip first, as applicationIcon does.
        const float start = area.getX() + random.nextFloat() * area.getWidth() * 0.4f;
        g.drawLine (start, y, start + area.getWidth() * (0.3f + 0.7f * random.nextFloat()), y, 0.5f);
    }
}

void screw (Graphics& g, Point<float> centre, float radius)
{
    g.setGradientFill (ColourGradient (Colour (0xff8d8d8d), centre.x - radius, centre.y - radius, Colour (0xff2e2e2e),
                                       centre.x + radius, centre.y + radius, false));
    g.fillEllipse (Rectangle<float> (radius * 2, radius * 2).withCentre (centre));
    g.setColour (Colour (0xff1a1a1a));
    // The slot runs through the centre at a slight tilt, and its length and thickness follow the
    // radius: for radius 4 it is 1.4 thick.
    g.drawLine (centre.x - radius * 0.7f, centre.y - radius * 0.2f, centre.x + radius * 0.7f, centre.y + radius * 0.2f, radius * 0.35f);
}

void text (Graphics& g, const String& s, Rectangle<float> area, float height, Colour colour,
           Justification justification = Justification::centred, bool bold = true)
{
    g.setColour (colour);
    g.setFont (font (height, bold));
    // The last argument turns the ellipsis off, so a caption too wide for its area is not
    // shortened with dots. Areas must be wide enough for their words.
    g.drawText (s, area, justification, false);
}

/** A pressable rounded key with a caption; `down` draws it pressed. */
void key (Graphics& g, Rectangle<float> area, const String& caption, bool down, float captionHeight, Colour face = Colour (0xff3b3d42))
{
    // The corner follows the height, so keys of different sizes keep the same shape: 22 high gives
    // about 4, 41 high about 7.4.
    const float corner = area.getHeight() * 0.18f;
    g.setColour (Colours::black.withAlpha (0.6f));
    // The shadow goes down first, and a pressed key shows less of it: 0.5 below the area instead
    // of 1.5. Together with the body moving down, this makes the key look sunk.
    g.fillRoundedRectangle (area.translated (0.0f, down ? 0.5f : 1.5f), corner);

    // The one-unit inset leaves room for the pressed shift. With an area from y 1 to 23, the body
    // spans 2 to 22 when up and 3 to 23 when pressed, so it stays inside the area.
    auto body = area.reduced (1.0f).translated (0.0f, down ? 1.0f : 0.0f);
    g.setGradientFill (ColourGradient (face.brighter (down ? 0.05f : 0.3f), body.getX(), body.getY(), face.darker (down ? 0.2f : 0.4f),
                                       body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle (body, corner);
    g.setColour (Colours::white.withAlpha (down ? 0.05f : 0.15f));
    g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.0f);
    text (g, caption, body, captionHeight, down ? accent : legend);
}

//==============================================================================
using Painter = std::function<void (Graphics&)>;

/** An image drawn at `scale` times its designed size (the painter draws in designed units). */
Image render (int width, int height, float scale, const Painter& paint)
{
    // The last argument clears the image to transparent, which the titles and icons rely on
    // because they paint just a small part of their canvas. A 325 x 454 design at scale 2 becomes
    // 650 x 908 pixels.
    Image image (Image::ARGB, roundToInt ((float) width * scale), roundToInt ((float) height * scale), true);
    Graphics g (image);
    // Scaling the drawing and not a finished picture means that text and curves are rasterised
    // afresh at the larger size and stay sharp.
    g.addTransform (AffineTransform::scale (scale));
    paint (g);
    return image;
}

/** A filmstrip: `frames` frames of (width x frameHeight) stacked vertically. */
Image renderStrip (int width, int frameHeight, int frames, float scale, const std::function<void (Graphics&, int)>& paintFrame)
{
    // The strip is one tall picture, so the scale applies to all frames together. The knob's 101
    // frames of 64 make it 6464 pixels high, or 12928 at double size.
    return render (width, frameHeight * frames, scale, [&] (Graphics& g) {
        for (int f = 0; f < frames; ++f)
        {
            // Restores clip and origin after each frame. Without it the offsets would add up, and
            // the second frame's clip would meet the first one's in an empty region.
            Graphics::ScopedSaveState state (g);
            // The clip is given in strip coordinates, so it has to come before the translation.
            // Frame 3 of the knob is clipped to y 192 to 256 and then draws as if its top were 0.
            // Shadows and glows that reach past a frame are cut here and do not spill into the
            // next.
            g.reduceClipRegion (0, f * frameHeight, width, frameHeight);
            g.addTransform (AffineTransform::translation (0.0f, (float) (f * frameHeight)));
            paintFrame (g, f);
        }
    });
}

/** The selector sweeps a half circle, from nine o'clock (ROOM) to three (SHIMMER). */
float selectorAngle (int position)
{
    // JUCE measures these angles clockwise from twelve o'clock. Position 0 gives -90 degrees, 2
    // gives 0 and 4 gives +90. The panel's marks and the selector's pointer both use this
    // function, which keeps them in line.
    return MathConstants<float>::pi * (-0.5f + 0.25f * (float) position);
}

//==============================================================================
void frontPanel (Graphics& g)
{
    // The size has to agree with the one main passes for this image; the boxes, titles and icons
    // use the same canvas, so they can be laid over the panel without an offset.
    const auto bounds = Rectangle<float> (0, 0, 325, 454);
    g.setColour (Colour (0xff111214));
    g.fillRoundedRectangle (bounds, 10.0f);
    brushedMetal (g, bounds.reduced (2.0f), Colour (0xff45474c), Colour (0xff25272b), 7);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 10.0f, 2.0f);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds.reduced (3.0f), 8.0f, 1.0f);

    for (auto p : { Point<float> (12, 445), Point<float> (313, 445) })
        screw (g, p, 4.0f);

    // Display strip for the preset name.
    auto strip = Rectangle<float> (67, 3, 192, 26);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (strip.expanded (2.0f), 4.0f);
    g.setGradientFill (ColourGradient (Colour (0xffd9c89a), strip.getX(), strip.getY(), Colour (0xffb5a06a), strip.getX(), strip.getBottom(), false));
    g.fillRoundedRectangle (strip, 3.0f);
    g.setColour (Colours::black.withAlpha (0.25f));
    g.drawRoundedRectangle (strip.reduced (0.5f), 3.0f, 1.0f);

    // Logo and A/B legends.
    text (g, "OSTREL", { 12, 36, 80, 22 }, 17.0f, legend, Justification::centredLeft);
    g.setColour (accent);
    g.fillRect (12.0f, 57.0f, 62.0f, 2.0f);
    text (g, "A", { 95, 37, 10, 19 }, 11.0f, legend);
    text (g, "B", { 142, 37, 10, 19 }, 11.0f, legend);
    text (g, "COPY", { 165, 57, 70, 12 }, 8.5f, dimLegend);

    // Knob captions and their scales.
    const char* captions[] = { "REVERB", "TONE", "WET LEVEL", "DRY LEVEL" };
    // Left edges of the four knobs. A knob frame is 64 wide with its centre at 32, hence the 32
    // added below to find the middle of each scale.
    const float knobX[] = { 16, 92, 169, 245 };

    for (int k = 0; k < 4; ++k)
    {
        const auto centre = Point<float> (knobX[k] + 32.0f, 154.0f);
        text (g, captions[k], { knobX[k] - 10.0f, 102.0f, 84.0f, 14.0f }, 10.5f, legend);

        for (int tick = 0; tick <= 10; ++tick)
        {
            // The scale sweeps 270 degrees: tick 0 at -135, tick 5 straight up, tick 10 at +135.
            // knobFrame uses the same sweep over 100 steps, so ten knob frames make one tick.
            // Change both together or the pointer will miss its marks.
            const float angle = MathConstants<float>::pi * (-0.75f + 1.5f * (float) tick / 10.0f);
            // The ticks begin at radius 34, outside the knob's skirt (27) and its shadow (28), so
            // the knob image does not cover them.
            const auto inner = centre.getPointOnCircumference (34.0f, angle);
            const auto outer = centre.getPointOnCircumference (tick % 5 == 0 ? 39.0f : 37.0f, angle);
            g.setColour (tick % 5 == 0 ? legend : dimLegend);
            g.drawLine ({ inner, outer }, tick % 5 == 0 ? 1.6f : 1.0f);
        }

        // At 135 degrees, the inner end of a tick lies 24 units beside and 24 below the centre (34
        // x 0.707), so each digit's box starts at that corner of the scale.
        text (g, "0", { centre.x - 38.0f, centre.y + 24.0f, 14.0f, 10.0f }, 8.0f, dimLegend);
        text (g, "10", { centre.x + 24.0f, centre.y + 24.0f, 14.0f, 10.0f }, 8.0f, dimLegend);
    }

    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawLine (12.0f, 210.0f, 313.0f, 210.0f, 1.0f);

    // Model labels to the right of the selector, 16 pixels apart, with their marks.
    const char* models[] = { "ROOM", "HALL", "PLATE", "SPRING", "SHIMMER" };
    text (g, "MODEL", { 8, 214, 100, 12 }, 9.0f, dimLegend, Justification::centredLeft);

    // Marks around the selector at its five stops (its frame centre lands at 60, 312).
    const auto selectorCentre = Point<float> (60.0f, 312.0f);

    for (int m = 0; m < 5; ++m)
    {
        g.setColour (m == 0 || m == 4 ? legend : dimLegend);
        // The marks start at radius 42 to stay clear of the selector, whose widest part is a
        // shadow of radius 39. The centre lies at 52, 56 within a selector frame, so the frame's
        // corner belongs at 8, 256 on the panel.
        g.drawLine ({ selectorCentre.getPointOnCircumference (42.0f, selectorAngle (m)),
                      selectorCentre.getPointOnCircumference (48.0f, selectorAngle (m)) },
                    2.0f);
    }

    for (int m = 0; m < 5; ++m)
    {
        // Rows start at y 229, 245, 261, 277 and 293. The dot takes the first 3 units of a row,
        // and trimming 6 from the left leaves a gap of 3 before the word.
        const auto row = Rectangle<float> (113.0f, 229.0f + 16.0f * (float) m, 54.0f, 13.0f);
        text (g, models[m], row.withTrimmedLeft (6.0f), 9.5f, legend, Justification::centredLeft);
        g.setColour (accent);
        g.fillEllipse (Rectangle<float> (3.0f, 3.0f).withCentre ({ row.getX() + 1.5f, row.getCentreY() }));
    }

    // Product name (the about panel opens here) and the footswitch's legend.
    text (g, "DALVUNE", { 15, 383, 109, 24 }, 21.0f, legend, Justification::centredLeft);
    text (g, "TQ5190  REVERB", { 15, 407, 109, 14 }, 10.0f, accent, Justification::centredLeft);
    text (g, "ON", { 238, 343, 55, 12 }, 9.0f, dimLegend);
}

void knobFrame (Graphics& g, int frame)
{
    const auto centre = Point<float> (32.0f, 32.0f);
    // Dividing by 100 makes frame 0 and frame 100 land exactly on the two ends of the scale, 2.7
    // degrees per frame. This belongs with the 101 frames that main asks for: another frame count
    // needs another divisor.
    const float angle = MathConstants<float>::pi * (-0.75f + 1.5f * (float) frame / 100.0f);

    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillEllipse (Rectangle<float> (56.0f, 56.0f).withCentre (centre.translated (0.0f, 2.0f)));

    // Knurled skirt, then the cap.
    g.setColour (Colour (0xff16171a));
    g.fillEllipse (Rectangle<float> (54.0f, 54.0f).withCentre (centre));

    for (int ridge = 0; ridge < 36; ++ridge)
    {
        // The ridges are 10 degrees apart and counted from the pointer's angle, so the skirt turns
        // together with the pointer.
        const float a = angle + MathConstants<float>::twoPi * (float) ridge / 36.0f;
        g.setColour (Colours::white.withAlpha (0.09f));
        g.drawLine ({ centre.getPointOnCircumference (22.0f, a), centre.getPointOnCircumference (26.5f, a) }, 1.2f);
    }

    // The gradient is radial and does not depend on the angle. The highlight therefore stays at
    // the upper left in all frames, as light from a fixed lamp would.
    g.setGradientFill (ColourGradient (Colour (0xff5b5e66), 20.0f, 14.0f, Colour (0xff1b1c20), 44.0f, 52.0f, true));
    g.fillEllipse (Rectangle<float> (42.0f, 42.0f).withCentre (centre));
    g.setColour (Colours::white.withAlpha (0.18f));
    g.drawEllipse (Rectangle<float> (41.0f, 41.0f).withCentre (centre), 1.0f);

    g.setColour (Colour (0xfff2efe6));
    // The line ends at radius 20, just inside the cap's edge at 21; the dot that follows sits at
    // 24, on the skirt between cap and rim (27).
    g.drawLine ({ centre.getPointOnCircumference (6.0f, angle), centre.getPointOnCircumference (20.0f, angle) }, 3.0f);
    g.setColour (accent);
    g.fillEllipse (Rectangle<float> (3.0f, 3.0f).withCentre (centre.getPointOnCircumference (24.0f, angle)));
}

void selectorFrame (Graphics& g, int position)
{
    // Frame 101 x 109; the pointer turns to the label row of its position.
    const auto centre = Point<float> (52.0f, 56.0f);
    const float angle = selectorAngle (position);

    g.setColour (Colours::black.withAlpha (0.55f));
    // The shadow is centred 2.5 lower and reaches y 97.5, which still fits the 109-high frame.
    g.fillEllipse (Rectangle<float> (78.0f, 78.0f).withCentre (centre.translated (0.0f, 2.5f)));
    g.setGradientFill (ColourGradient (Colour (0xff50535a), 30.0f, 25.0f, Colour (0xff17181b), 75.0f, 95.0f, true));
    g.fillEllipse (Rectangle<float> (74.0f, 74.0f).withCentre (centre));
    g.setColour (Colours::white.withAlpha (0.15f));
    g.drawEllipse (Rectangle<float> (73.0f, 73.0f).withCentre (centre), 1.0f);

    // Chicken-head pointer.
    Path pointer;
    // The pointer is built around the origin, facing up, with its tip at -34. The rotation then
    // turns it about its pivot before the shift to the centre; in the opposite order it would
    // swing around the frame's corner.
    pointer.addRoundedRectangle (-5.0f, -34.0f, 10.0f, 46.0f, 4.0f);
    pointer.addEllipse (-13.0f, -6.0f, 26.0f, 26.0f);
    pointer.applyTransform (AffineTransform::rotation (angle).translated (centre));
    g.setColour (Colours::black.withAlpha (0.5f));
    // The offset is applied after the turn, so the shadow falls straight down whatever the
    // position.
    g.fillPath (pointer, AffineTransform::translation (0.0f, 2.0f));
    g.setGradientFill (ColourGradient (Colour (0xff2b2c30), centre.x - 20, centre.y - 20, Colour (0xff0c0c0d), centre.x + 20, centre.y + 20, false));
    g.fillPath (pointer);
    g.setColour (Colour (0xfff2efe6));
    g.drawLine ({ centre.getPointOnCircumference (12.0f, angle), centre.getPointOnCircumference (33.0f, angle) }, 2.5f);
}

void footswitchFrame (Graphics& g, int frame)
{
    // 55 x 96: a lamp above a round footswitch. Frames: off, off pressed, on, on pressed.
    const bool on = frame >= 2, pressed = (frame % 2) == 1;
    const auto lamp = Point<float> (27.5f, 14.0f);

    g.setColour (Colour (0xff0d0d0e));
    g.fillEllipse (Rectangle<float> (18.0f, 18.0f).withCentre (lamp));

    if (on)
    {
        // The glow fades to nothing at radius 16, exactly the edge of the circle filled next, so
        // no rim shows. It is drawn before the lens, which then covers its bright middle.
        g.setGradientFill (ColourGradient (Colour (0xffff6a4a).withAlpha (0.45f), lamp.x, lamp.y, Colours::transparentBlack, lamp.x + 16.0f, lamp.y, true));
        g.fillEllipse (Rectangle<float> (32.0f, 32.0f).withCentre (lamp));
    }

    g.setGradientFill (ColourGradient (on ? Colour (0xffffb199) : Colour (0xff5a2a24), lamp.x - 3.0f, lamp.y - 3.0f,
                                       on ? Colour (0xffd3200e) : Colour (0xff2a0f0c), lamp.x + 6.0f, lamp.y + 6.0f, true));
    g.fillEllipse (Rectangle<float> (12.0f, 12.0f).withCentre (lamp));

    // Pressing lowers the cap by 2 and, further down, shrinks it from 46 to 44. The dark ring
    // behind it stays at y 63, so the cap appears to move into a fixed collar.
    const auto centre = Point<float> (27.5f, pressed ? 62.0f : 60.0f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillEllipse (Rectangle<float> (50.0f, 50.0f).withCentre ({ 27.5f, 63.0f }));
    g.setGradientFill (ColourGradient (Colour (0xffe4e4e4), centre.x - 16.0f, centre.y - 18.0f, Colour (0xff4a4b4f), centre.x + 14.0f, centre.y + 20.0f, false));
    g.fillEllipse (Rectangle<float> (pressed ? 44.0f : 46.0f, pressed ? 44.0f : 46.0f).withCentre (centre));
    // Dark at the top and light at the bottom, the reverse of the cap around it, which makes the
    // inner disc look hollow.
    g.setGradientFill (ColourGradient (Colour (0xff9a9ba0), centre.x, centre.y - 12.0f, Colour (0xffdadbdd), centre.x, centre.y + 12.0f, false));
    g.fillEllipse (Rectangle<float> (30.0f, 30.0f).withCentre (centre));
    g.setColour (Colours::black.withAlpha (0.35f));
    g.drawEllipse (Rectangle<float> (30.0f, 30.0f).withCentre (centre), 1.0f);
}

void ledButtonFrame (Graphics& g, const String& caption, bool lit, Rectangle<float> area)
{
    // The lit state is passed as the pressed one, so a button that is on also looks held down. The
    // caption is drawn here at the end, because it has to be centred in the space right of the
    // LED.
    key (g, area, "", lit, 9.0f, Colour (0xff34363b));
    const auto led = Point<float> (area.getX() + 9.0f, area.getCentreY());
    g.setColour (lit ? Colour (0xfffaa43c) : Colour (0xff4a3217));
    g.fillEllipse (Rectangle<float> (6.0f, 6.0f).withCentre (led));

    if (lit)
    {
        // The glow has radius 7 and reaches 2 units into the caption's area, which starts 14 from
        // the left. Drawing the caption last keeps its letters on top.
        g.setGradientFill (ColourGradient (Colour (0xfffaa43c).withAlpha (0.5f), led.x, led.y, Colours::transparentBlack, led.x + 7.0f, led.y, true));
        g.fillEllipse (Rectangle<float> (14.0f, 14.0f).withCentre (led));
    }

    text (g, caption, area.withTrimmedLeft (14.0f), 8.0f, lit ? accent : legend);
}

void slideSwitchFrame (Graphics& g, bool b)
{
    const auto area = Rectangle<float> (0.5f, 1.5f, 36.0f, 16.0f);
    g.setColour (Colour (0xff0b0b0c));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);

    // The thumb covers x 2 to 18 for A and 19 to 35 for B. The track runs from 0.5 to 36.5, so
    // both ends keep a gap of 1.5.
    const auto thumb = Rectangle<float> (16.0f, 14.0f).withCentre ({ b ? 27.0f : 10.0f, 9.5f });
    g.setGradientFill (ColourGradient (Colour (0xffcfd0d3), thumb.getX(), thumb.getY(), Colour (0xff5f6166), thumb.getX(), thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 6.0f);
    text (g, b ? "B" : "A", thumb, 8.0f, Colour (0xff1a1a1a));
}

void arrowFrame (Graphics& g, float width, bool right, bool down)
{
    key (g, { 1.0f, 1.0f, width - 2.0f, 27.0f }, "", down, 10.0f);
    Path arrow;
    // A pressed arrow moves down by 1, the same distance as the body that key draws, and so stays
    // centred on it.
    const float cx = width * 0.5f, cy = 14.5f + (down ? 1.0f : 0.0f);
    // The tip lies 5 from the middle and the base 4 on the other side; the signs mirror it. At
    // width 29 a right arrow runs from x 10.5 to 19.5.
    arrow.addTriangle (cx + (right ? 5.0f : -5.0f), cy, cx + (right ? -4.0f : 4.0f), cy - 6.0f, cx + (right ? -4.0f : 4.0f), cy + 6.0f);
    g.setColour (down ? accent : legend);
    g.fillPath (arrow);
}

void darkBox (Graphics& g, bool withTitleRule)
{
    const auto bounds = Rectangle<float> (0, 0, 325, 454);
    // The outer shape is just over half opaque, so whatever lies below shows through, darkened, in
    // a 6-unit rim. The box inside has alpha 0xf2, about 95 %, and hides nearly all of it.
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (bounds, 10.0f);
    const auto box = bounds.reduced (6.0f);
    g.setGradientFill (ColourGradient (Colour (0xf2202226), 0, box.getY(), Colour (0xf2141518), 0, box.getBottom(), false));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);

    if (withTitleRule)
    {
        g.setColour (accent.withAlpha (0.8f));
        // The rule leaves 18 units on either side (18 + 289 + 18 = 325) and lies below the title's
        // area, which ends at y 44.
        g.fillRect (18.0f, 50.0f, 289.0f, 1.5f);
    }
}

void title (Graphics& g, const String& words)
{
    text (g, words, { 0, 14, 325, 30 }, 20.0f, legend);
}

void icon (Graphics& g, int kind)
{
    // Drawn 12 pixels lower than the panel by the dialog: the icon sits near the top.
    const auto centre = Point<float> (162.5f, 88.0f);

    // Kind 1 is the warning triangle and 3 the tick; any other number gives the red cross. main
    // passes 4 for that one.
    if (kind == 1)
    {
        Path triangle;
        triangle.addTriangle (centre.x, centre.y - 26.0f, centre.x - 30.0f, centre.y + 24.0f, centre.x + 30.0f, centre.y + 24.0f);
        g.setColour (accent);
        // The stroke with curved joins goes around the outline, and the fill closes the inside.
        // Together they give a triangle with rounded corners, 2.5 larger on each side than its
        // path.
        g.strokePath (triangle, PathStrokeType (5.0f, PathStrokeType::curved, PathStrokeType::rounded));
        g.fillPath (triangle);
        text (g, "!", { centre.x - 10.0f, centre.y - 10.0f, 20.0f, 30.0f }, 28.0f, Colour (0xff1a1a1a));
    }
    else if (kind == 3)
    {
        g.setColour (Colour (0xff5fbf6a));
        g.fillEllipse (Rectangle<float> (56.0f, 56.0f).withCentre (centre));
        Path tick;
        tick.startNewSubPath (centre.x - 14.0f, centre.y + 1.0f);
        tick.lineTo (centre.x - 4.0f, centre.y + 11.0f);
        tick.lineTo (centre.x + 15.0f, centre.y - 10.0f);
        g.setColour (Colour (0xff102214));
        g.strokePath (tick, PathStrokeType (6.0f, PathStrokeType::curved, PathStrokeType::rounded));
    }
    else
    {
        g.setColour (Colour (0xffd6372b));
        g.fillEllipse (Rectangle<float> (56.0f, 56.0f).withCentre (centre));
        g.setColour (Colours::white);
        g.drawLine (centre.x - 12.0f, centre.y - 12.0f, centre.x + 12.0f, centre.y + 12.0f, 6.0f);
        g.drawLine (centre.x + 12.0f, centre.y - 12.0f, centre.x - 12.0f, centre.y + 12.0f, 6.0f);
    }
}

void dialogButtonFrame (Graphics& g, const String& caption, bool down)
{
    // The key is inset in its 132 x 51 frame, so its shadow, which ends at y 47.5 when the key is
    // up, is not cut off.
    key (g, { 4.0f, 5.0f, 124.0f, 41.0f }, caption, down, 15.0f);
}

void aboutPanel (Graphics& g)
{
    darkBox (g, false);
    text (g, "OSTREL", { 0, 40, 325, 40 }, 32.0f, legend);
    g.setColour (accent);
    g.fillRect (122.0f, 80.0f, 81.0f, 2.0f);
    text (g, "Dalvune TQ5190", { 0, 86, 325, 22 }, 17.0f, legend);
    text (g, "Version", { 60, 112, 86, 16 }, 11.0f, dimLegend, Justification::bottomRight, false);

    const char* credits[] = { "Five reverbs for the studio:", "room, hall, plate, spring and shimmer.", "",
                              "Design and DSP: the Ostrel team", "Built with JUCE", "", "Thank you for listening." };
    // Seven entries, 20 apart, start at y 170 and end at 308, well above the closing hint at 410.
    float y = 170.0f;

    for (auto* line : credits)
    {
        // The highlight is chosen by first letter, so a new credit that begins with a capital T
        // would take the accent colour too.
        text (g, line, { 20, y, 285, 18 }, 12.0f, line[0] == 'T' ? accent : legend, Justification::centred, false);
        y += 20.0f;
    }

    text (g, "Click anywhere to close", { 0, 410, 325, 16 }, 10.0f, dimLegend, Justification::centred, false);
}

/** The desktop icon, 256 x 256: the selector's chicken-head knob on the front
    panel's metal, with the accent's rings spreading from it as a reverb's echoes do. */
void applicationIcon (Graphics& g)
{
    const auto bounds = Rectangle<float> (0, 0, 256, 256);
    const auto plate = bounds.reduced (8.0f);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (plate.translated (0.0f, 4.0f), 40.0f);
    g.setColour (Colour (0xff111214));
    g.fillRoundedRectangle (plate, 40.0f);

    {
        // The clip trims the square metal and its overlong streaks to the rounded plate. Leaving
        // this scope removes the clip, so the rest of the icon is drawn without it.
        Graphics::ScopedSaveState state (g);
        Path rounded;
        rounded.addRoundedRectangle (plate.reduced (4.0f), 36.0f);
        g.reduceClipRegion (rounded);
        brushedMetal (g, plate.reduced (4.0f), Colour (0xff4b4d52), Colour (0xff222428), 11);
    }

    g.setColour (Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (plate.reduced (4.5f), 36.0f, 1.5f);

    const auto centre = Point<float> (128.0f, 116.0f);

    for (int ring = 0; ring < 4; ++ring)
    {
        // Radii 64, 76, 88 and 100 go with alphas 0.85, 0.65, 0.45 and 0.25 and widths 5, 4, 3 and
        // 2, so the rings fade outwards. More than five rings would make the alpha negative.
        const float radius = 64.0f + 12.0f * (float) ring;
        g.setColour (accent.withAlpha (0.85f - 0.2f * (float) ring));
        Path arc;
        // Each arc spans about 112 degrees to either side of the top. The widest one ends near y
        // 153, which leaves the space below free for the lettering at 196.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -MathConstants<float>::pi * 0.62f, MathConstants<float>::pi * 0.62f, true);
        g.strokePath (arc, PathStrokeType (5.0f - (float) ring, PathStrokeType::curved, PathStrokeType::rounded));
    }

    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillEllipse (Rectangle<float> (112.0f, 112.0f).withCentre (centre.translated (0.0f, 4.0f)));
    g.setGradientFill (ColourGradient (Colour (0xff5b5e66), centre.x - 30.0f, centre.y - 40.0f, Colour (0xff17181b), centre.x + 40.0f, centre.y + 50.0f, true));
    g.fillEllipse (Rectangle<float> (108.0f, 108.0f).withCentre (centre));
    g.setColour (Colours::white.withAlpha (0.18f));
    g.drawEllipse (Rectangle<float> (106.0f, 106.0f).withCentre (centre), 1.5f);

    // The pointer turned well up, as a reverb in use would be set.
    const float angle = MathConstants<float>::pi * 0.25f;
    // The selector's pointer at a larger size, built the same way around its pivot. Its angle of
    // 45 degrees equals position 3 of selectorAngle.
    Path pointer;
    pointer.addRoundedRectangle (-8.0f, -50.0f, 16.0f, 68.0f, 6.0f);
    pointer.addEllipse (-20.0f, -10.0f, 40.0f, 40.0f);
    pointer.applyTransform (AffineTransform::rotation (angle).translated (centre));
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillPath (pointer, AffineTransform::translation (0.0f, 3.0f));
    g.setGradientFill (ColourGradient (Colour (0xff2b2c30), centre.x - 30, centre.y - 30, Colour (0xff0c0c0d), centre.x + 30, centre.y + 30, false));
    g.fillPath (pointer);
    g.setColour (Colour (0xfff2efe6));
    g.drawLine ({ centre.getPointOnCircumference (16.0f, angle), centre.getPointOnCircumference (48.0f, angle) }, 4.0f);

    text (g, "TQ5190", { 0, 196, 256, 34 }, 30.0f, legend);
}

//==============================================================================
bool write (const File& folder, const String& name, const Image& image)
{
    auto file = folder.getChildFile (name + ".png");
    // A FileOutputStream opens an existing file at its end, so without the deletion the new
    // picture would be appended to the old one.
    file.deleteFile();
    FileOutputStream out (file);
    PNGImageFormat png;

    // The open check comes first, so the PNG writer is not called on a stream that failed to open.
    // Either failure is reported with the full path.
    if (out.failedToOpen() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    return true;
}

bool writeBoth (const File& folder, const String& name, int width, int height, const Painter& paint)
{
    // The painter runs afresh for each size. If the normal image cannot be written, the
    // double-size one is neither drawn nor written.
    return write (folder, name, render (width, height, 1.0f, paint)) && write (folder, name + "@2x", render (width, height, 2.0f, paint));
}

bool writeStrip (const File& folder, const String& name, int width, int frameHeight, int frames,
                 const std::function<void (Graphics&, int)>& paintFrame)
{
    // Both strips hold the same number of frames; in the @2x file each frame is twice as wide and
    // high, so a reader has to double its frame offsets.
    return write (folder, name, renderStrip (width, frameHeight, frames, 1.0f, paintFrame))
        && write (folder, name + "@2x", renderStrip (width, frameHeight, frames, 2.0f, paintFrame));
}
} // namespace

int main (int argc, char* argv[])
{
    // Keeps JUCE's GUI side set up until main returns; the fonts and images used by the painters
    // depend on it.
    ScopedJuceInitialiser_GUI juce;

    if (argc != 2)
    {
        std::cerr << "usage: dalvune_artwork OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const File folder = File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    // The chain stops at the first failure, so later images are left untouched. Sizes and frame
    // counts here must fit the painters: five selector positions, four footswitch states. The Icon
    // folder is created just before the file that goes into it.
    bool ok = writeBoth (folder, "front_panel", 325, 454, frontPanel)
        && writeStrip (folder, "knob", 64, 64, 101, knobFrame)
        && writeStrip (folder, "selector", 101, 109, 5, selectorFrame)
        && writeStrip (folder, "footswitch", 55, 96, 4, footswitchFrame)
        && writeStrip (folder, "stereo_button", 53, 20, 2, [] (Graphics& g, int f) { ledButtonFrame (g, "STEREO", f == 1, { 0.5f, 0.5f, 52.0f, 19.0f }); })
        && writeStrip (folder, "ab_switch", 37, 19, 2, [] (Graphics& g, int f) { slideSwitchFrame (g, f == 1); })
        && writeStrip (folder, "copy_a_to_b", 70, 24, 2, [] (Graphics& g, int f) { key (g, { 1, 1, 68, 22 }, "A > B", f == 1, 10.0f); })
        && writeStrip (folder, "copy_b_to_a", 70, 24, 2, [] (Graphics& g, int f) { key (g, { 1, 1, 68, 22 }, "B > A", f == 1, 10.0f); })
        && writeStrip (folder, "file_button", 60, 29, 2, [] (Graphics& g, int f) { key (g, { 1, 1, 58, 27 }, "FILE", f == 1, 11.0f); })
        && writeStrip (folder, "arrow_left", 29, 29, 2, [] (Graphics& g, int f) { arrowFrame (g, 29.0f, false, f == 1); })
        && writeStrip (folder, "arrow_right", 30, 29, 2, [] (Graphics& g, int f) { arrowFrame (g, 30.0f, true, f == 1); })
        && writeBoth (folder, "dialog_panel", 325, 454, [] (Graphics& g) { darkBox (g, false); })
        && writeBoth (folder, "browser_panel", 325, 454, [] (Graphics& g) { darkBox (g, true); })
        && writeBoth (folder, "title_save_as", 325, 454, [] (Graphics& g) { title (g, "SAVE AS"); })
        && writeBoth (folder, "title_load", 325, 454, [] (Graphics& g) { title (g, "LOAD"); })
        && writeBoth (folder, "icon_warning", 325, 454, [] (Graphics& g) { icon (g, 1); })
        && writeBoth (folder, "icon_check", 325, 454, [] (Graphics& g) { icon (g, 3); })
        && writeBoth (folder, "icon_error", 325, 454, [] (Graphics& g) { icon (g, 4); })
        && writeBoth (folder, "about_panel", 325, 454, aboutPanel)
        && folder.getChildFile ("Icon").createDirectory().wasOk()
        && write (folder.getChildFile ("Icon"), "dalvune-tq5190", render (256, 256, 1.0f, applicationIcon));

    for (auto [name, caption] : { std::pair { "button_ok", "OK" }, std::pair { "button_cancel", "CANCEL" }, std::pair { "button_save", "SAVE" },
                                  std::pair { "button_new_folder", "NEW FOLDER" }, std::pair { "button_overwrite", "OVERWRITE" } })
    {
        // A lambda cannot capture a structured binding before C++20, so the caption is copied into
        // a local variable first.
        const String text (caption);
        // Testing ok first skips the remaining buttons once anything has failed, and keeps an
        // earlier failure from being overwritten by a later success.
        ok = ok && writeStrip (folder, name, 132, 51, 2, [text] (Graphics& g, int f) { dialogButtonFrame (g, text, f == 1); });
    }

    // The exit status tells a build script the outcome: 0 for a complete set, 1 for a failed
    // write, and 2 above for wrong usage.
    return ok ? 0 : 1;
}
