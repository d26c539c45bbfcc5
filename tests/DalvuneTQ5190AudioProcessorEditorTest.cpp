/*
 * Drives the plug-in's editor with simulated mouse, keyboard and menu input, and checks what
 * reaches the processor, the host, the preset files and the screen. Edits run from a control
 * through the editor to the processor's parameters, and the fixture's host and gestures logs
 * record what the host is told. The other way, a test writes to the processor and calls ticks() so
 * that the editor catches up before its controls are read. The logs keep events until take(), so a
 * test empties them before the action it judges. Pictures are compared with the artwork files and
 * also written out as screenshots.
 */
#include "gui/EditorFixture.h"

#include "EditorSettings.h"
#include "FactoryPresets.h"
#include "UserManual.h"

#include "gui/OstrelAlertComponent.h"
#include "gui/OstrelArtwork.h"
#include "gui/OstrelKnob.h"

namespace
{
using namespace guitest;

// Opens an editor before each test, so a test body can use editor, processor and the logs at once.
// The scale tests build on this class; tests that need the factory bank kept use a fixture of
// their own further down, because that choice has to be made before the editor opens.
class EditorTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }
};

TEST_F (EditorTest, ControlsSitAtTheirBoundsInTheirOrder)
{
    // The position in this table is the child index, so it fixes the z-order as well as the
    // bounds. The first 14 entries are the visible controls; the visibility check below relies on
    // that split, so a new control must go in before aboutContainer_ and the 14 must grow with it.
    const std::pair<const char*, juce::Rectangle<int>> layout[] = {
        { "fileButton_", { 4, 3, 60, 29 } },
        { "presetDecButton_", { 262, 3, 29, 29 } },
        { "presetIncButton_", { 291, 3, 29, 29 } },
        { "presetMenu_", { 67, 3, 192, 26 } },
        { "abButton_", { 105, 37, 37, 19 } },
        { "abCopyButton_", { 165, 33, 70, 24 } },
        { "bypassButton_", { 238, 357, 55, 96 } },
        { "stereoOnButton_", { 265, 63, 53, 20 } },
        { "reverbKnob_", { 16, 122, 64, 64 } },
        { "toneKnob_", { 92, 122, 64, 64 } },
        { "wetLevelKnob_", { 169, 122, 64, 64 } },
        { "dryLevelKnob_", { 245, 122, 64, 64 } },
        { "reverbTypeKnob_", { 8, 229, 159, 136 } },
        { "aboutShowButton_", { 15, 379, 109, 58 } },
        { "aboutContainer_", { 0, 0, 325, 454 } },
        { "savePresetBrowser_", { 0, 0, 325, 454 } },
        { "overwritePresetComponent_", { 0, 0, 325, 454 } },
        { "alert_", { 0, 0, 325, 454 } },
        { "focusRing_", {} },
        { "resizeCorner_", { 309, 438, 16, 16 } },
    };

    EXPECT_EQ (editor->getWidth(), 325);
    EXPECT_EQ (editor->getHeight(), 454);
    // An assertion that stops the test: with fewer children than entries, getChildComponent()
    // would return null in the loop and be dereferenced.
    ASSERT_EQ (editor->getNumChildComponents(), (int) std::size (layout));

    for (int i = 0; i < (int) std::size (layout); ++i)
    {
        auto* c = editor->getChildComponent (i);
        EXPECT_EQ (c->getName(), layout[i].first) << "z-order " << i;
        EXPECT_EQ (c->getBounds(), layout[i].second) << layout[i].first;

        // The controls are visible, the overlays and the focus ring hidden; the corner
        // is there, drawing nothing.
        EXPECT_EQ (c->isVisible(), i < 14 || juce::String (layout[i].first) == "resizeCorner_") << layout[i].first;
    }
}

TEST_F (EditorTest, KnobsAndSwitchesWriteTheirParametersThroughTheHost)
{
    auto& tone = child ("toneKnob_");
    // The press is at the centre of the 64 by 64 knob, in the knob's own coordinates. The drag
    // then goes upwards and on past the knob's top edge at y = 0, to y = -20, so it also shows
    // that the knob keeps following the mouse outside its bounds.
    mouse.press (tone, { 32.0f, 32.0f });

    for (int y = 30; y >= -20; y -= 5)
        mouse.drag (tone, { 32.0f, (float) y });

    mouse.release (tone, { 32.0f, -20.0f });
    const auto toneValue = processor->getParameter (ParameterTable::tone);
    // Just the direction is checked, not the amount, so the drag sensitivity can change without
    // breaking this. The host must have heard exactly the value the processor ended with.
    EXPECT_GT (toneValue, 0.5f);
    EXPECT_TRUE (host.heard (ParameterTable::tone, toneValue));

    mouse.click (child ("stereoOnButton_"));
    // Written as one minus the default, so the check holds whichever way the switch starts.
    EXPECT_EQ (processor->getParameter (ParameterTable::stereoOn), 1.0f - ParameterTable::defaultValue (ParameterTable::stereoOn));
    EXPECT_TRUE (host.heard (ParameterTable::stereoOn, processor->getParameter (ParameterTable::stereoOn)));

    const float bypassBefore = processor->getParameter (ParameterTable::onBypass);
    mouse.click (child ("bypassButton_"));
    EXPECT_EQ (processor->getParameter (ParameterTable::onBypass), 1.0f - bypassBefore);

    // The PLATE label of the selector (third row).
    mouse.click (child ("reverbTypeKnob_"), { 130.0f, 38.0f });
    pump (50);
    // The five models sit at 0, 0.25, 0.5, 0.75 and 1 in the normalised parameter, so the third
    // row is 0.5. The value is exact in a float, which allows a plain comparison.
    EXPECT_EQ (processor->getParameter (ParameterTable::reverbType), 0.5f);
    EXPECT_TRUE (host.heard (ParameterTable::reverbType, 0.5f));
}

TEST_F (EditorTest, DoubleClickingARotaryKnobReturnsItToHalfAndTellsTheHost)
{
    // clang-format off
    const std::pair<const char*, int> knobs[] = { { "reverbKnob_", ParameterTable::reverb }, { "toneKnob_", ParameterTable::tone },
                                                  { "wetLevelKnob_", ParameterTable::wetLevel },
                                                  { "dryLevelKnob_", ParameterTable::dryLevel } };
    // clang-format on

    for (auto [name, index] : knobs)
    {
        // Starting at 0.9 makes the return to 0.5 a real change. The ticks bring the knob to 0.9
        // first, and take() then empties the log so that the 0.5 found afterwards comes from the
        // double click.
        processor->setParameter (index, 0.9f);
        ticks (2);
        host.take();

        mouse.doubleClick (child (name), { 32.0f, 32.0f });
        EXPECT_FLOAT_EQ (processor->getParameter (index), 0.5f) << name;
        EXPECT_TRUE (host.heard (index, 0.5f)) << name;
    }
}

/** One gesture around values: "b", then values, then "e". */
::testing::AssertionResult isOneGesture (const std::string& events)
{
    // The string must open with "b ", close with " e" and hold one of each letter: "b 0.100 0.200
    // e" passes, "b 0.100 e b 0.200 e" fails on the count, and "b e" fails on the length because
    // no value lies between. Counting letters works because values in plain decimal notation
    // contain neither b nor e.
    if (events.size() < 5 || events.rfind ("b ", 0) != 0 || events.substr (events.size() - 2) != " e"
        || std::count (events.begin(), events.end(), 'b') != 1 || std::count (events.begin(), events.end(), 'e') != 1)
        return ::testing::AssertionFailure() << "\"" << events << "\"";

    return ::testing::AssertionSuccess();
}

