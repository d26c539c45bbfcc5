/*
 * Runs the preset menu against real files. Before each test the fixture empties the preset folder
 * and has the processor write four presets, then points a menu at that folder and counts its
 * notifications. The tests drive the menu through its own methods, with no window, and compare its
 * text, index, relative path and popup entries with the files on disk. Ids start at 1 and follow
 * the order of the tree, while getItemName and getItemPath take an index from 0, so item id 1 is
 * index 0.
 */
#include "GuiTestSupport.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "ParameterTable.h"
#include "PresetLibrary.h"
#include "gui/OstrelPresetMenu.h"

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

struct ListenerCount : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++calls; }
    int calls = 0;
};

/** The root menu's entries, submenus as "Name/" followed by their items. */
juce::StringArray entriesOf (const juce::PopupMenu& menu)
{
    // The iterator stays on one level by default, so submenus are walked by calling this function
    // again. Each level adds two spaces in front, which is how a test tells "  C.otqp" inside S
    // from a file beside S.
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            entries.add (item.text + "/");

            for (auto& inner : entriesOf (*item.subMenu))
                entries.add ("  " + inner);
        }
        else
        {
            entries.add (item.text + (item.isTicked ? " (ticked)" : ""));
        }
    }

    return entries;
}

/** The preset folder of the test home with A, B and a subfolder S holding C and D. */
class PresetMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        // A run that was cut short leaves its files behind, and these would shift the ids the
        // tests count on.
        folder.deleteRecursively();

        for (auto [path, reverb] : { std::pair { "A.otqp", 0.1f }, std::pair { "B.otqp", 0.2f },
                                     std::pair { "S/C.otqp", 0.3f }, std::pair { "S/D.otqp", 0.4f } })
            writePreset (path, reverb);

        menu.setRootFolder (folder.getFullPathName());
        menu.setWildcard ("*.otqp");
        menu.addListener (&listener);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The reverb value is the mark by which a test recognises a loaded file: S/C holds 0.3, for
    // example. The processor keeps the last value written, so tests start with it at 0.4. A failed
    // assertion leaves only this helper: after SetUp googletest skips the test body, but a test
    // that calls it directly carries on.
    void writePreset (const juce::String& path, float reverb)
    {
        processor->setParameter (ParameterTable::reverb, reverb);
        ASSERT_TRUE (processor->savePreset (folder.getChildFile (path)).wasOk());
    }

    juce::File folder = PresetLibrary::getPresetFolder();
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    OstrelPresetMenu menu { "presetMenu_" };
    ListenerCount listener;
};

TEST_F (PresetMenu, SubfoldersComeFirstAndIdsRunDepthFirst)
{
    // False comes back here with four presets found, and also for a missing folder further down,
    // so the result does not say whether there is anything to pick.
    EXPECT_FALSE (menu.rebuildMenu());
    ASSERT_NE (menu.getRootMenu(), nullptr);

    EXPECT_EQ (entriesOf (*menu.getRootMenu()), juce::StringArray ({ "S/", "  C.otqp", "  D.otqp", "A.otqp", "B.otqp" }));
    // C, D, A and B take ids 1 to 4, so 5 is the next free one.
    EXPECT_EQ (menu.getNextItemId(), 5);

    const char* names[] = { "C", "D", "A", "B" };

    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ (menu.getItemName (id - 1), names[id - 1]);

    EXPECT_EQ (menu.getItemPath (0), folder.getChildFile ("S/C.otqp").getFullPathName());
    EXPECT_EQ (menu.getItemPath (4), "") << "out of range";
}

// The index goes 0, 1, 4, 1: none, C, back round to B, then on round to C.
TEST_F (PresetMenu, SteppingWrapsAroundBothWays)
{
    menu.rebuildMenu();

    menu.selectNext();
    EXPECT_EQ (menu.getCurrentIndex(), 1) << "with no current item, next gives the first";
    EXPECT_EQ (menu.getText(), "C");

    menu.selectPrevious();
    EXPECT_EQ (menu.getCurrentIndex(), 4) << "from C back round to B";
    EXPECT_EQ (menu.getText(), "B");
    EXPECT_EQ (menu.getCurrentPath(), "B.otqp");

    menu.selectNext();
    // The current path is relative to the root folder and written with backslashes, whereas
    // getItemPath gives the full path of the file.
    EXPECT_EQ (menu.getCurrentPath(), "S\\C.otqp") << "from B on round to C";

    // 0 and -1 lie below the first id and 5 is one past the last.
    for (int id : { 0, 5, -1 })
    {
        menu.selectIndex (id);
        EXPECT_EQ (menu.getCurrentIndex(), 1) << id << " is ignored";
    }

    EXPECT_EQ (listener.calls, 0) << "stepping never notifies";
}

