/*
 * Checks which filmstrip frame a knob, selector or button draws for its value or state, and how
 * the selector and the buttons answer the mouse. The strips are made here with the frame number
 * coded in the red channel, so one pixel of a snapshot tells which frame was drawn, and a
 * transparent pixel tells that nothing was. The drawing tests work without a window and mostly run
 * from tables of cases. The mouse tests put the widget in a TestWindow first, because Mouse sends
 * its events through the window's peer.
 */
#include "../TestNames.h"
#include "GuiTestSupport.h"

#include "gui/Ostrel2StateButton.h"
#include "gui/Ostrel2StateKickButton.h"
#include "gui/Ostrel2msLog25Knob.h"
#include "gui/Ostrel4StateButton.h"
#include "gui/Ostrel4StateButton3PDT.h"
#include "gui/OstrelDalvuneKnob.h"
#include "gui/OstrelKnob.h"

namespace
{
using namespace guitest;

/** A filmstrip whose frame k is filled with red = k x step, so a pixel names its frame. */
juce::Image numberedStrip (int width, int frameHeight, int frames, juce::uint8 green = 77, int step = 1)
{
    juce::Image strip (juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < frames; ++k)
    {
        // Red has eight bits, so the last frame times step must stay within 255: 101 frames at
        // step 1 reach 100, four frames at step 60 reach 180. The colour is opaque, which keeps
        // frame 0, with red 0, apart from an empty pixel.
        g.setColour (juce::Colour ((juce::uint8) (k * step), green, 200));
        g.fillRect (0, k * frameHeight, width, frameHeight);
    }

    return strip;
}

/** The frame a component shows at a point, or -1 where it draws nothing. */
int frameAt (juce::Component& c, int x, int y)
{
    // Alpha is looked at first because an empty pixel also has red 0 and would pass for frame 0.
    // The red value is the frame number only for strips made with step 1.
    const auto pixel = snapshot (c).getPixelAt (x, y);
    return pixel.getAlpha() == 0 ? -1 : (int) pixel.getRed();
}

//==============================================================================
struct KnobCase
{
    double value;
    int frame;
};

class KnobFrames : public testing::TestWithParam<KnobCase>
{};

// 101 frames make 100 steps, and the frame is the value times 100, rounded up: 0.001 gives 0.1 and
// so frame 1, 0.999 gives 99.9 and so frame 100. The case 0.29 is there because 0.29 x 100 comes
// out just below 29 in floating point, where rounding down would give 28.
TEST_P (KnobFrames, TheFrameIsTheCeilingOfTheValuesPosition)
{
    OstrelKnob knob ("knob");
    knob.setImage (numberedStrip (64, 64, 101));
    knob.setBounds (0, 0, 64, 64);
    knob.setValue (GetParam().value, juce::dontSendNotification);

    // The centre and two opposite corners are read, so a frame drawn too small or out of place
    // shows up.
    EXPECT_EQ (frameAt (knob, 32, 32), GetParam().frame);
    EXPECT_EQ (frameAt (knob, 0, 0), GetParam().frame) << "the frame fills the whole knob";
    EXPECT_EQ (frameAt (knob, 63, 63), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P (Widgets, KnobFrames,
                          testing::Values (KnobCase { 0.0, 0 }, KnobCase { 0.001, 1 }, KnobCase { 0.5, 50 },
                                           KnobCase { 0.29, 29 }, KnobCase { 0.999, 100 }, KnobCase { 1.0, 100 }),
                          [] (const testing::TestParamInfo<KnobCase>& caseInfo) {
                              // Names within a suite must differ. Frame 100 is expected twice, so
                              // the value has to be part of the name.
                              return TestNames::testName ("Value " + TestNames::number (caseInfo.param.value)
                                                          + " is frame " + std::to_string (caseInfo.param.frame));
                          });

TEST (Widgets, KnobWithoutImageDrawsNothingAndReadsItsValueAsTime)
{
    Ostrel2msLog25Knob knob ("reverbKnob_");
    knob.setBounds (0, 0, 64, 64);
    EXPECT_EQ (frameAt (knob, 32, 32), -1);

    // The four readings fit (9^v - 1) / 8 x 2000 ms: at 0.5 that is (3 - 1) / 8 x 2000 = 500, and
    // at 1.0 it is 8 / 8 x 2000 = 2000.
    EXPECT_EQ (knob.getTextFromValue (0.0), "0 ms");
    EXPECT_EQ (knob.getTextFromValue (0.5), "500 ms");
    EXPECT_EQ (knob.getTextFromValue (1.0), "2000 ms");
    EXPECT_EQ (knob.getTextFromValue (0.25), "183 ms") << "(sqrt 3 - 1) / 8 x 2000 = 183.01, truncated";
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
}

//==============================================================================
struct SelectorCase
{
    double value;
    int frame;
};

class SelectorFrames : public testing::TestWithParam<SelectorCase>
{};

// Five frames make four steps, and here the value is rounded down: 0.74 x 4 = 2.96 gives frame 2,
// 0.75 x 4 gives frame 3. The 101 x 109 frame sits in the bottom left of the 159 x 136 component,
// so its first row is 136 - 109 = 27 and its last column is 100.
TEST_P (SelectorFrames, TheFrameIsTheFloorAndFillsOnlyTheKnobArea)
{
    OstrelDalvuneKnob selector ("reverbTypeKnob_");
    selector.setImage (numberedStrip (101, 109, 5));
    selector.setBounds (0, 0, 159, 136);
    selector.setValue (GetParam().value, juce::dontSendNotification);

    EXPECT_EQ (frameAt (selector, 50, 27), GetParam().frame);
    EXPECT_EQ (frameAt (selector, 100, 135), GetParam().frame);
    EXPECT_EQ (frameAt (selector, 50, 26), -1) << "above the knob area";
    EXPECT_EQ (frameAt (selector, 130, 5), -1) << "the labels are the panel's";
}

INSTANTIATE_TEST_SUITE_P (Widgets, SelectorFrames,
                          testing::Values (SelectorCase { 0.0, 0 }, SelectorCase { 0.25, 1 }, SelectorCase { 0.3, 1 },
                                           SelectorCase { 0.74, 2 }, SelectorCase { 0.75, 3 }, SelectorCase { 1.0, 4 }),
                          [] (const testing::TestParamInfo<SelectorCase>& caseInfo) {
                              // Frame 1 is expected for both 0.25 and 0.3, so the value is needed
                              // to keep the names apart.
                              return TestNames::testName ("Value " + TestNames::number (caseInfo.param.value)
                                                          + " is frame " + std::to_string (caseInfo.param.frame));
                          });

TEST (Widgets, SelectorLabelRectanglesFollowTheirIndexRules)
{
    OstrelDalvuneKnob selector ("reverbTypeKnob_");
    // Added before there is an image, so it must leave no rectangle behind. The click below would
    // otherwise move the value from 0.75 to 0.
    selector.addPosition (0, 0);
    selector.setBounds (0, 0, 159, 136);
    TestWindow window (selector);
    Mouse mouse;

    selector.setValue (0.75, juce::dontSendNotification);
    mouse.click (selector, { 110.0f, 5.0f });
    EXPECT_EQ (selector.getValue(), 0.75) << "without an image there are no positions";

    selector.setImage (numberedStrip (101, 109, 5));
    selector.addPosition (0, 0);
    // Five frames allow positions 0 to 4. Both refused calls use offset 16, where the next click
    // lands, so a rectangle added by mistake would change the value.
    selector.addPosition (16, -1);
    selector.addPosition (16, 7);
    mouse.click (selector, { 110.0f, 20.0f });
    EXPECT_EQ (selector.getValue(), 0.75) << "negative and too-large indices add nothing";

    // With one rectangle present, index 1 is the next free place and appends. The same index again
    // replaces that rectangle; had it been added as a third, the click at y 20 would select
    // position 2, not 0.25.
    selector.addPosition (64, 1); // appended as the second rectangle
    selector.addPosition (16, 1); // then replaced
    mouse.click (selector, { 110.0f, 20.0f });
    EXPECT_EQ (selector.getValue(), 0.25);
    mouse.click (selector, { 110.0f, 70.0f });
    EXPECT_EQ (selector.getValue(), 0.25) << "the replaced rectangle is gone";
}

class Selector : public testing::Test
{
protected:
    Selector()
    {
        // The image has to come before the positions, which are refused without one. They are then
        // added in rising order, so each index is the next free place.
        selector.setImage (numberedStrip (101, 109, 5));
        selector.setRange (0.0, 1.0, 0.25);

        for (int position = 0; position < 5; ++position)
            selector.addPosition (position * 16, position);

        selector.setBounds (0, 0, 159, 136);
        // 0.75 is position 3, which none of the label presses below selects, so each expected
        // value is a real change.
        selector.setValue (0.75, juce::dontSendNotification);
    }

    OstrelDalvuneKnob selector { "reverbTypeKnob_" };
    // Declared after the selector, so it is destroyed first and takes the selector off the desktop
    // while that still exists. It also opens before the constructor body runs, so the selector
    // gets its image and size when already in the window.
    TestWindow window { selector };
    Mouse mouse;
};

TEST_F (Selector, APressOnALabelSelectsItsPositionEdgesIncluded)
{
    // The first label's bottom-right corner lies on the component's own edge, where no
    // real press arrives: the handler is asked directly.
    const juce::Point<float> corner (159.0f, 13.0f);
    const auto now = juce::Time::getCurrentTime();
    // The selector is both the event's component and its originator, so the corner is read in the
    // selector's own coordinates.
    selector.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), corner, juce::ModifierKeys::leftButtonModifier,
                                          1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &selector, &selector, now, corner, now, 1, false));
    EXPECT_EQ (selector.getValue(), 0.0) << "bottom-right corner of the first label";