TEST_F (EditorTest, EveryEditReachesTheHostAsOneGesture)
{
    // Drops whatever opening the editor may have logged, since the number of events is compared
    // below.
    gestures.take();

    // A drag: begin, the values as they come, end; one gesture however long.
    auto& tone = child ("toneKnob_");
    mouse.press (tone, { 32.0f, 32.0f });
    for (int y = 30; y >= 0; y -= 5)
        mouse.drag (tone, { 32.0f, (float) y });
    mouse.release (tone, { 32.0f, 0.0f });

    auto events = gestures.take();
    const auto drag = HostEventLog::describe (events, ParameterTable::tone);
    EXPECT_TRUE (isOneGesture (drag));
    // With n values the text "b v1 ... vn e" has n + 1 spaces, so at least four spaces means at
    // least three values.
    EXPECT_GE (std::count (drag.begin(), drag.end(), ' '), 4) << drag << ": several values inside";
    // n values make n + 2 events, begin and end included, which is one more than the spaces. The
    // text covers the tone parameter alone while events holds them all, so an event for another
    // parameter makes the two sides differ.
    EXPECT_EQ (events.size(), (size_t) std::count (drag.begin(), drag.end(), ' ') + 1) << "nothing else";

    // Each press is a touch of its own; the return to the middle has one too.
    processor->setParameter (ParameterTable::reverb, 0.9f);
    // The knob has to show 0.9 before the double click, otherwise the gestures would start from
    // the old position.
    ticks (2);
    mouse.doubleClick (child ("reverbKnob_"), { 32.0f, 32.0f });
    const auto doubleClick = HostEventLog::describe (gestures.take(), ParameterTable::reverb);
    // Just the end of the text is fixed, because the presses of the double click may log gestures
    // of their own before the one that carries 0.500.
    EXPECT_TRUE (juce::String (doubleClick).endsWith ("b 0.500 e")) << doubleClick;
    // However many gestures there were, each one opened must have been closed again.
    EXPECT_EQ (std::count (doubleClick.begin(), doubleClick.end(), 'b'), std::count (doubleClick.begin(), doubleClick.end(), 'e'))
        << doubleClick;

    mouse.click (child ("stereoOnButton_"));
    // The exact texts here rely on the defaults, stereo off and bypass at 1, and on no earlier
    // step of this test having touched either switch.
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::stereoOn), "b 1.000 e");

    mouse.click (child ("bypassButton_"));
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::onBypass), "b 0.000 e");

    // The PLATE label of the selector, then a drag of the selector's knob.
    mouse.click (child ("reverbTypeKnob_"), { 130.0f, 38.0f });
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::reverbType), "b 0.500 e");

    auto& selector = child ("reverbTypeKnob_");
    // Nine moves from y = 80 to y = 0 cross several models, yet the whole drag must still read as
    // a single gesture.
    mouse.press (selector, { 50.0f, 80.0f });
    for (int y = 80; y >= 0; y -= 10)
        mouse.drag (selector, { 50.0f, (float) y });
    mouse.release (selector, { 50.0f, 0.0f });
    EXPECT_TRUE (isOneGesture (HostEventLog::describe (gestures.take(), ParameterTable::reverbType)));

    // A/B: every value inside a gesture of its own; the copy changes nothing a host sees.
    mouse.click (child ("abButton_"));
    // The loop covers the whole table, including parameters such as the wet level that this test
    // never moved: a channel switch announces a value for each of them, changed or not.
    events = gestures.take();
    for (int index = 0; index < ParameterTable::count; ++index)
        EXPECT_TRUE (isOneGesture (HostEventLog::describe (events, index))) << index;

    mouse.click (child ("abCopyButton_"));
    EXPECT_TRUE (gestures.take().empty());
}

TEST_F (EditorTest, APresetLoadReachesTheHostAsOneGesturePerValue)
{
    writePreset ("A.otqp", { { ParameterTable::wetLevel, 0.1f } });
    writePreset ("B.otqp", { { ParameterTable::wetLevel, 0.2f } });
    // The path is set directly, without loading the file. Raising presetChanged and ticking lets
    // the editor take the path up, and the log is emptied after that so it holds just the arrow's
    // load.
    processor->setCurrentPresetPath ("B.otqp");
    processor->presetChanged = true;
    ticks (4);
    gestures.take();

    mouse.click (child ("presetIncButton_"));
    const auto events = gestures.take();
    // B is the last preset, so the next one wraps round to A and its wet level of 0.1. The loop
    // below then expects a gesture for the parameters the file's author did not set as well.
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::wetLevel), "b 0.100 e");

    for (int index = 0; index < ParameterTable::count; ++index)
        EXPECT_TRUE (isOneGesture (HostEventLog::describe (events, index))) << index;
}

TEST_F (EditorTest, TheSelectorOnlyLandsOnTheFiveModels)
{
    auto& selector = child<juce::Slider> ("reverbTypeKnob_");
    mouse.press (selector, { 50.0f, 80.0f });

    // Steps of 7 pixels do not line up with the models, and the value is read after each move
    // rather than at the end. A value between two models shows at once: 0.3 would leave a
    // remainder of 0.05, while quarters are exact in a float and leave 0.
    for (int y = 80; y >= 0; y -= 7)
    {
        mouse.drag (selector, { 50.0f, (float) y });
        const auto value = processor->getParameter (ParameterTable::reverbType);
        EXPECT_FLOAT_EQ (std::fmod (value, 0.25f), 0.0f) << value;
    }

    mouse.release (selector, { 50.0f, 0.0f });
    // Zero is a multiple of 0.25 too, so without this a selector that did not move at all would
    // pass the loop.
    EXPECT_GT (processor->getParameter (ParameterTable::reverbType), 0.0f);
}

TEST_F (EditorTest, AutomationMovesTheKnobAndMarksThePresetOnce)
{
    writePreset ("Warm.otqp", { { ParameterTable::tone, 0.3f } });
    processor->setCurrentPresetPath ("Warm.otqp");
    processor->presetChanged = true;
    processor->parametersChanged = true;
    ticks (4);
    // The label starts without a star although the tone is still at its default and not at the
    // file's 0.3, because just the path was set. The star below therefore comes from the change
    // made after this point.
    EXPECT_EQ (presetLabel(), "Warm");

    processor->setParameterNotifyingHost (ParameterTable::tone, 0.8f); // as host automation arrives
    ticks (2);
    // The slider holds the float widened to a double. 0.8f widens to about 0.80000001, which
    // differs from the double 0.8 by more than EXPECT_DOUBLE_EQ allows, hence the cast. The same
    // goes for the other casts of this kind.
    EXPECT_DOUBLE_EQ (child<juce::Slider> ("toneKnob_").getValue(), (double) 0.8f);
    EXPECT_EQ (presetLabel(), "Warm*");

    processor->setParameter (ParameterTable::tone, 0.7f);
    ticks (2);
    EXPECT_EQ (presetLabel(), "Warm*") << "one mark, however many changes";
    // The log was not emptied, so it contains the automation write itself. If the refresh echoed
    // both changes back, the log would reach three entries.
    EXPECT_TRUE (host.values().size() < 3) << "the refresh writes nothing back";
}

TEST_F (EditorTest, AHostsWriteBetweenTheStepsShowsWhatPlaysAndStaysAsWritten)
{
    // These values lie between the steps on purpose, and not halfway. 0.3 is nearer to 0.25 but
    // must show as 0.5, and 0.01 and 0.2 must both show as on, so the display follows the mapping
    // the processor plays by and not the nearest step.
    processor->setParameterNotifyingHost (ParameterTable::reverbType, 0.3f);
    processor->setParameterNotifyingHost (ParameterTable::stereoOn, 0.01f);
    processor->setParameterNotifyingHost (ParameterTable::onBypass, 0.2f);
    // Removes the three writes just made, so that the log being empty after the ticks means the
    // refresh added nothing.
    host.take();
    ticks (2);

    EXPECT_DOUBLE_EQ (child<juce::Slider> ("reverbTypeKnob_").getValue(), 0.5) << "the plate";
    EXPECT_TRUE (child<juce::Button> ("stereoOnButton_").getToggleState());
    EXPECT_TRUE (child<juce::Button> ("bypassButton_").getToggleState());

    EXPECT_TRUE (host.take().empty()) << "the refresh writes nothing back";
    // The parameter keeps the raw 0.3 although the knob shows 0.5. Snapping it in the editor would
    // change a value the host has written.
    EXPECT_EQ (processor->getParameter (ParameterTable::reverbType), 0.3f);
    EXPECT_EQ (processor->getParameter (ParameterTable::stereoOn), 0.01f);
    EXPECT_EQ (processor->getParameter (ParameterTable::onBypass), 0.2f);
}

