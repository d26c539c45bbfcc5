/*
 * Drives the alert, the save browser and the new folder prompt with simulated clicks and keys, and
 * checks what they show, which of them is modal and what they write to disk. The fixtures build up
 * in layers: a panel with a button beneath, then a dialog on top of it in a test window. Dialogs
 * nest, and each one that closes has to hand the modal state back to the one below. Button states
 * follow timers, so the tests run the message loop between typing a name and checking or clicking
 * a button that depends on it.
 */
#include "GuiTestSupport.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "ParameterTable.h"
#include "PresetLibrary.h"
#include "gui/OstrelAlertComponent.h"
#include "gui/OstrelArtwork.h"
#include "gui/OstrelNewFolderComponent.h"
#include "gui/OstrelPresetBrowser.h"
#include "gui/OstrelPresetMenu.h"

namespace
{
using namespace guitest;
using Processor = DalvuneTQ5190AudioProcessor;

/** An editor-sized panel in a window, with a button underneath the dialogs. */
class DialogFixture : public testing::Test
{
protected:
    DialogFixture()
    {
        panel.setSize (325, 454);
        underneath.setBounds (0, 0, 325, 454);
        underneath.onClick = [this] { ++clicksUnderneath; };
        // The button joins the panel first and the derived fixtures add their dialogs later, which
        // places the dialogs above it.
        panel.addAndMakeVisible (underneath);
    }

    juce::Component panel;
    juce::TextButton underneath { "underneath" };
    int clicksUnderneath = 0;
    Mouse mouse;
};

//==============================================================================
class Alert : public DialogFixture
{
protected:
    // The members are built before this body runs, so the window already holds the panel when the
    // alert joins it. The button references need no more than the alert itself, which is declared
    // ahead of them.
    Alert() { panel.addChildComponent (alert); }

    OstrelAlertComponent alert { "alert_" };
    TestWindow window { panel };
    juce::Button& ok = *find<juce::Button> (alert, "OK");
    juce::Button& cancel = *find<juce::Button> (alert, "CANCEL");
};

TEST_F (Alert, OneButtonCentresOkAndTwoButtonsSitSideBySide)
{
    alert.setMessage ("Hello");
    // The first argument is the number of buttons and the second the icon kind.
    alert.show (1, 4);
    EXPECT_TRUE (alert.isVisible());
    EXPECT_TRUE (alert.isCurrentlyModal());
    // A button 132 wide at x = 97 has its centre at 163, the middle of the 325 wide panel to
    // within a pixel.
    EXPECT_EQ (ok.getBounds(), juce::Rectangle<int> (97, 307, 132, 51));
    EXPECT_FALSE (cancel.isVisible());
    EXPECT_EQ (alert.getIconKind(), 4);

    mouse.click (ok);
    EXPECT_FALSE (alert.isVisible());
    EXPECT_FALSE (alert.isCurrentlyModal());

    alert.show (2, 1);
    EXPECT_EQ (ok.getBounds(), juce::Rectangle<int> (16, 307, 132, 51));
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (179, 307, 132, 51));
    EXPECT_TRUE (cancel.isVisible());
    mouse.click (cancel);
    EXPECT_FALSE (alert.isVisible());
}

TEST_F (Alert, OtherButtonCountsShowNothing)
{
    for (int count : { 0, 3, -1 })
    {
        alert.show (count, 3);
        EXPECT_FALSE (alert.isVisible()) << count;
        EXPECT_FALSE (alert.isCurrentlyModal()) << count;
        // The alert has not been shown before, so 1 is its initial icon kind. Asking for 3 would
        // reveal a call that stores the icon before it rejects the count.
        EXPECT_EQ (alert.getIconKind(), 1) << "nothing changes";
    }
}

TEST_F (Alert, WhileShownNothingUnderneathTakesAClick)
{
    alert.show (1, 1);
    mouse.click (panel, { 160.0f, 30.0f }); // on the alert's panel, over the button beneath
    mouse.click (underneath, { 5.0f, 5.0f });
    EXPECT_EQ (clicksUnderneath, 0);

    alert.hide();
    // The same click counts once the alert is gone, which shows that the zero above came from the
    // alert and not from a click that misses the button.
    mouse.click (underneath, { 5.0f, 5.0f });
    EXPECT_EQ (clicksUnderneath, 1);
}