TEST_F (PresetMenu, PickingAnItemStoresItsRelativePathAndNotifiesOnlyWhenWorthIt)
{
    menu.rebuildMenu();
    menu.itemChosen (1);
    EXPECT_EQ (menu.getCurrentPath(), "S\\C.otqp");
    EXPECT_EQ (menu.getText(), "C");
    EXPECT_EQ (listener.calls, 1);

    menu.itemChosen (1);
    EXPECT_EQ (listener.calls, 1) << "the same preset, unmarked: nothing to reload";

    // The mark makes picking the same entry count as a change, which gives a way back to the
    // stored settings.
    menu.markModified();
    menu.itemChosen (1);
    EXPECT_EQ (listener.calls, 2) << "the same preset while marked: reloaded";
    EXPECT_EQ (menu.getText(), "C");
    EXPECT_FALSE (menu.isModified());

    // Id 3 is A, because both files in S are numbered before it.
    menu.itemChosen (3);
    EXPECT_EQ (listener.calls, 3);
    EXPECT_EQ (menu.getCurrentPath(), "A.otqp");
}

TEST_F (PresetMenu, TheCurrentItemIsTickedAndAMissingOneIsMarked)
{
    // No rebuildMenu comes first: on a fresh menu this call has to find D by itself and leave a
    // root menu to inspect.
    menu.setCurrentItem ("S/D.otqp");
    EXPECT_EQ (menu.getCurrentPath(), "S\\D.otqp") << "typed slashes are stored as backslashes";
    EXPECT_EQ (menu.getText(), "D");
    EXPECT_EQ (menu.getCurrentIndex(), 2);
    EXPECT_FALSE (menu.isModified());
    EXPECT_TRUE (entriesOf (*menu.getRootMenu()).contains ("  D.otqp (ticked)"));

    // No such file exists, yet the name is shown, with the star. From here the index still means D
    // while the text says Init, so the two need not agree.
    menu.setCurrentItem ("Init.otqp");
    EXPECT_EQ (menu.getText(), "Init*");
    EXPECT_TRUE (menu.isModified());
    EXPECT_EQ (menu.getCurrentIndex(), 2) << "the index stays when the path is not found";

    menu.markModified();
    menu.markModified();
    EXPECT_EQ (menu.getText(), "Init*") << "the mark is never doubled";
    EXPECT_EQ (listener.calls, 0);
}

TEST_F (PresetMenu, SavingIntoAMissingSubfolderCreatesItAndTicksTheFile)
{
    // Starting from a marked menu shows that a successful save also clears the mark.
    menu.markModified();
    menu.savePreset (processor.get(), "X\\New.otqp");

    EXPECT_TRUE (folder.getChildFile ("X/New.otqp").existsAsFile());
    EXPECT_EQ (menu.getCurrentPath(), "X\\New.otqp");
    EXPECT_EQ (menu.getText(), "New");
    EXPECT_FALSE (menu.isModified());
    EXPECT_TRUE (entriesOf (*menu.getRootMenu()).contains ("  New.otqp (ticked)"));

    // A full path inside the folder names the same file.
    menu.savePreset (processor.get(), folder.getChildFile ("X/New.otqp").getFullPathName());
    EXPECT_EQ (menu.getCurrentPath(), "X\\New.otqp");
}

TEST_F (PresetMenu, SavingIsRefusedOutsideTheFolderAndTheNameStaysMarked)
{
    // The path climbs one level, so a save that followed it would land beside the preset folder,
    // where TearDown does not clean up.
    const auto outside = folder.getParentDirectory().getChildFile ("Outside.otqp");
    menu.savePreset (processor.get(), "..\\Outside.otqp");
    EXPECT_FALSE (outside.exists());
    EXPECT_TRUE (menu.getText().endsWith ("*"));

    menu.savePreset (nullptr, "Y.otqp");
    EXPECT_FALSE (folder.getChildFile ("Y.otqp").exists());
}