TEST_F (EditorTest, PickingAPresetFromTheMenuLoadsItAndClearsTheMark)
{
    writePreset ("A.otqp", { { ParameterTable::tone, 0.2f } });
    writePreset ("B.otqp", { { ParameterTable::tone, 0.7f }, { ParameterTable::reverb, 0.9f } });
    // Differs from the tone in both presets, so the value read at the end tells which of them was
    // loaded, if one was.
    processor->setParameter (ParameterTable::tone, 0.5f);

    auto& label = child ("presetMenu_");
    // Has to be set up before the click. ran() is read straight after it with no ticks between, so
    // the action must run while the click is still being handled, with the menu open.
    InsideModalLoop pick ([&] {
        EXPECT_TRUE (writePng (snapshotWithMenu (*editor, *openMenuWindow()), screenshotFolder().getChildFile ("preset_menu.png")));
        // The number is the item's place in the menu, 2 for B after A, and true chooses it. A test
        // further down passes 0 and false to leave a menu without a choice.
        pressKeysInMenu (2, true);
    });

    mouse.click (label);
    // If the menu had not opened, the checks inside the action would have been skipped silently.
    EXPECT_TRUE (pick.ran());
    ticks (4);

    EXPECT_EQ (processor->getCurrentPresetPath(), "B.otqp");
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::tone), 0.7f);
    EXPECT_EQ (presetLabel(), "B");
    EXPECT_DOUBLE_EQ (child<juce::Slider> ("reverbKnob_").getValue(), (double) 0.9f);

    // A later knob move marks it.
    mouse.doubleClick (child ("toneKnob_"), { 32.0f, 32.0f });
    // The star appears at a tick and not at the edit itself, so the label is read after the ticks.
    ticks (2);
    EXPECT_EQ (presetLabel(), "B*");
}

TEST_F (EditorTest, TheArrowsStepThroughThePresetsAndWrapAround)
{
    writePreset ("A.otqp", { { ParameterTable::wetLevel, 0.1f } });
    writePreset ("B.otqp", { { ParameterTable::wetLevel, 0.2f } });
    processor->setCurrentPresetPath ("B.otqp");
    processor->presetChanged = true;
    processor->parametersChanged = true;
    ticks (4);

    // Starting on the last of two presets makes this step wrap to A. The step back from A then
    // wraps the other way, so both ends of the list are covered.
    mouse.click (child ("presetIncButton_"));
    ticks (4);
    EXPECT_EQ (processor->getCurrentPresetPath(), "A.otqp");
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::wetLevel), 0.1f);
    EXPECT_EQ (presetLabel(), "A");

    mouse.click (child ("presetDecButton_"));
    ticks (4);
    EXPECT_EQ (presetLabel(), "B");
    // A step must also ask the host to refresh its display, which the fixture counts. The exact
    // number is left open.
    EXPECT_GT (host.displayUpdates, 0);
}

TEST_F (EditorTest, AbSwitchShowsTheOtherChannelAndCopyCarriesItAcross)
{
    // Marks channel A with a value that is neither the default nor the 0.85 given to B later, so
    // each check below can tell the channels apart.
    processor->setParameter (ParameterTable::tone, 0.15f);
    ticks (2);
    auto& ab = child<juce::Button> ("abButton_");
    auto& copy = child ("abCopyButton_");

    mouse.click (ab);
    ticks (4);
    EXPECT_EQ (processor->getActiveChannel(), 1);
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::tone), ParameterTable::defaultValue (ParameterTable::tone));
    EXPECT_DOUBLE_EQ (child<juce::Slider> ("toneKnob_").getValue(), (double) ParameterTable::defaultValue (ParameterTable::tone));
    EXPECT_EQ (presetLabel(), "Init*") << "B's own preset path, not in the folder";

    // The copy button now shows B-to-A.
    const auto drawn = snapshot (copy);
    const auto bToA = OstrelArtwork::get (OstrelArtwork::Id::copyBToA);
    // (35, 12) is the middle of the 70 by 24 button. One pixel is enough to tell the images apart
    // because the next check makes sure they differ there; if new artwork makes them equal at this
    // point, another point has to be chosen.
    EXPECT_EQ (argb (drawn, 35, 12), bToA.getPixelAt (35, 12).getARGB());
    EXPECT_NE (bToA.getPixelAt (35, 12).getARGB(), OstrelArtwork::get (OstrelArtwork::Id::copyAToB).getPixelAt (35, 12).getARGB())
        << "the two images differ where the test looks";

    // Edits B, the active channel, and empties the log. The copy then goes from B into the hidden
    // channel A, so no value in play changes and the host has nothing to be told.
    processor->setParameter (ParameterTable::tone, 0.85f);
    host.take();
    mouse.click (copy);
    EXPECT_TRUE (host.values().empty()) << "copying announces nothing";

    mouse.click (ab);
    ticks (4);
    EXPECT_EQ (processor->getActiveChannel(), 0);
    // A held 0.15 before the copy, so 0.85 can be here only if the copy carried B's value over.
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::tone), 0.85f) << "A now holds B's values";
}

TEST_F (EditorTest, AChannelChangeFromTheHostMovesTheSwitch)
{
    // Selecting the channel on the processor goes past the button. The raised flag is what makes
    // the editor look at the next tick, so the switch must follow without a click.
    processor->selectChannel (1);
    processor->channelChanged = true;
    ticks (2);
    EXPECT_TRUE (child<juce::Button> ("abButton_").getToggleState());
}

TEST_F (EditorTest, SavePresetOnAnExistingFileAsksWithTheRelativePath)
{
    writePreset ("Factory/Big Hall.otqp", { { ParameterTable::tone, 0.4f } });
    // The file is reached with a forward slash while the processor stores the path with a
    // backslash, and the question must quote the stored form.
    const auto file = folder.getChildFile ("Factory/Big Hall.otqp");
    const auto original = file.loadFileAsString();
    processor->setCurrentPresetPath ("Factory\\Big Hall.otqp");
    // The file has 0.4, so an overwrite is bound to change its text. Without this the comparison
    // with the original could not tell a write from none.
    processor->setParameter (ParameterTable::tone, 0.6f);

    // Through the FILE menu, with a picture of it.
    InsideModalLoop pick ([&] {
        EXPECT_TRUE (writePng (snapshotWithMenu (*editor, *openMenuWindow()), screenshotFolder().getChildFile ("file_menu.png")));
        // The first item is Save Preset. The second half of the test calls the handler with
        // savePresetItem directly, which reaches the same question without opening the menu again.
        pressKeysInMenu (1, true);
    });

    mouse.click (child ("fileButton_"));
    EXPECT_TRUE (pick.ran());

    auto& question = child<OstrelAlertComponent> ("overwritePresetComponent_");
    EXPECT_TRUE (question.isVisible());
    EXPECT_TRUE (question.isCurrentlyModal());
    EXPECT_EQ (question.getMessage(), "Are you sure you want to overwrite this preset?\n\n\"Factory\\Big Hall.otqp\"");
    EXPECT_TRUE (writePng (snapshot (*editor), screenshotFolder().getChildFile ("overwrite_question.png")));

    // Leaving by CANCEL must both close the question and keep the file as it was; the file is
    // compared as text, so a rewrite with other contents shows.
    mouse.click (*find<juce::Button> (question, "CANCEL"));
    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (file.loadFileAsString(), original);

    editor->handleFileMenuResult (Editor::savePresetItem);
    mouse.click (*find<juce::Button> (question, "OK"));
    EXPECT_NE (file.loadFileAsString(), original);
    ticks (4);
    // The label drops the folder and the ending, and has no star, since the file now holds the
    // values in play.
    EXPECT_EQ (presetLabel(), "Big Hall");
}