TEST_F (Alert, TheIconOverlayIsDrawnTwelvePixelsLowerThanThePanel)
{
    alert.show (1, 1);

    // The expected picture is put together from the same artwork, so a changed image does not
    // break the test while a moved one does.
    juce::Image expected (juce::Image::ARGB, 325, 454, true);
    {
        juce::Graphics g (expected);
        g.drawImageAt (OstrelArtwork::get (OstrelArtwork::Id::dialogPanel), 0, 0);
        g.drawImageAt (OstrelArtwork::get (OstrelArtwork::Id::iconWarning), 0, 12);
    }

    const auto drawn = snapshot (alert);
    // Counting the differing pixels gives one failure with a total, instead of up to 97500
    // separate messages.
    int differing = 0;

    for (int y = 0; y < 300; ++y) // above the buttons; the empty message draws nothing
        for (int x = 0; x < 325; ++x)
            differing += argb (drawn, x, y) != argb (expected, x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST_F (Alert, ANestedAlertBorrowsTheParentsModalStateAndGivesItBack)
{
    OstrelAlertComponent inner ("inner");
    inner.setBounds (0, 0, 325, 454);
    // This has to be set before the inner alert is shown, as showing it is what takes the modal
    // state from the parent.
    inner.setRestoresParentModal (true);
    alert.addChildComponent (inner);

    alert.show (2, 1);
    inner.show (1, 1);
    EXPECT_TRUE (inner.isCurrentlyModal());
    // With false, the call asks whether the alert is modal at all and not just whether it is the
    // foremost one. The parent must really have left the modal state, not merely be covered.
    EXPECT_FALSE (alert.isCurrentlyModal (false));
    EXPECT_TRUE (alert.isVisible()) << "the parent stays on screen, inert";

    mouse.click (*find<juce::Button> (inner, "OK"));
    EXPECT_FALSE (inner.isVisible());
    EXPECT_TRUE (alert.isCurrentlyModal());
}

//==============================================================================
/** An empty preset folder, made before anything that looks at it. */
struct FreshPresetFolder
{
    FreshPresetFolder()
    {
        // Leftovers of an earlier run go first, and the folder is then made again empty. The
        // folder member has its value by now, because member initialisers run before the
        // constructor body.
        folder.deleteRecursively();
        PresetLibrary::ensurePresetFolderExists();
    }

    // As a base class of SaveBrowser this is destroyed after the members of that fixture, so the
    // folder outlives the processor, the menu and the browser that use it.
    ~FreshPresetFolder() { folder.deleteRecursively(); }

    juce::File folder = PresetLibrary::getPresetFolder();
};

/** The save browser over an editor-sized panel, with the preset folder of the test home. */
class SaveBrowser : public DialogFixture,
                    protected FreshPresetFolder
{
protected:
    SaveBrowser()
    {
        menu.setRootFolder (folder.getFullPathName());
        menu.setWildcard ("*.otqp");
        browser.setBounds (0, 0, 325, 454);
        panel.addChildComponent (browser);
    }

    /** Lets the 200 ms button timers run, with room for a loaded machine. */
    static void tick() { pump (450); }

    void type (const juce::String& name)
    {
        // Setting the name does not update the buttons by itself; a timer does, so the tick has to
        // follow before a test looks at them or clicks Save.
        browser.getBrowser()->setFileName (name);
        tick();
    }

    // The browser receives plain pointers to the processor and the menu, so both are declared
    // before it. Members are destroyed in reverse order, which removes the browser first.
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    OstrelPresetMenu menu { "presetMenu_" };
    OstrelPresetBrowser browser { "savePresetBrowser_", folder, "*.otqp", processor.get(), &menu };
    TestWindow window { panel };
    juce::Button& save = *find<juce::Button> (browser, "OK");
    juce::Button& cancel = *find<juce::Button> (browser, "CANCEL");
    juce::Button& newFolder = *find<juce::Button> (browser, "New Folder");
    OstrelAlertComponent& question = *find<OstrelAlertComponent> (browser, "overwriteComponent_");
    OstrelNewFolderComponent& prompt = *find<OstrelNewFolderComponent> (browser, "newFolderComponent_");
};

TEST_F (SaveBrowser, ButtonsSitWhereTheArtworkExpectsThem)
{
    EXPECT_EQ (browser.getBrowser()->getBounds(), juce::Rectangle<int> (12, 59, 300, 275));
    EXPECT_EQ (save.getBounds(), juce::Rectangle<int> (179, 336, 132, 51));
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (179, 386, 132, 51));
    EXPECT_EQ (newFolder.getBounds(), juce::Rectangle<int> (16, 336, 132, 51));
    // The results are sums of bits: 21 is 5 + 16, and 29 is 21 + 8. A mode outside 1 to 5, such as
    // 6, gives no flags.
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (1), 5);
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (2), 21);
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (3), 29);
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (4), 9);
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (5), 134);
    EXPECT_EQ (OstrelFileBrowser::flagsForMode (6), 0);
}