    mouse.click (selector, { 105.0f, 16.0f });
    EXPECT_EQ (selector.getValue(), 0.25) << "on the shared edge the later rectangle wins";

    // The fifth label was added at offset 64, so y 70 falls on position 4, which is 4 x 0.25 =
    // 1.0.
    mouse.click (selector, { 130.0f, 70.0f });
    EXPECT_EQ (selector.getValue(), 1.0);
}

TEST_F (Selector, APressBesideTheLabelsSelectsNothingAndStartsNoDrag)
{
    // A drag on the knob first, so the slider has an earlier drag to resume.
    mouse.press (selector, { 50.0f, 80.0f });
    mouse.drag (selector, { 50.0f, 70.0f });
    mouse.release (selector, { 50.0f, 70.0f });
    // The value is read, not assumed, since the short drag may or may not have reached the next
    // quarter.
    const auto before = selector.getValue();

    // x 104 is just right of the 101 pixel wide knob area and y 5 is above it, so the press meets
    // neither knob nor label. The long way up that follows would turn a slider that had taken the
    // drag.
    mouse.press (selector, { 104.0f, 5.0f });
    mouse.drag (selector, { 104.0f, -150.0f });
    mouse.release (selector, { 104.0f, -150.0f });

    EXPECT_EQ (selector.getValue(), before);
}