TEST_F (PresetMenu, LoadingAppliesTheFileAndTheModifiedCheckComparesWithIt)
{
    EXPECT_EQ (menu.loadPreset (processor.get(), "S\\C.otqp"), (int) PatchLoadResult::loaded);
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::reverb), 0.3f);

    // Loading is separate from choosing: the current item has to be set as well, so that the check
    // has a file to compare the processor with.
    menu.setCurrentItem ("S\\C.otqp");
    menu.checkModified (processor.get());
    EXPECT_EQ (menu.getText(), "C");

    // The file holds 0.3, so 0.9 is a difference the check must notice.
    processor->setParameter (ParameterTable::reverb, 0.9f);
    menu.checkModified (processor.get());
    EXPECT_EQ (menu.getText(), "C*");

    EXPECT_EQ (menu.loadPreset (processor.get(), "Missing.otqp"), (int) PatchLoadResult::notPatch);
    EXPECT_EQ (menu.loadPreset (processor.get(), ""), (int) PatchLoadResult::notPatch);
    EXPECT_EQ (menu.loadPreset (processor.get(), "S"), (int) PatchLoadResult::notPatch) << "a folder";
    EXPECT_EQ (menu.loadPreset (nullptr, "A.otqp"), (int) PatchLoadResult::notPatch);

    // The text breaks off inside a tag, so it cannot be parsed as XML. Reverb was moved to 0.9
    // above, which shows whether a failed load touches the processor.
    folder.getChildFile ("Broken.otqp").replaceWithText ("<ostrelPatch version=\"1.0\"><unclosed");
    EXPECT_EQ (menu.loadPreset (processor.get(), "Broken.otqp"), (int) PatchLoadResult::notPatch);
    EXPECT_FLOAT_EQ (processor->getParameter (ParameterTable::reverb), 0.9f) << "nothing applied";

    menu.setCurrentItem ("Broken.otqp");
    menu.checkModified (processor.get());
    EXPECT_EQ (menu.getText(), "Broken") << "an unreadable file changes nothing";
}

TEST_F (PresetMenu, NamesAreListedAlphabeticallyWhateverTheirCase)
{
    // The files are written out of order, so creation order cannot pass for sorting. A plain
    // comparison by character code would put "Ab" before "aa", since capitals come first.
    for (auto name : { "b.otqp", "Ab.otqp", "c.otqp", "aa.otqp" })
        writePreset (juce::String ("Order/") + name, 0.5f);

    menu.rebuildMenu();
    const auto entries = entriesOf (*menu.getRootMenu());
    // A submenu's items follow its own line in the flat list, so the four names are found relative
    // to it.
    const auto at = entries.indexOf ("Order/");
    ASSERT_GE (at, 0);
    EXPECT_EQ (entries[at + 1], "  aa.otqp");
    EXPECT_EQ (entries[at + 2], "  Ab.otqp");
    EXPECT_EQ (entries[at + 3], "  b.otqp");
    EXPECT_EQ (entries[at + 4], "  c.otqp");
}

TEST_F (PresetMenu, AnEmptyOrMissingFolderOffersNothing)
{
    folder.deleteRecursively();
    EXPECT_FALSE (menu.rebuildMenu());
    // The next id is still 1, so no item was numbered.
    EXPECT_EQ (menu.getNextItemId(), 1);

    menu.selectNext();
    menu.selectPrevious();
    EXPECT_EQ (menu.getCurrentIndex(), 0);

    // Only the last part of the path is shown, without folder or extension.
    menu.setCurrentItem ("Halls\\Big.otqp");
    EXPECT_EQ (menu.getText(), "Big*");

    menu.setRootFolder ("");
    EXPECT_FALSE (menu.rebuildMenu());
}

TEST_F (PresetMenu, FolderLinksThatLoopBackAreNotFollowed)
{
    // The file it is called on is the target and the argument is the link: Loop leads back to the
    // preset folder, Self to S. Following either would list the same presets again. TearDown can
    // still delete the tree, as deleteRecursively does not follow links by default.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("S/Loop"), true));
    ASSERT_TRUE (folder.getChildFile ("S").createSymbolicLink (folder.getChildFile ("S/Self"), true));

    menu.rebuildMenu();
    EXPECT_EQ (menu.getNextItemId(), 5) << "the four presets, each once";
}
} // namespace