TEST_F (SaveBrowser, TypingANameAndSavingWritesThePresetAndClosesTheBrowser)
{
    processor->setParameter (ParameterTable::tone, 0.8f);
    browser.show();
    // The first tick lets the timer dim the Save button for the empty name.
    tick();
    EXPECT_TRUE (browser.isCurrentlyModal());
    EXPECT_FALSE (save.isEnabled()) << "nothing typed yet";
    EXPECT_NEAR (save.getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (newFolder.isEnabled());

    type ("My Hall");
    EXPECT_TRUE (save.isEnabled());
    EXPECT_NEAR (save.getAlpha(), 1.0f, 0.01f);

    mouse.click (save);
    EXPECT_TRUE (folder.getChildFile ("My Hall.otqp").existsAsFile());
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (browser.isCurrentlyModal (false));
    // The menu shows the bare name, while the processor keeps the path relative to the preset
    // folder, with its extension.
    EXPECT_EQ (menu.getText(), "My Hall");
    EXPECT_EQ (processor->getCurrentPresetPath(), "My Hall.otqp");
}

TEST_F (SaveBrowser, ANameTypedWithTheExtensionDoesNotGetItTwice)
{
    browser.show();
    tick();
    type ("Warm.otqp");
    mouse.click (save);

    EXPECT_TRUE (folder.getChildFile ("Warm.otqp").existsAsFile());
    // The browser has to notice the typed extension; adding its own regardless would give
    // Warm.otqp.otqp.
    EXPECT_FALSE (folder.getChildFile ("Warm.otqp.otqp").exists());
    EXPECT_EQ (processor->getCurrentPresetPath(), "Warm.otqp");
}

TEST_F (SaveBrowser, AnExistingNameAsksFirstAndCancelReturnsToTheBrowser)
{
    // The file is written with tone 0.1 and the processor then moves to 0.9, so overwriting is
    // sure to change its text. With equal values the final comparison could not tell a save from
    // no save.
    processor->setParameter (ParameterTable::tone, 0.1f);
    const auto existing = folder.getChildFile ("Factory/Big Hall.otqp");
    ASSERT_TRUE (processor->savePreset (existing).wasOk());
    const auto original = existing.loadFileAsString();
    processor->setParameter (ParameterTable::tone, 0.9f);

    browser.show();
    // The root moves before the name is typed, so that the name is resolved inside Factory.
    browser.getBrowser()->setRoot (existing.getParentDirectory());
    type ("Big Hall");
    mouse.click (save);

    EXPECT_TRUE (question.isVisible());
    EXPECT_TRUE (question.isCurrentlyModal());
    // The path in the question is relative to the preset folder and uses a backslash on every
    // platform, as the processor's preset path does.
    EXPECT_EQ (question.getMessage(), "Are you sure you want to overwrite this preset?\n\n\"Factory\\Big Hall.otqp\"");
    EXPECT_EQ (existing.loadFileAsString(), original) << "nothing is written before OK";

    mouse.click (*find<juce::Button> (question, "CANCEL"));
    EXPECT_FALSE (question.isVisible());
    EXPECT_TRUE (browser.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal()) << "the browser has its modal state back";
    EXPECT_EQ (existing.loadFileAsString(), original);

    // After Cancel the typed name is still in place, so a second click on Save asks again without
    // new input.
    mouse.click (save);
    mouse.click (*find<juce::Button> (question, "OK"));
    EXPECT_NE (existing.loadFileAsString(), original);
    EXPECT_FALSE (question.isVisible());
    EXPECT_FALSE (browser.isVisible()) << "OK closes both";
    EXPECT_EQ (processor->getCurrentPresetPath(), "Factory\\Big Hall.otqp");
}

TEST_F (SaveBrowser, NothingCanBeSavedOrCreatedOutsideThePresetFolder)
{
    browser.show();
    // The root is now one level above the preset folder, where neither presets nor new folders may
    // be made.
    browser.getBrowser()->setRoot (folder.getParentDirectory());
    type ("Escaped");
    EXPECT_FALSE (save.isEnabled());
    EXPECT_NEAR (save.getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (newFolder.isEnabled());
    EXPECT_NEAR (newFolder.getAlpha(), 0.5f, 0.01f);

    // Calling the handler directly goes round the disabled button, so this shows that the handler
    // checks the location itself.
    browser.okClicked(); // a forced OK, as a double-click gives
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("Escaped.otqp").exists());
    EXPECT_TRUE (browser.isVisible());

    // A name that climbs out of the folder is refused as well.
    browser.getBrowser()->setRoot (folder);
    type ("../Climbed");
    EXPECT_FALSE (save.isEnabled());
    browser.okClicked();
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("Climbed.otqp").exists());

    // So is a folder that only starts with the preset folder's name.
    const auto lookalike = juce::File (folder.getFullPathName() + "Evil");
    lookalike.createDirectory();
    browser.getBrowser()->setRoot (lookalike);
    type ("Lookalike");
    EXPECT_FALSE (save.isEnabled());
    browser.okClicked();
    EXPECT_FALSE (lookalike.getChildFile ("Lookalike.otqp").exists());
    // The folder lies beside the preset folder and not in it, so the fixture's cleanup would leave
    // it behind.
    lookalike.deleteRecursively();
}