TEST_F (EditorTest, SavePresetWithoutAWritableFileOpensTheSaveBrowser)
{
    auto& browser = child ("savePresetBrowser_");

    // The current preset was deleted.
    processor->setCurrentPresetPath ("Gone.otqp");
    // This test has written no preset, so nothing in it has made the folder. Saving must create it
    // before the browser opens there.
    editor->handleFileMenuResult (Editor::savePresetItem);
    EXPECT_TRUE (folder.isDirectory()) << "the folder is made first";
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (dynamic_cast<OstrelPresetBrowser&> (browser).getBrowser()->getRoot(), folder)
        << "it opens in the preset folder, which did not exist when the editor was made";
    EXPECT_TRUE (browser.isCurrentlyModal());
    ticks (2);
    EXPECT_TRUE (writePng (snapshot (*editor), screenshotFolder().getChildFile ("save_browser.png")));
    mouse.click (*find<juce::Button> (browser, "CANCEL"));
    EXPECT_FALSE (browser.isVisible());

    // A path from a session that leads out of the folder is never overwritten in place.
    const auto outside = folder.getParentDirectory().getChildFile ("Outside.otqp");
    // The file really exists, so a bare check for existence would find it and offer to overwrite
    // it. That the browser opens instead shows that the path's place outside the folder is what
    // decides.
    outside.replaceWithText ("keep");
    processor->setCurrentPresetPath ("..\\Outside.otqp");
    editor->handleFileMenuResult (Editor::savePresetItem);
    EXPECT_TRUE (browser.isVisible());
    EXPECT_FALSE (child ("overwritePresetComponent_").isVisible());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    // It lies beside the preset folder and not in it, so the test removes it itself.
    outside.deleteFile();
}

TEST_F (EditorTest, AMissingManualIsReportedWithItsFullPath)
{
    // Makes sure the manual is missing, whatever was there before; deleteFile() has no effect on a
    // file that does not exist.
    Editor::getUserManual().deleteFile();
    editor->handleFileMenuResult (Editor::userManualItem);

    auto& alert = child<OstrelAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "User manual on: \"" + Editor::getUserManual().getFullPathName() + "\" is not available.");
    // The number tells this message's icon from that of the newer-version warning, which is 1.
    EXPECT_EQ (alert.getIconKind(), 4);
    EXPECT_TRUE (Editor::getUserManual().getFullPathName().endsWith ("Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf"));
    EXPECT_FALSE (Editor::getUserManual().exists()) << "nothing is created";
}

TEST_F (EditorTest, WithTheDesignedPlaceEmptyTheCopyShippedBesideThePluginOpens)
{
    // A system-wide install: the documents folder has no manual, the VST3 bundle and
    // the system's documentation folder have one each.
    const juce::TemporaryFile tree;
    // The temporary file's path is used as the root of a folder tree laid out like an install
    // prefix, with lib and share side by side. The candidates are worked out from the binary's
    // path alone; no file is created for the binary.
    const auto bundle = tree.getFile().getChildFile ("lib/vst3/Dalvune TQ5190.vst3");
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/Dalvune TQ5190.so");
    const auto inBundle = bundle.getChildFile ("Contents/Resources/DalvuneTQ5190 Manual.pdf");
    const auto inDocs = tree.getFile().getChildFile ("share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf");
    const auto documents = tree.getFile().getChildFile ("home/Documents");

    for (const auto& file : { inBundle, inDocs })
    {
        // The folders have to exist before replaceWithText() can write into them. The text is
        // filler, since the test looks at which file is chosen and not at its contents.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("%PDF-1.7"));
    }

    // Replaces the editor's list with places inside the tree, so a manual installed on the machine
    // cannot affect the result. The designed place is in the list but has no file yet.
    editor->setUserManualCandidates (UserManual::candidates (documents, binary));
    editor->handleFileMenuResult (Editor::userManualItem);
    EXPECT_FALSE (child ("alert_").isVisible());
    ASSERT_EQ (openedManuals.size(), 1);
    EXPECT_EQ (openedManuals[0], inBundle) << "the bundle's own copy comes before the system's";

    // Without the bundle's copy (an LV2, a VST2), the system's documentation folder.
    inBundle.deleteFile();
    // The same list is used again: existence is looked up at each request, so deleting the first
    // copy is enough to bring up the next.
    editor->handleFileMenuResult (Editor::userManualItem);
    ASSERT_EQ (openedManuals.size(), 2);
    EXPECT_EQ (openedManuals[1], inDocs);

    // The user's own copy in the designed place comes first of all.
    const auto designed = UserManual::designedLocation (documents);
    ASSERT_TRUE (designed.getParentDirectory().createDirectory());
    ASSERT_TRUE (designed.replaceWithText ("%PDF-1.7"));
    editor->handleFileMenuResult (Editor::userManualItem);
    ASSERT_EQ (openedManuals.size(), 3);
    // With all three steps the order is settled: the designed place, then the bundle, then the
    // system's documentation folder.
    EXPECT_EQ (openedManuals[2], designed);
    EXPECT_TRUE (designed.getFullPathName().endsWith ("home/Documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf"));

    // TemporaryFile deletes its path as a single file, which fails for a folder with contents, so
    // the tree is removed here.
    tree.getFile().deleteRecursively();
}

TEST_F (EditorTest, WithNoCopyAnywhereTheDesignedMessageNamesTheDesignedPlace)
{
    const juce::TemporaryFile tree;
    const auto binary = tree.getFile().getChildFile ("lib/vst3/Dalvune TQ5190.vst3/Contents/x86_64-linux/Dalvune TQ5190.so");
    auto places = UserManual::shippedLocations (binary);
    // The designed place goes in front of the shipped ones, as it does in the real search order,
    // and the message is expected to name it and none of the others.
    places.insert (0, Editor::getUserManual());
    // The designed place plus at least three shipped ones. With a short list the test would prove
    // little about searching them all.
    ASSERT_GE (places.size(), 4);

    editor->setUserManualCandidates (places);
    editor->handleFileMenuResult (Editor::userManualItem);

    auto& alert = child<OstrelAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "User manual on: \"" + Editor::getUserManual().getFullPathName() + "\" is not available.");
    EXPECT_TRUE (openedManuals.isEmpty());
    EXPECT_FALSE (tree.getFile().exists()) << "looking creates nothing";
}

TEST_F (EditorTest, APresetFromANewerVersionIsLoadedWithAWarning)
{
    writePreset ("Future.otqp", { { ParameterTable::dryLevel, 0.33f } });
    const auto file = folder.getChildFile ("Future.otqp");
    // Changes the version in the text of a file that is otherwise valid. replace() returns the
    // text as it was if the pattern is not found, so a change in how the version is written shows
    // up as a missing alert.
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString().replace ("presetVersion=\"1.0\"", "presetVersion=\"1.1\"")));
    processor->setParameter (ParameterTable::dryLevel, 0.5f);

    // The file was written after the editor opened, so the menu is rebuilt to contain it. Item ids
    // start at 1, and itemChosen (1) picks the folder's one preset without opening a menu.
    child<OstrelPresetMenu> ("presetMenu_").rebuildMenu();
    child<OstrelPresetMenu> ("presetMenu_").itemChosen (1);

    auto& alert = child<OstrelAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "\"Future.otqp\"\nwas made using a newer version of Dalvune TQ5190.\n"
                                   "To use this preset correctly, please install the newest version from: " DALVUNE_DOWNLOADS);
    EXPECT_EQ (alert.getIconKind(), 1);
    // The warning does not stop the load: the dry level moves from 0.5 to the file's 0.33.
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::dryLevel), 0.33f);
}