TEST_F (Selector, ADragOnTheKnobTurnsItInQuarterSteps)
{
    // Starting at the bottom leaves room for an upward drag to raise the value.
    selector.setValue (0.0, juce::dontSendNotification);
    mouse.press (selector, { 50.0f, 80.0f });

    // Sixty moves of two pixels take the mouse from y 80 to -40. Above the component the moves
    // still reach it, because a drag stays with the component that was pressed.
    for (int y = 78; y >= -40; y -= 2)
        mouse.drag (selector, { 50.0f, (float) y });

    mouse.release (selector, { 50.0f, -40.0f });

    // How far the knob turns depends on the drag sensitivity, so only the direction and the step
    // are checked. Quarters are exact in binary, so the remainder can be compared with zero.
    EXPECT_GT (selector.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (std::fmod (selector.getValue(), 0.25), 0.0) << selector.getValue();
}

//==============================================================================
struct ButtonCase
{
    const char* what;
    // A function and not a button, because components cannot be copied into the table. Each test
    // builds its own button when it runs.
    std::function<std::unique_ptr<juce::Button>()> make;
    int frames;
    bool toggleOn;
    juce::Button::ButtonState state;
    bool enabled;
    int frame;
    // Expected opacity of the drawn pixel: 255 when enabled, 102 (40 % of 255) when disabled.
    juce::uint8 alpha;
};

class ButtonFrames : public testing::TestWithParam<ButtonCase>
{};

TEST_P (ButtonFrames, DrawTheFrameOfTheirState)
{
    const auto& c = GetParam();
    auto button = c.make();
    // Frames far apart in red, so that they stay apart at 40 % opacity.
    const auto strip = numberedStrip (40, 20, c.frames, 77, 60);

    // juce::Button has no setImage, so the concrete type has to be found first. The footswitch
    // gets its strip through the Ostrel4StateButton cast. A new button type in the table needs a
    // match among these lines, or it is tested without a strip.
    if (auto* b = dynamic_cast<Ostrel2StateButton*> (button.get())) b->setImage (strip);
    if (auto* b = dynamic_cast<Ostrel2StateKickButton*> (button.get())) b->setImage (strip);
    if (auto* b = dynamic_cast<Ostrel4StateButton*> (button.get())) b->setImage (strip);

    button->setBounds (0, 0, 40, 20);
    button->setToggleState (c.toggleOn, juce::dontSendNotification);
    // Setting the state directly stands in for the mouse, so no window is needed. The setEnabled
    // call after it does nothing to a button that is already enabled, so a held or hovered state
    // survives; the disabled rows use the normal state.
    button->setState (c.state);
    button->setEnabled (c.enabled);

    const auto pixel = snapshot (*button).getPixelAt (20, 10);
    EXPECT_NEAR ((int) pixel.getAlpha(), (int) c.alpha, 1) << c.what;

    // Red means nothing on a transparent pixel. No row expects alpha 0, so such a pixel has
    // already failed the check above.
    if (pixel.getAlpha() > 0)
    {
        // A half-transparent pixel is stored with its colour scaled by alpha, so red comes back
        // slightly off. Dividing by the step of 60 and rounding absorbs that: 178 / 60 = 2.97
        // still gives frame 3.
        EXPECT_EQ ((int) std::lround (pixel.getRed() / 60.0), c.frame) << c.what;
    }
}

template <typename Button>
std::function<std::unique_ptr<juce::Button>()> maker()
{
    // The button is made when the returned function is called, not when the table is filled.
    return [] { return std::make_unique<Button> ("button"); };
}

using S = juce::Button::ButtonState;

// The two four-frame buttons order their frames differently. The 4-state button runs off, off
// hovered, on hovered, on, so plain "on" is frame 3. The footswitch runs off, off pressed, on, on
// pressed, so "on" is frame 2, and hovering does not change it. Of the two-frame buttons, the
// toggle follows its toggle state and ignores being held, while the kick follows only the press.
INSTANTIATE_TEST_SUITE_P (
    Widgets, ButtonFrames,
    testing::Values (ButtonCase { "toggle off", maker<Ostrel2StateButton>(), 2, false, S::buttonNormal, true, 0, 255 },
                     ButtonCase { "toggle on", maker<Ostrel2StateButton>(), 2, true, S::buttonNormal, true, 1, 255 },
                     ButtonCase { "toggle off held", maker<Ostrel2StateButton>(), 2, false, S::buttonDown, true, 0, 255 },
                     ButtonCase { "kick up", maker<Ostrel2StateKickButton>(), 2, false, S::buttonNormal, true, 0, 255 },
                     ButtonCase { "kick held", maker<Ostrel2StateKickButton>(), 2, false, S::buttonDown, true, 1, 255 },
                     ButtonCase { "kick hovered", maker<Ostrel2StateKickButton>(), 2, false, S::buttonOver, true, 0, 255 },
                     ButtonCase { "4-state off", maker<Ostrel4StateButton>(), 4, false, S::buttonNormal, true, 0, 255 },
                     ButtonCase { "4-state off over", maker<Ostrel4StateButton>(), 4, false, S::buttonOver, true, 1, 255 },
                     ButtonCase { "4-state on over", maker<Ostrel4StateButton>(), 4, true, S::buttonOver, true, 2, 255 },
                     ButtonCase { "4-state on", maker<Ostrel4StateButton>(), 4, true, S::buttonNormal, true, 3, 255 },
                     ButtonCase { "4-state disabled", maker<Ostrel4StateButton>(), 4, true, S::buttonNormal, false, 3, 102 },
                     ButtonCase { "footswitch off", maker<Ostrel4StateButton3PDT>(), 4, false, S::buttonNormal, true, 0, 255 },
                     ButtonCase { "footswitch off pressed", maker<Ostrel4StateButton3PDT>(), 4, false, S::buttonDown, true, 1, 255 },
                     ButtonCase { "footswitch on", maker<Ostrel4StateButton3PDT>(), 4, true, S::buttonOver, true, 2, 255 },
                     ButtonCase { "footswitch on pressed", maker<Ostrel4StateButton3PDT>(), 4, true, S::buttonDown, true, 3, 255 },
                     ButtonCase { "footswitch disabled", maker<Ostrel4StateButton3PDT>(), 4, true, S::buttonNormal, false, 2, 102 }),
    [] (const testing::TestParamInfo<ButtonCase>& caseInfo) { return TestNames::testName (caseInfo.param.what); });

TEST (Widgets, ClicksToggleTheToggleAndOnlyHoldTheKick)
{
    juce::Component panel;
    panel.setSize (100, 40);
    Ostrel2StateButton toggle ("toggle");
    Ostrel2StateKickButton kick ("kick");
    toggle.setBounds (0, 0, 40, 20);
    kick.setBounds (50, 0, 40, 20);
    panel.addAndMakeVisible (toggle);
    panel.addAndMakeVisible (kick);
    TestWindow window (panel);
    Mouse mouse;

    int kicks = 0;
    kick.onClick = [&] { ++kicks; };

    mouse.click (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    mouse.click (toggle);
    EXPECT_FALSE (toggle.getToggleState());

    // Press and release are sent apart, since click does both and would leave no moment to see the
    // button held.
    mouse.press (kick, { 20.0f, 10.0f });
    EXPECT_TRUE (kick.isDown());
    mouse.release (kick, { 20.0f, 10.0f });
    EXPECT_FALSE (kick.isDown());
    EXPECT_FALSE (kick.getToggleState());
    // Press and release together make one click, and the toggle state stays off throughout.
    EXPECT_EQ (kicks, 1);
}

TEST (Widgets, HighDensityDisplaysGetTheDoubleSizeFrames)
{
    OstrelKnob knob ("knob");
    // The double-size strip is told apart by its green.
    const auto big = numberedStrip (128, 128, 101, 99);

    // Both strips have 101 frames, so the same value picks the same number in each. Only the frame
    // size, 64 against 128, and the green differ.
    knob.setImage (numberedStrip (64, 64, 101), big);
    knob.setBounds (0, 0, 64, 64);
    knob.setValue (0.5, juce::dontSendNotification);

    const auto normal = snapshot (knob, 1.0f).getPixelAt (32, 32);
    // At scale 2 the snapshot is 128 x 128, so (64, 64) is the same spot as (32, 32) at scale 1.
    // Red 50 in both is the value 0.5 x 100.
    const auto doubled = snapshot (knob, 2.0f).getPixelAt (64, 64);
    EXPECT_EQ (normal.getRed(), 50);
    EXPECT_EQ (normal.getGreen(), 77);
    EXPECT_EQ (doubled.getRed(), 50) << "same frame";
    EXPECT_EQ (doubled.getGreen(), 99) << "taken from the double-size strip";
}
} // namespace