TEST_F (SaveBrowser, TheNewFolderPromptCreatesAFolderAndHandsTheModalStateBack)
{
    browser.show();
    tick();
    mouse.click (newFolder);
    tick();

    auto& text = *find<juce::TextEditor> (prompt, "textEditor_");
    auto& ok = *find<juce::Button> (prompt, "OK");
    EXPECT_TRUE (prompt.isVisible());
    EXPECT_TRUE (prompt.isCurrentlyModal());
    EXPECT_TRUE (text.isEmpty());
    EXPECT_FALSE (ok.isEnabled());
    EXPECT_NEAR (ok.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (find<juce::Label> (prompt, "titleText_")->getText(), "Please enter the name of the new folder:");

    // A single letter is enough to enable OK. Passing true makes the editor announce the change as
    // typing would.
    text.setText ("H", true);
    tick();
    EXPECT_TRUE (ok.isEnabled());

    text.setText ("Halls", true);
    // Return in the text field does the work of the OK button.
    text.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump (100);

    EXPECT_TRUE (folder.getChildFile ("Halls").isDirectory());
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal());

    // The browser reads directories in the background, so the new folder needs some time to reach
    // the list.
    pump (300);
    auto* list = findFirst<juce::FileListComponent> (*browser.getBrowser());
    ASSERT_NE (list, nullptr);
    bool listed = false;

    for (int row = 0; row < static_cast<juce::ListBox*> (list)->getModel()->getNumRows(); ++row)
    {
        // Each row is selected in turn because the list reports the files of selected rows. The
        // earlier result is kept in the OR, so later rows cannot undo a match.
        list->selectRow (row);
        listed = listed || list->getSelectedFile (0).getFileName() == "Halls";
    }

    EXPECT_TRUE (listed) << "the browser lists the new folder";
}

TEST_F (SaveBrowser, AnExistingFolderNameIsReportedAndOkReturnsToThePrompt)
{
    // The folder exists before the browser opens, so the prompt meets it as a name already taken.
    folder.getChildFile ("Halls").createDirectory();
    browser.show();
    mouse.click (newFolder);
    auto& text = *find<juce::TextEditor> (prompt, "textEditor_");
    auto& message = *find<OstrelAlertComponent> (prompt, "alertComponent_");

    text.setText ("Halls", true);
    tick();
    mouse.click (*find<juce::Button> (prompt, "OK"));
    EXPECT_TRUE (message.isVisible());
    EXPECT_EQ (message.getMessage(), "The folder name already exist! Try different name.");
    EXPECT_EQ (message.getIconKind(), 1);

    mouse.click (*find<juce::Button> (message, "OK"));
    EXPECT_FALSE (message.isVisible());
    EXPECT_TRUE (prompt.isVisible());
    // The modal state goes back one level, to the prompt that opened the message, and not to the
    // browser underneath.
    EXPECT_TRUE (prompt.isCurrentlyModal());

    // Illegal characters only: nothing happens, the prompt stays.
    text.setText ("///", true);
    tick();
    mouse.click (*find<juce::Button> (prompt, "OK"));
    EXPECT_FALSE (message.isVisible());
    EXPECT_TRUE (prompt.isVisible());

    // Escape closes the prompt without creating anything, and this time the browser is the one
    // that becomes modal again.
    text.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump (100);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal());
}
} // namespace