TEST_F (EditorTest, TheProductNameOpensTheAboutPanelAndAnyClickClosesIt)
{
    mouse.click (child ("aboutShowButton_"));
    auto& about = child ("aboutContainer_");
    EXPECT_TRUE (about.isVisible());
    EXPECT_TRUE (about.isCurrentlyModal());
    EXPECT_EQ (find<juce::Label> (about, "versionLabel_")->getText(), "1.0.0 (64bit)");
    EXPECT_TRUE (writePng (snapshot (*editor), screenshotFolder().getChildFile ("about_panel.png")));

    const auto tone = processor->getParameter (ParameterTable::tone);
    // The tone knob's bounds start at (92, 122) and are 64 wide and high, which puts its centre at
    // (124, 154). The click goes to the editor as a whole, so the modal panel on top has to catch
    // it.
    mouse.click (*editor, { 124.0f, 154.0f }); // where the tone knob lies underneath
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (processor->getParameter (ParameterTable::tone), tone) << "the knob underneath took no click";
}

TEST_F (EditorTest, TheWindowShowsTheCommittedArtwork)
{
    const auto front = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("front_panel.png"));
    const auto front2x = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("front_panel@2x.png"));
    ASSERT_TRUE (front.isValid());
    // Also serves as the validity check, since an image that failed to load has a width of 0.
    ASSERT_EQ (front2x.getWidth(), 650);

    const auto shown = snapshot (*editor);
    const auto shown2x = snapshot (*editor, 2.0f);
    EXPECT_TRUE (writePng (shown, screenshotFolder().getChildFile ("front_panel.png")));
    EXPECT_TRUE (writePng (shown2x, screenshotFolder().getChildFile ("front_panel@2x.png")));

    // Everywhere the controls do not cover, the window shows the panel's own pixels.
    int compared = 0, differing = 0, differing2x = 0;

    // Walks the panel in design pixels. In the double-size picture it looks at the top left pixel
    // of each 2 by 2 block, (2x, 2y), which is enough to catch a wrong or shifted image.
    for (int y = 0; y < 454; ++y)
    {
        for (int x = 0; x < 325; ++x)
        {
            bool covered = false;

            // Hidden overlays cover the whole window and are passed over for that reason. The
            // product name's button is left out of the covered area on purpose: it has to draw
            // nothing, so the panel's pixels must show there too.
            for (auto* c : editor->getChildren())
                covered = covered || (c->isVisible() && c->getBounds().contains (x, y) && c->getName() != "aboutShowButton_");

            if (covered)
                continue;

            ++compared;
            differing += argb (shown, x, y) != argb (front, x, y) ? 1 : 0;
            differing2x += argb (shown2x, 2 * x, 2 * y) != argb (front2x, 2 * x, 2 * y) ? 1 : 0;
        }
    }

    // Guards against an empty comparison. More than half of the 147550 pixels must have been
    // looked at, or zero differences would mean little.
    EXPECT_GT (compared, 325 * 454 / 2);
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (differing2x, 0);

    // A knob shows the frame of its value from the knob filmstrip.
    const auto knob = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("knob.png"));
    auto& tone = child<juce::Slider> ("toneKnob_");
    // Set without a notification, so that only the drawing is tested and no parameter moves. The
    // strip stacks frames of 64 rows, and 0.5 is frame 50, which begins at row 3200.
    tone.setValue (0.5, juce::dontSendNotification);
    const auto knobShown = snapshot (tone);
    int knobDiffering = 0;

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            knobDiffering += argb (knobShown, x, y) != argb (knob, x, 50 * 64 + y) ? 1 : 0;

    EXPECT_EQ (knobDiffering, 0);
}
//==============================================================================
/** The editor's own pixels where no child covers them, at its scale. */
int countDiffering (const juce::Image& shown, const juce::Image& expected, juce::Component& editor, float scale, int tolerance)
{
    // Counts pixels whose largest channel difference, alpha included, is above the tolerance. Both
    // images are read at the same positions, so they need the same size. Unlike the test above,
    // this treats all visible children as covering, the product name's button included.
    int differing = 0;

    for (int y = 0; y < shown.getHeight(); ++y)
    {
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            bool covered = false;

            // The scaled bounds are widened by a pixel because a control's edge can fall between
            // pixels and blend with the panel there.
            for (auto* c : editor.getChildren())
                covered = covered || (c->isVisible() && c->getBoundsInParent().toFloat().expanded (1.0f).contains ((float) x, (float) y));

            // The last column and row are left out, since a scaled edge may cover them partly. At
            // 1.5 the width is 487.5, rounded to 488, so columns from 487 on are skipped.
            if (covered || x >= juce::roundToInt (325.0f * scale) - 1 || y >= juce::roundToInt (454.0f * scale) - 1)
                continue;

            const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                      std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
            differing += d > tolerance ? 1 : 0;
        }
    }

    return differing;
}

bool isTransparentEverywhere (const juce::Image& image)
{
    // Stops at the first pixel that is not fully transparent. An image without pixels counts as
    // transparent.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** An image of artwork drawn at a scale, as a reference. */
juce::Image drawnAt (const juce::Image& artwork, float scaleFromArtwork, int width, int height)
{
    // The last argument clears the picture, so whatever the artwork does not cover stays
    // transparent.
    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics g (picture);
    g.drawImageTransformed (artwork, juce::AffineTransform::scale (scaleFromArtwork));
    return picture;
}

// The parameter is an index into EditorSettings::scaleSteps and also the offset from
// Editor::firstSizeItem, so the table and the menu items must stay in the same order.
class EditorScaleTest : public EditorTest,
                        public testing::WithParamInterface<int>
{};

TEST_P (EditorScaleTest, ThePanelIsDrawnFromItsDoubleSizeArtwork)
{
    const int step = GetParam();
    const float scale = EditorSettings::scaleSteps[(size_t) step];
    editor->handleFileMenuResult (Editor::firstSizeItem + step);
    ticks (2);

    EXPECT_EQ (editor->getScale(), scale);
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (325.0f * scale));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (454.0f * scale));

    const auto shown = snapshot (*editor);
    const auto percent = juce::String (juce::roundToInt (scale * 100.0f));
    EXPECT_TRUE (writePng (shown, screenshotFolder().getChildFile ("front_panel_" + percent + ".png")));

    const auto front = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("front_panel.png"));
    const auto front2x = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("front_panel@2x.png"));
    // Both references have the size of the window. The double-size artwork needs half the factor,
    // for example 0.75 at a scale of 1.5, where the single-size one needs 1.5 itself.
    const auto fromDouble = drawnAt (front2x, scale / 2.0f, shown.getWidth(), shown.getHeight());
    const auto fromSingle = drawnAt (front, scale, shown.getWidth(), shown.getHeight());

    // The panel around the controls is the double-size artwork scaled down, not the
    // designed size blown up.
    const int pixels = shown.getWidth() * shown.getHeight();
    // Differences of up to 2 in a channel are allowed for resampling, and fewer than one pixel in
    // a thousand may exceed that. At 1.5 the window has 488 by 681 pixels, so the limit is 332.
    EXPECT_LT (countDiffering (shown, fromDouble, *editor, scale, 2), pixels / 1000);

    // At the designed size the two sources may look alike, so the opposite check is made at other
    // scales alone. There more than one pixel in twenty must differ from the enlarged single-size
    // panel.
    if (scale != 1.0f)
    {
        EXPECT_GT (countDiffering (shown, fromSingle, *editor, scale, 2), pixels / 20) << "drawn from the designed size";
    }

    // Every control sits where the design puts it, scaled.
    for (const char* name : { "reverbKnob_", "reverbTypeKnob_", "bypassButton_", "presetMenu_" })
    {
        auto& c = child (name);
        // getBounds() stays in design units and getBoundsInParent() adds the scale. The result is
        // the smallest whole rectangle around the scaled one: the selector at 1.5 spans 12 to
        // 250.5 across, which becomes 12 to 251, a width of 239.
        EXPECT_EQ (c.getBoundsInParent(), (c.getBounds().toFloat() * scale).getSmallestIntegerContainer()) << name;
    }

    // A knob shows its frame from the double-size filmstrip.
    if (scale == 2.0f)
    {
        // Frames in this strip are 128 rows high, so frame 50, for the default tone of 0.5, begins
        // at row 6400. Here the knob is read out of the picture of the whole window, at its scaled
        // position.
        const auto knob2x = juce::ImageFileFormat::loadFrom (juce::File (DALVUNE_RESOURCES_DIR).getChildFile ("knob@2x.png"));
        const auto tone = child ("toneKnob_").getBoundsInParent();
        int knobDiffering = 0;

        int knobPixels = 0;

        // Where the knob is opaque; elsewhere the panel shows through.
        for (int y = 0; y < 128; ++y)
        {
            for (int x = 0; x < 128; ++x)
            {
                if (knob2x.getPixelAt (x, 50 * 128 + y).getAlpha() < 255)
                    continue;

                ++knobPixels;
                knobDiffering += argb (shown, tone.getX() + x, tone.getY() + y) != argb (knob2x, x, 50 * 128 + y) ? 1 : 0;
            }
        }

        // More than half of the frame must be opaque, so that a blank or wrong frame cannot pass
        // for lack of pixels to compare.
        EXPECT_GT (knobPixels, 128 * 128 / 2);
        EXPECT_EQ (knobDiffering, 0);
    }
}

// Names each case after its percentage, such as 150_percent. The word is spelled out because
// GoogleTest takes only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorScaleTest, testing::Values (1, 2, 3), [] (const auto& testCase) {
    return std::to_string (juce::roundToInt (EditorSettings::scaleSteps[(size_t) testCase.param] * 100.0f)) + "_percent";
});

TEST_F (EditorTest, AtALargerSizeEveryControlAnswersWhereItIsDrawn)
{
    editor->setScale (1.5f);
    ticks (2);

    // The PLATE label of the selector, and a drag on the tone knob, in window pixels.
    mouse.click (*editor, juce::Point<float> (8.0f + 130.0f, 229.0f + 38.0f) * 1.5f);
    // The click is in window pixels: the selector's corner (8, 229) plus the label's offset (130,
    // 38), times 1.5. It lands on PLATE only if the mouse position is scaled back to design units.
    EXPECT_EQ (processor->getParameter (ParameterTable::reverbType), 0.5f);

    const auto toneCentre = juce::Point<float> (124.0f, 154.0f) * 1.5f;
    mouse.press (*editor, toneCentre);
    // Moves 60 window pixels upwards in all, which are 40 design pixels at this scale. Again the
    // direction is checked and not the amount.
    for (float y = 0.0f; y <= 60.0f; y += 10.0f)
        mouse.drag (*editor, toneCentre.translated (0.0f, -y));
    mouse.release (*editor, toneCentre.translated (0.0f, -60.0f));
    EXPECT_GT (processor->getParameter (ParameterTable::tone), 0.5f);

    // The footswitch, at the bottom right of the larger window.
    mouse.click (*editor, juce::Point<float> (265.0f, 405.0f) * 1.5f);
    // (265, 405) is about the middle of the footswitch's bounds in design units. It starts at 1,
    // so one click takes it to 0.
    EXPECT_EQ (processor->getParameter (ParameterTable::onBypass), 0.0f);
}

TEST_F (EditorTest, TheChosenSizeIsRememberedForNewEditorsAndNowhereElse)
{
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    // The third size step, 150 percent. The state was stored before this, so any trace of the size
    // in the host's state would make the later comparison fail.
    editor->handleFileMenuResult (Editor::firstSizeItem + 2);
    ticks (12); // the size is saved once it has stayed for half a second
    EXPECT_FLOAT_EQ (EditorSettings::loadScale(), 1.5f);

    // The FILE menu ticks it.
    int ticked = 0;
    const auto menu = Editor::createFileMenu (editor->getScale());
    // The second argument makes the iterator enter submenus; the sizes are in one, and without it
    // they would be missed. If several items were ticked, the last one would be kept.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, Editor::firstSizeItem + 2);

    // Both are released before openEditor() makes new ones, so the size cannot have stayed behind
    // in the old editor.
    window.reset();
    editor.reset();
    openEditor();
    EXPECT_EQ (editor->getScale(), 1.5f);
    // 325 times 1.5 is 487.5, rounded to 488.
    EXPECT_EQ (editor->getBounds().getWidth(), 488);

    // Neither the host's state nor a preset carries it.
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    // Compared byte for byte, so the state may not contain anything that changes with the size,
    // under whatever name.
    EXPECT_EQ (after, before);
    ASSERT_TRUE (processor->savePreset (folder.getChildFile ("Sized.otqp")).wasOk());
    EXPECT_FALSE (folder.getChildFile ("Sized.otqp").loadFileAsString().containsIgnoreCase ("scale"));
}

TEST_F (EditorTest, DraggingTheCornerScalesTheWholePanelInProportion)
{
    auto& corner = child ("resizeCorner_");
    EXPECT_TRUE (isTransparentEverywhere (snapshot (corner))) << "the corner draws nothing until the mouse is over it";

    // In the window's pixels: the corner moves as the window grows.
    const juce::Point<float> grip (317.0f, 446.0f);
    // The grip point is the middle of the 16 by 16 corner at (309, 438). Positions are given
    // relative to the editor, since positions relative to the corner would shift as it moves along
    // with the window.
    mouse.press (*editor, grip);
    for (float d = 0.0f; d <= 160.0f; d += 20.0f)
        mouse.drag (*editor, grip.translated (d, d));
    mouse.release (*editor, grip.translated (160.0f, 160.0f));
    ticks (12);

    const float scale = editor->getScale();
    // The drag adds 160 pixels both ways: 485 / 325 is about 1.49 and 614 / 454 about 1.35. The
    // limit of 1.2 holds whichever side decides the scale.
    EXPECT_GT (scale, 1.2f);
    // Width and height are rounded to whole pixels separately, hence the small tolerance on the
    // proportion.
    EXPECT_NEAR ((float) editor->getWidth() / (float) editor->getHeight(), 325.0f / 454.0f, 0.005f);
    EXPECT_EQ (child ("toneKnob_").getBoundsInParent(),
               (juce::Rectangle<float> (92.0f, 122.0f, 64.0f, 64.0f) * scale).getSmallestIntegerContainer());
    EXPECT_NEAR (EditorSettings::loadScale(), scale, 1.0e-4f);

    // No larger than twice the designed size.
    const auto corner2 = child ("resizeCorner_").getBounds().getCentre().toFloat();
    mouse.press (*editor, corner2);
    // Goes far past the limit both ways. The size must stop at 650 by 908, twice the design. The
    // start was read afresh because the corner has moved since the first drag.
    mouse.drag (*editor, { 900.0f, 1200.0f });
    mouse.release (*editor, { 900.0f, 1200.0f });
    EXPECT_EQ (editor->getWidth(), 650);
    EXPECT_EQ (editor->getHeight(), 908);
}

//==============================================================================
/** Presses a key in the editor's window, as the keyboard does. */
void press (juce::Component& editor, const juce::KeyPress& key)
{
    // A fatal check leaves just this helper and not the test that called it. The key goes to the
    // window and from there to whichever control has the focus, so the caller puts the focus in
    // place first.
    ASSERT_NE (editor.getPeer(), nullptr);
    editor.getPeer()->handleKeyPress (key);
    pump (20);
}

/** Waits until the system has given the window the keyboard focus and the editor
    holds it: a focus event that arrives later would take the focus back from the
    control a test has put it on. The system gives a window the focus only once it is
    on screen, so it is asked again until it has; how long that takes depends on the
    machine, so only a window that never gets it (a minute) fails. Every request the
    system answers with a focus event of its own, so the window is asked only every
    half second, and the focus must stay put for half a second, long enough for the
    answers to requests made before it came, before the test goes on. */
void waitForTheWindowsFocus (juce::Component& editor)
{
    // Both halves are needed: the window must have the system's focus, and the editor or one of
    // its children must hold JUCE's. The true lets a child count.
    const auto hasIt = [&editor] {
        auto* peer = editor.getPeer();
        return peer != nullptr && peer->isFocused() && editor.hasKeyboardFocus (true);
    };

    // A step is about 10 ms, from the pump() at the end of the loop, so 50 steps are half a second
    // and 6000 a minute. Changing that pause changes all three times.
    constexpr int stepsPerRequest = 50, stepsToHold = 50;
    int held = 0;

    for (int step = 0; step < 6000 && held < stepsToHold; ++step)
    {
        if (hasIt())
        {
            ++held;
        }
        else
        {
            // Losing the focus once starts the count again, so the loop ends early only after an
            // unbroken half second.
            held = 0;

            if (auto* peer = editor.getPeer(); peer != nullptr && ! peer->isFocused())
            {
                if (step % stepsPerRequest == 0)
                    peer->grabFocus();
            }
            else if (peer != nullptr)
            {
                editor.grabKeyboardFocus(); // what the focus event does when it comes
            }
        }

        pump (10);
    }

    // Asks once more after the loop, which ends on success and on running out of steps alike.
    // Focus that came in the last steps is accepted even without the full half second.
    ASSERT_TRUE (hasIt()) << "the window never got the keyboard focus";
}

TEST_F (EditorTest, TabWalksTheControlsInReadingOrderAndTheKeysEditEach)
{
    const juce::KeyPress tab (juce::KeyPress::tabKey), space (juce::KeyPress::spaceKey), up (juce::KeyPress::upKey);
    const juce::StringArray readingOrder { "fileButton_", "presetMenu_", "presetDecButton_", "presetIncButton_",
                                           "abButton_", "abCopyButton_", "stereoOnButton_", "reverbKnob_",
                                           "toneKnob_", "wetLevelKnob_", "dryLevelKnob_", "reverbTypeKnob_",
                                           "bypassButton_", "aboutShowButton_" };
    juce::StringArray visited;
    waitForTheWindowsFocus (*editor);

    // One press more than there are controls. The last must come back to the first name, which
    // shows that the walk is closed and does not stop at the end. A lost focus is listed as
    // "nothing", so the failure message shows where.
    for (int i = 0; i < readingOrder.size() + 1; ++i)
    {
        press (*editor, tab);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        visited.add (focused != nullptr ? focused->getName() : "nothing");
    }

    EXPECT_EQ (visited.joinIntoString (" "), readingOrder.joinIntoString (" ") + " " + readingOrder[0]) << "and round again";

    // The focused control is marked.
    auto& ring = child ("focusRing_");
    EXPECT_TRUE (ring.isVisible());
    // The walk ended on the FILE button, so the ring has to surround that one.
    EXPECT_TRUE (ring.getBounds().contains (child ("fileButton_").getBounds()));

    // Every parameter from the keyboard, each press one gesture.
    const auto focus = [this] (const char* name) {
        // Focus is given directly and the log emptied afterwards, so what is read next comes from
        // the key press alone.
        child (name).grabKeyboardFocus();
        pump (20);
        gestures.take();
    };

    focus ("toneKnob_");
    press (*editor, up);
    // An arrow key moves the knob by 0.01 and a page key by 0.1, so 0.5 goes to 0.510 and then to
    // 0.410. With Shift the arrow moves by 0.001, which gives 0.411; that one is compared with a
    // tolerance because the sum of float steps is not exact.
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::tone), "b 0.510 e");
    press (*editor, juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::tone), "b 0.410 e");
    press (*editor, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_NEAR (processor->getParameter (ParameterTable::tone), 0.411f, 1.0e-5f) << "fine with Shift";

    for (auto [name, index] : { std::pair ("reverbKnob_", ParameterTable::reverb), std::pair ("wetLevelKnob_", ParameterTable::wetLevel) })
    {
        focus (name);
        press (*editor, up);
        EXPECT_EQ (HostEventLog::describe (gestures.take(), index), "b 0.510 e") << name;
    }

    focus ("dryLevelKnob_");
    press (*editor, juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::dryLevel), "b 0.000 e");

    focus ("reverbTypeKnob_");
    // Two presses make two gestures, a quarter of the range each. This differs from a drag, which
    // stays one gesture however many models it crosses.
    press (*editor, up);
    press (*editor, up);
    EXPECT_EQ (HostEventLog::describe (gestures.take(), ParameterTable::reverbType), "b 0.250 e b 0.500 e") << "one model at a time";

    for (auto [name, index, expected] : { std::tuple ("stereoOnButton_", ParameterTable::stereoOn, "b 1.000 e"),
                                          std::tuple ("bypassButton_", ParameterTable::onBypass, "b 0.000 e") })
    {
        focus (name);
        press (*editor, space);
        EXPECT_EQ (HostEventLog::describe (gestures.take(), index), expected) << name;
    }

    focus ("abButton_");
    // Return works a button as Space does. From here on channel B is active, which the last steps
    // do not depend on.
    press (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor->getActiveChannel(), 1);

    // Space on the product name opens the about panel; Escape closes it.
    focus ("aboutShowButton_");
    press (*editor, space);
    EXPECT_TRUE (child ("aboutContainer_").isVisible());
    press (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (child ("aboutContainer_").isVisible());
}

TEST_F (EditorTest, SpaceAndReturnOpenTheMenusAsAClickDoes)
{
    writePreset ("A.otqp", { { ParameterTable::tone, 0.2f } });
    writePreset ("B.otqp", { { ParameterTable::tone, 0.7f } });
    waitForTheWindowsFocus (*editor);

    // Return on the preset name opens its menu, where the keys pick B.
    child ("presetMenu_").grabKeyboardFocus();
    pump (20);
    // Prepared before the key is pressed, for the same reason as with a click: the menu takes its
    // keys while it is open.
    InsideModalLoop pick ([] { pressKeysInMenu (2, true); });
    press (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    // Leaves time for the menu to open, take its keys and close before ran() is read; the short
    // wait inside press() is not relied on for that.
    pump (300);
    EXPECT_TRUE (pick.ran());
    ticks (4);
    EXPECT_EQ (processor->getCurrentPresetPath(), "B.otqp");
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::tone), 0.7f);

    // Space on FILE opens the FILE menu; Escape leaves it without a choice.
    child ("fileButton_").grabKeyboardFocus();
    pump (20);
    InsideModalLoop dismiss ([] { pressKeysInMenu (0, false); });
    press (*editor, juce::KeyPress (juce::KeyPress::spaceKey));
    pump (300);
    EXPECT_TRUE (dismiss.ran());
    // Escape must not act as a choice. Save Preset As would have opened this browser.
    EXPECT_FALSE (child ("savePresetBrowser_").isVisible());
}

TEST_F (EditorTest, EscapeClosesEveryDialog)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    waitForTheWindowsFocus (*editor);

    editor->handleFileMenuResult (Editor::userManualItem);
    ASSERT_TRUE (child ("alert_").isVisible());
    press (*editor, escape);
    EXPECT_FALSE (child ("alert_").isVisible());

    editor->handleFileMenuResult (Editor::savePresetAsItem);
    ASSERT_TRUE (child ("savePresetBrowser_").isVisible());
    press (*editor, escape);
    EXPECT_FALSE (child ("savePresetBrowser_").isVisible());

    // The overwrite question needs a current preset that exists as a file; with a missing one the
    // save browser would open instead.
    writePreset ("Kept.otqp", {});
    processor->setCurrentPresetPath ("Kept.otqp");
    const auto kept = folder.getChildFile ("Kept.otqp").loadFileAsString();
    editor->handleFileMenuResult (Editor::savePresetItem);
    ASSERT_TRUE (child ("overwritePresetComponent_").isVisible());
    // Changed while the question is open, so that a write by mistake would put 0.9 into the file
    // and make the comparison fail.
    processor->setParameter (ParameterTable::tone, 0.9f);
    press (*editor, escape);
    EXPECT_FALSE (child ("overwritePresetComponent_").isVisible());
    EXPECT_EQ (folder.getChildFile ("Kept.otqp").loadFileAsString(), kept) << "Escape is CANCEL: nothing written";

    // The controls answer again.
    mouse.click (child ("stereoOnButton_"));
    // A modal dialog left behind would swallow this click, so the switch reaching 1 shows that all
    // three were really closed.
    EXPECT_EQ (processor->getParameter (ParameterTable::stereoOn), 1.0f);
}

/** Title, role and value of every control a screen reader reaches, in order. */
juce::StringArray accessibleControls (juce::Component& editor)
{
    juce::StringArray listed;
    auto* root = editor.getAccessibilityHandler();

    // Without a handler the list stays empty, and the caller's comparison fails with a readable
    // message instead of a crash.
    if (root == nullptr)
        return listed;

    for (auto* handler : root->getChildren())
    {
        const auto role = handler->getRole();
        // A role outside the four comes out as "other", so an unexpected one shows in the compared
        // text.
        const auto roleName = role == juce::AccessibilityRole::button ? "button"
            : role == juce::AccessibilityRole::slider                 ? "slider"
            : role == juce::AccessibilityRole::comboBox               ? "menu"
            : role == juce::AccessibilityRole::dialogWindow           ? "dialog"
                                                                      : "other";
        const auto* value = handler->getValueInterface();
        // A control without a value interface gets "-", which keeps it apart from one whose value
        // happens to be empty text.
        listed.add (handler->getTitle() + " | " + roleName + " | " + (value != nullptr ? value->getCurrentValueAsString() : "-"));
    }

    return listed;
}

TEST_F (EditorTest, ScreenReadersHearEveryControlWithItsTitleAndValue)
{
    // Values away from the defaults show that the text follows the parameter: 0.25 reads as 2.50
    // on the knob's scale of 0 to 10, and 0.75 is the fourth of the five models, Spring.
    processor->setParameter (ParameterTable::reverb, 0.25f);
    processor->setParameter (ParameterTable::reverbType, 0.75f);
    ticks (2);

    const juce::StringArray expected {
        "File | button | -",
        "Preset | menu | " + presetLabel(),
        "Previous Preset | button | -",
        "Next Preset | button | -",
        "Channel B | button | Off",
        "Copy A to B | button | -",
        "On/Bypass | button | On",
        "Stereo | button | Off",
        "Reverb | slider | 2.50",
        "Tone | slider | 5.00",
        "Wet Level | slider | 5.00",
        "Dry Level | slider | 5.00",
        "Reverb Type | slider | Spring",
        "About Dalvune TQ5190 | button | -",
    };

    // The accessibility tree lists them in z-order; compare as sets.
    auto listed = accessibleControls (*editor);
    // Sorting removes the order but keeps repeats, so a control listed twice still fails. Joined
    // into one text, a mismatch prints both lists in full.
    auto sorted = expected;
    listed.sort (false);
    sorted.sort (false);
    EXPECT_EQ (listed.joinIntoString ("\n"), sorted.joinIntoString ("\n"));

    // A change from the host is heard, and the copy button says which way it copies.
    mouse.click (child ("abButton_"));
    // Set after the switch to B, since a change made before it would belong to channel A and would
    // not be heard here.
    processor->setParameter (ParameterTable::stereoOn, 1.0f);
    ticks (2);
    listed = accessibleControls (*editor);
    EXPECT_TRUE (listed.contains ("Copy B to A | button | -")) << listed.joinIntoString ("\n");
    EXPECT_TRUE (listed.contains ("Channel B | button | On")) << listed.joinIntoString ("\n");
    EXPECT_TRUE (listed.contains ("Stereo | button | On")) << listed.joinIntoString ("\n");

    // A dialog is a dialog, and carries its message.
    editor->handleFileMenuResult (Editor::userManualItem);
    auto* alert = child ("alert_").getAccessibilityHandler();
    // Stops the test here, because the handler is dereferenced in the next lines.
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getRole(), juce::AccessibilityRole::dialogWindow);
    EXPECT_TRUE (alert->getDescription().startsWith ("User manual on: ")) << alert->getDescription();
}

TEST_F (EditorTest, RestoreFactoryPresetsInTheFileMenuSaysHowManyItWroteBack)
{
    const auto menu = editor->createFileMenu (1.0f);
    juce::StringArray items;

    // Without the second argument the iterator stays on the top level, so the sizes appear as the
    // single entry Editor Size. Separators are skipped because they have no text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text);

    EXPECT_EQ (items.joinIntoString ("|"), "Save Preset|Save Preset As...|Go to Preset Folder...|User Manual|Ostrel Website|"
                                           "Editor Size|Restore Factory Presets");

    const auto deleted = PresetLibrary::resolve ("Factory\\Halls\\Big Hall.otqp");
    // Removes one known preset so that there is something to write back. Its return is checked
    // below; of the message just the beginning is, so the number of restored files is left open.
    deleted.deleteFile();
    editor->handleFileMenuResult (Editor::restoreFactoryPresetsItem);

    auto& alert = child<OstrelAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_TRUE (alert.getMessage().startsWith ("Restored ")) << alert.getMessage();
    EXPECT_TRUE (deleted.existsAsFile());
}

//==============================================================================
class EditorOnAFreshLibrary : public EditorFixture
{
protected:
    // The flag has to be set before openEditor(), since the editor finds the library as it is when
    // it opens.
    void SetUp() override
    {
        keepFactoryBank = true;
        openEditor();
    }
};

TEST_F (EditorOnAFreshLibrary, OffersTheFactoryBankAndStepsIntoIt)
{
    EXPECT_TRUE (folder.getChildFile (FactoryPresets::folderName).isDirectory());

    auto& menu = child<OstrelPresetMenu> ("presetMenu_");
    menu.rebuildMenu();
    // Ids are given out from 1, so the next free one less one is the number of presets in the
    // menu. It equals the number of factory entries only if the library holds nothing else.
    EXPECT_EQ (menu.getNextItemId() - 1, (int) FactoryPresets::entries().size());

    // No preset has been chosen yet, so the step has no current place to start from and must still
    // land on a factory preset.
    mouse.click (child ("presetIncButton_"));
    ticks (4);
    const auto path = processor->getCurrentPresetPath();
    EXPECT_TRUE (path.startsWith ("Factory\\")) << path;
    EXPECT_EQ (presetLabel(), PresetLibrary::nameOf (path));

    auto document = PresetLibrary::readDocument (PresetLibrary::resolve (path));
    ASSERT_NE (document, nullptr);
    // Compares the values in play with the file itself rather than with numbers written here, so
    // the factory presets can change without touching this test. The document is handed over and
    // must not be used afterwards.
    EXPECT_FALSE (processor->differsFromPresetXml (std::move (document))) << "the preset's values are the ones in play";

    // The picture of the editor for the README (scripts/update-docs.sh): a factory preset loaded.
    const juce::String vocalPlate = "Factory\\Plates\\Vocal Plate.otqp";
    processor->setCurrentPresetPath (vocalPlate);
    // Loads through the menu's own function without a click. Since that goes past the usual path,
    // the test raises both flags itself so that the label and the knobs are up to date before the
    // picture is taken.
    EXPECT_EQ (menu.loadPreset (processor.get(), vocalPlate), (int) PatchLoadResult::loaded);
    processor->presetChanged = true;
    processor->parametersChanged = true;
    ticks (4);
    EXPECT_EQ (presetLabel(), "Vocal Plate");
    EXPECT_TRUE (writePng (snapshot (*editor, 2.0f), screenshotFolder().getChildFile ("factory_preset@2x.png")));
}
} // namespace
