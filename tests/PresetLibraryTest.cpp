/*
 * Runs preset saving, path mapping, loading and the modified check against real files on disk,
 * with a fresh processor for each test. A save writes the active channel to a file, toPresetPath
 * turns that file into the stored path, and resolve turns a stored path back into a file for
 * loading and comparing. The preset folder is missing at the start of a test, so a test that
 * writes a file by hand first needs ensurePresetFolderExists or an earlier save. The table-driven
 * part puts every write target through both mayWrite and the menu's save, and expects the two to
 * agree.
 */
#include "PresetLibrary.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "HostEventLog.h"
#include "TestNames.h"
#include "gui/OstrelPresetMenu.h"

#include <gtest/gtest.h>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

/** Each test starts with an empty preset folder under the test program's own home. */
class PresetLibraryTest : public testing::Test
{
protected:
    // googletest builds a new fixture object for each test, so the processor starts at its
    // defaults and only the disk can carry state over. Clearing here as well as in TearDown covers
    // a run that stopped before its clean-up.
    void SetUp() override
    {
        folder = PresetLibrary::getPresetFolder();
        folder.deleteRecursively();
        outside.deleteRecursively();
        // Only this folder is made again. The preset folder stays absent, which the first test
        // checks before asking for it.
        outside.createDirectory();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        outside.deleteRecursively();
    }

    /** Saves the active channel into a file of a folder and makes it the current
        preset, as the editor's save does. */
    juce::Result saveAs (const juce::String& fileName, const juce::File& into)
    {
        const auto target = into.getChildFile (fileName);
        // The processor is called directly, not through the menu, and it writes wherever it is
        // told, even outside the preset folder.
        auto result = processor->savePreset (target);

        // The current path moves only after a successful write, so a failed save leaves it naming
        // the earlier preset.
        if (result.wasOk())
            processor->setCurrentPresetPath (PresetLibrary::toPresetPath (target));

        return result;
    }

    /** The preset menu's load: the file a stored preset path names, into the processor. */
    PatchLoadResult load (const juce::String& presetPath) { return processor->loadPreset (PresetLibrary::resolve (presetPath)); }

    /** The preset menu's modified check: the live settings against the current preset. */
    bool isModified() { return processor->differsFromPreset (PresetLibrary::resolve (processor->getCurrentPresetPath())); }

    juce::File folder;
    // Stands for any place outside the preset folder, so it must not lie beneath it.
    juce::File outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

TEST_F (PresetLibraryTest, FolderLivesUnderTheDocumentsFolder)
{
    // clang-format off
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                           .getChildFile ("Ostrel/Presets/DalvuneTQ5190"));
    // clang-format on
    EXPECT_FALSE (folder.exists()) << "nothing is created before a save";
    // getPresetFolder only names the folder; this call is what creates it.
    EXPECT_TRUE (PresetLibrary::ensurePresetFolderExists());
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetLibraryTest, SavingWarmWritesWarmOtqpAndTheProgramIsNamedAfterIt)
{
    ASSERT_TRUE (saveAs ("Warm.otqp", folder).wasOk());
    EXPECT_TRUE (folder.getChildFile ("Warm.otqp").existsAsFile());
    // A file directly in the preset folder is stored by its bare name, extension included, while
    // the program name drops the extension.
    EXPECT_EQ (processor->getCurrentPresetPath(), "Warm.otqp");
    EXPECT_EQ (processor->getProgramName (0), "Warm");

    ASSERT_TRUE (saveAs ("Warm.otqp", folder).wasOk()) << "saved again over itself";

    const auto text = folder.getChildFile ("Warm.otqp").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("<ostrelPatch version=\"1.0\">"));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counted again without the hidden-file filter, so a leftover with a hidden name would show up
    // as a second entry.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PresetLibraryTest, SubfolderPresetsAreStoredWithBackslashes)
{
    // Neither the preset folder nor Halls exists yet, so the save has to create both.
    ASSERT_TRUE (saveAs ("Big Room.otqp", folder.getChildFile ("Halls")).wasOk());
    EXPECT_EQ (processor->getCurrentPresetPath(), "Halls\\Big Room.otqp");
    // The backslash is the stored separator on every platform, so resolve has to translate it
    // before building a native file.
    EXPECT_EQ (PresetLibrary::resolve ("Halls\\Big Room.otqp"), folder.getChildFile ("Halls/Big Room.otqp"));
    EXPECT_EQ (load ("Halls\\Big Room.otqp"), PatchLoadResult::loaded);

    // Typed with forward slashes, stored with backslashes.
    processor->setCurrentPresetPath ("Halls/Big Room.otqp");
    EXPECT_EQ (processor->getCurrentPresetPath(), "Halls\\Big Room.otqp");

    // A preset outside the folder is stored by its absolute path.
    const auto elsewhere = outside.getChildFile ("Mine.otqp");
    // An absolute path keeps its native separators, slashes included; otherwise resolve could not
    // give the same file back.
    EXPECT_EQ (PresetLibrary::toPresetPath (elsewhere), elsewhere.getFullPathName());
    EXPECT_EQ (PresetLibrary::resolve (elsewhere.getFullPathName()), elsewhere);
}

TEST_F (PresetLibraryTest, WindowsPathsFromAnotherMachineKeepTheirNames)
{
    const juce::String windowsPath = "C:\\Users\\ana\\Documents\\Ostrel\\Presets\\DalvuneTQ5190\\Halls\\Big Room.otqp";
    // The part after the library's own folders, Halls\Big Room.otqp, is kept and placed under this
    // user's folder.
    EXPECT_EQ (PresetLibrary::resolve (windowsPath), folder.getChildFile ("Halls/Big Room.otqp"));
    EXPECT_EQ (PresetLibrary::nameOf (windowsPath), "Big Room");
    // No library folder occurs in this path, yet the name is still the text between the last
    // backslash and the extension, even where the system's separator is a slash.
    EXPECT_EQ (PresetLibrary::nameOf ("D:\\Sounds\\Verbs\\Plate One.otqp"), "Plate One");
    EXPECT_EQ (PresetLibrary::normalise (windowsPath), windowsPath);
}

TEST_F (PresetLibraryTest, AnotherUsersLibraryOnThisPlatformMapsHereUnlessTheFileIsThere)
{
    // A session saved by another user of the same platform names presets by their
    // native absolute paths: those name the same preset in this user's library.
    const auto otherHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dalvune-other-user");
    const auto otherLibrary = otherHome.getChildFile ("Documents").getChildFile ("Ostrel").getChildFile ("Presets").getChildFile ("DalvuneTQ5190");
    const auto theirs = otherLibrary.getChildFile ("Halls").getChildFile ("Big Room.otqp");
    // A file left here by an earlier run would make resolve return it, and the first check below
    // needs it absent.
    otherHome.deleteRecursively();

    EXPECT_EQ (PresetLibrary::resolve (theirs.getFullPathName()), folder.getChildFile ("Halls/Big Room.otqp"));

    // On a shared disk the file itself is there: it is the one meant.
    ASSERT_TRUE (theirs.create().wasOk());
    EXPECT_EQ (PresetLibrary::resolve (theirs.getFullPathName()), theirs);
    // This tree lies outside both fixture folders, so TearDown would not remove it.
    otherHome.deleteRecursively();

    // This user's own absolute paths stay as they are.
    EXPECT_EQ (PresetLibrary::resolve (folder.getChildFile ("Mine.otqp").getFullPathName()), folder.getChildFile ("Mine.otqp"));
}

TEST_F (PresetLibraryTest, LoadingIntoChannelBChangesOnlyChannelB)
{
    processor->setParameter (ParameterTable::tone, 0.9f);
    ASSERT_TRUE (saveAs ("Bright.otqp", folder).wasOk());

    // The live tone now differs from the saved 0.9, so channel A shows at the end whether the load
    // touched it.
    processor->setParameter (ParameterTable::tone, 0.1f);
    processor->setCurrentPresetPath ("A-side.otqp");
    // Index 1 is channel B. Each channel has its own current preset path, so the one set next
    // leaves A-side.otqp in place on channel A.
    processor->selectChannel (1);

    processor->setCurrentPresetPath ("Bright.otqp");
    EXPECT_EQ (load (processor->getCurrentPresetPath()), PatchLoadResult::loaded);
    // The exact comparison also requires 0.9f to survive being written as text and read back.
    EXPECT_EQ (processor->getParameter (ParameterTable::tone), 0.9f);

    processor->selectChannel (0);
    EXPECT_EQ (processor->getParameter (ParameterTable::tone), 0.1f);
    EXPECT_EQ (processor->getCurrentPresetPath(), "A-side.otqp");
}

TEST_F (PresetLibraryTest, LoadingAPresetIsOneGesturePerValue)
{
    processor->setParameter (ParameterTable::wetLevel, 0.9f);
    processor->setParameter (ParameterTable::reverbType, 0.75f);
    ASSERT_TRUE (saveAs ("Wet Spring.otqp", folder).wasOk());
    processor->setParameter (ParameterTable::wetLevel, 0.1f);

    // Attached after the set-up changes, so the log holds just the events of the load.
    HostEventLog host;
    processor->addListener (&host);
    EXPECT_EQ (load ("Wet Spring.otqp"), PatchLoadResult::loaded);
    // The host is a local and dies before the processor, which must not keep a pointer to it.
    processor->removeListener (&host);

    // The stored model index reads back as the model's own step.
    const auto events = host.take();
    // One gesture is a begin, a single value and an end.
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::wetLevel), "b 0.900 e");
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::reverbType), "b 0.750 e");
    // At three events a gesture, 21 events are seven gestures. An unchanged value gets one too:
    // reverbType was already at 0.75.
    EXPECT_EQ (events.size(), 21u);
    EXPECT_EQ (processor->getParameter (ParameterTable::reverbType), 0.75f);
}

TEST_F (PresetLibraryTest, ModifiedCheckFollowsTheKnobs)
{
    // With no file to compare against, the answer is false, not an error.
    EXPECT_FALSE (isModified()) << "Init.otqp does not exist";

    processor->setParameter (ParameterTable::reverb, 0.6f);
    ASSERT_TRUE (saveAs ("Check.otqp", folder).wasOk());
    EXPECT_FALSE (isModified());

    processor->setParameter (ParameterTable::reverb, 0.61f);
    EXPECT_TRUE (isModified());

    // The difference from the saved 0.6 is about 0.000004, which the comparison tolerates, while
    // the 0.01 above counts as a change.
    processor->setParameter (ParameterTable::reverb, 0.600004f);
    EXPECT_FALSE (isModified());

    folder.getChildFile ("Check.otqp").replaceWithText ("<broken");
    EXPECT_FALSE (isModified()) << "unreadable counts as not modified";
}

TEST_F (PresetLibraryTest, AnotherProductsPresetIsRefusedButThePathIsKept)
{
    PresetLibrary::ensurePresetFolderExists();
    // clang-format off
    folder.getChildFile ("Foreign.otqp").replaceWithText ("<ostrelPatch version=\"1.0\"><Properties deviceProductID=\"com.x.Y\" "
                                                         "deviceVersion=\"1\" presetVersion=\"1.0\"><Value property=\"tone\">0.1</Value>"
                                                         "</Properties></ostrelPatch>");
    // clang-format on
    processor->setCurrentPresetPath ("Foreign.otqp");
    EXPECT_EQ (load (processor->getCurrentPresetPath()), PatchLoadResult::otherProduct);
    // Tone is still at its default, not the file's 0.1, so the product is checked before any value
    // is applied.
    EXPECT_EQ (processor->getParameter (ParameterTable::tone), 0.5f);
    EXPECT_EQ (processor->getCurrentPresetPath(), "Foreign.otqp");
}

TEST_F (PresetLibraryTest, MissingEmptyAndFolderPathsAreNotPatches)
{
    PresetLibrary::ensurePresetFolderExists();
    folder.getChildFile ("Sub").createDirectory();

    // Sub really exists, but as a folder, so existing on disk is not enough. The last path climbs
    // out of the preset folder to a file that is not there.
    for (const char* path : { "", "Missing.otqp", "Sub", "..\\..\\nothing.otqp" })
        EXPECT_EQ (load (path), PatchLoadResult::notPatch) << path;

    EXPECT_EQ (processor->getParameter (ParameterTable::reverb), 0.5f);
}

TEST_F (PresetLibraryTest, LoadingFromAnywhereTheUserChoseIsAllowed)
{
    // Saved without saveAs, so the current preset path stays as it was.
    ASSERT_TRUE (processor->savePreset (outside.getChildFile ("Outside.otqp")).wasOk());
    processor->setParameter (ParameterTable::reverb, 0.1f);
    // Reading is not bound to the preset folder; the rule about staying inside applies to the
    // menu's writes. This route reads the document first and hands over the XML.
    EXPECT_EQ (processor->loadPresetXml (PresetLibrary::readDocument (outside.getChildFile ("Outside.otqp"))), PatchLoadResult::loaded);
    EXPECT_EQ (processor->getParameter (ParameterTable::reverb), 0.5f);
}

//==============================================================================
struct WriteCase
{
    // Used in failure messages and, with the expected outcome added, as the test's name, so it
    // must differ between rows.
    const char* what;
    // A function rather than a file, because the table is built before SetUp has set the folder
    // and before any link exists.
    std::function<juce::File (const juce::File& folder, const juce::File& outside)> target;
    // Expected both as mayWrite's answer and as whether a regular file stands at the target after
    // the save.
    bool allowed;
    // Marks a row that needs symbolic links, so it can be skipped where none can be made.
    bool throughLink = false;
};

class PresetWritePolicy : public PresetLibraryTest,
                          public testing::WithParamInterface<WriteCase>
{};

TEST_P (PresetWritePolicy, OnlyFilesReallyInsideTheFolderMayBeWritten)
{
    PresetLibrary::ensurePresetFolderExists();
    folder.getChildFile ("Halls").createDirectory();
    outside.getChildFile ("LinkTarget").createDirectory();

    // The target is passed as text so that a link can be relative; the final argument replaces a
    // link already there.
    const auto link = [] (const juce::File& at, const juce::String& target) {
        return juce::File::createSymbolicLink (at, target, true);
    };

    // Wine makes no symbolic links: there the cases that need one are skipped, and
    // left to the Linux build.
    if (link (folder.getChildFile ("Escape"), outside.getChildFile ("LinkTarget").getFullPathName()))
    {
        // victim.txt does not exist, so writing through this link would create it, which the check
        // at the end would notice.
        ASSERT_TRUE (link (folder.getChildFile ("Pointer.otqp"), outside.getChildFile ("victim.txt").getFullPathName()));
        ASSERT_TRUE (link (folder.getChildFile ("Inside"), folder.getChildFile ("Halls").getFullPathName()));
        // Read from Halls, two steps up lead to the parent of the preset folder, so
        // Halls/Up/x.otqp would land beside the folder, not in it.
        ASSERT_TRUE (link (folder.getChildFile ("Halls/Up"), "../.."));
        // A link to itself never reaches a real place, so nothing beneath it can be shown to be
        // inside.
        ASSERT_TRUE (link (folder.getChildFile ("Loop"), folder.getChildFile ("Loop").getFullPathName()));
    }
    else
    {
#if JUCE_WINDOWS
        if (GetParam().throughLink)
            GTEST_SKIP() << "this system makes no symbolic links";
#else
        // Elsewhere a missing link is a failure, so the link rows cannot drop out unnoticed.
        FAIL() << "no symbolic link could be made in " << folder.getFullPathName();
#endif
    }

    const auto target = GetParam().target (folder, outside);
    // The decision follows where the path really ends, not how it is spelled: Halls\..\ok.otqp
    // comes down to ok.otqp in the folder and is allowed, while Escape/x.otqp looks inside but
    // ends in LinkTarget and is refused.
    EXPECT_EQ (PresetLibrary::mayWrite (target), GetParam().allowed) << GetParam().what << ": " << target.getFullPathName();

    // The editor's one way of writing a preset: the preset menu's save.
    OstrelPresetMenu menu ("presetMenu_");
    menu.setRootFolder (folder.getFullPathName());
    menu.savePreset (processor.get(), target.getFullPathName());
    // The disk is asked, not the menu. For the rows whose target is a folder this is false, since
    // existsAsFile does not count folders.
    EXPECT_EQ (target.existsAsFile(), GetParam().allowed) << GetParam().what;

    // Nothing appears outside the folder, whatever was refused.
    EXPECT_FALSE (outside.getChildFile ("victim.txt").exists()) << GetParam().what;
    // This is where a write through the Escape link would land.
    EXPECT_FALSE (outside.getChildFile ("LinkTarget/x.otqp").exists()) << GetParam().what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PresetWritePolicy, testing::Values (
    WriteCase { "plain", [] (auto& f, auto&) { return f.getChildFile ("Warm.otqp"); }, true },
    WriteCase { "subfolder to be created", [] (auto& f, auto&) { return f.getChildFile ("New/Deeper/Warm.otqp"); }, true },
    WriteCase { "stored path with dot-dot", [] (auto&, auto&) { return PresetLibrary::resolve ("..\\..\\..\\escape.otqp"); }, false },
    WriteCase { "dot-dot staying inside", [] (auto&, auto&) { return PresetLibrary::resolve ("Halls\\..\\ok.otqp"); }, true },
    WriteCase { "absolute path outside", [] (auto&, auto& o) { return PresetLibrary::resolve (o.getChildFile ("x.otqp").getFullPathName()); }, false },
    WriteCase { "folder link leading outside", [] (auto& f, auto&) { return f.getChildFile ("Escape/x.otqp"); }, false, true },
    WriteCase { "file link leading outside", [] (auto& f, auto&) { return f.getChildFile ("Pointer.otqp"); }, false, true },
    WriteCase { "link staying inside", [] (auto& f, auto&) { return f.getChildFile ("Inside/x.otqp"); }, true, true },
    WriteCase { "relative link climbing out", [] (auto& f, auto&) { return f.getChildFile ("Halls/Up/x.otqp"); }, false, true },
    WriteCase { "link loop", [] (auto& f, auto&) { return f.getChildFile ("Loop/x.otqp"); }, false, true },
    WriteCase { "the folder itself", [] (auto& f, auto&) { return f; }, false },
    WriteCase { "thousands of folders deep", [] (auto&, auto&) { return PresetLibrary::resolve (juce::String::repeatedString ("a\\", 3000) + "x.otqp"); }, false },
    WriteCase { "an existing subfolder", [] (auto& f, auto&) { return f.getChildFile ("Halls"); }, false }),
    [] (const testing::TestParamInfo<WriteCase>& caseInfo)
    {
        return TestNames::testName (std::string (caseInfo.param.what)
                                    + (caseInfo.param.allowed ? " allowed" : " refused"));
    });
// clang-format on

TEST_F (PresetLibraryTest, FailedSaveKeepsTheExistingPreset)
{
    ASSERT_TRUE (saveAs ("Keep.otqp", folder).wasOk());
    const auto before = folder.getChildFile ("Keep.otqp").loadFileAsString();

    // A file standing where the save needs a folder makes the write fail.
    folder.getChildFile ("Blocked").replaceWithText ("a file, not a folder");
    // Changed so that a write reaching Keep.otqp by mistake would alter its text.
    processor->setParameter (ParameterTable::reverb, 0.2f);
    EXPECT_TRUE (processor->savePreset (folder.getChildFile ("Blocked/Keep.otqp")).failed());

    EXPECT_EQ (folder.getChildFile ("Keep.otqp").loadFileAsString(), before);
    // The blocking file must survive too, and not be replaced by a folder to make room for the
    // save.
    EXPECT_EQ (folder.getChildFile ("Blocked").loadFileAsString(), "a file, not a folder");
}

TEST_F (PresetLibraryTest, HostilePresetFilesAreRefusedWithoutHarm)
{
    PresetLibrary::ensurePresetFolderExists();
    const auto file = folder.getChildFile ("Hostile.otqp");

    // 60000 elements opened inside one another and never closed: a reader that recurses for each
    // level would need a very deep stack.
    std::string deep;
    for (int i = 0; i < 60000; ++i)
        deep += "<Value>";

    // The contents range from nothing at all to three mebibytes of opening brackets. The last
    // string is given its length of 4 because it holds a null byte, where a plain literal would
    // end after two bytes.
    const std::vector<std::string> contents {
        "", "garbage", "<ostrelPatch", std::string (3 << 20, '<'), "<ostrelPatch>" + deep,
        "<!DOCTYPE x [<!ENTITY a \"b\">]><ostrelPatch><Properties deviceProductID=\"com.ostrel.DalvuneTQ5190\">"
        "<Value property=\"reverb\">&a;</Value></Properties></ostrelPatch>",
        std::string ("\xff\xfe\x00\x01", 4)
    };

    for (const auto& content : contents)
    {
        // Written as raw bytes with an explicit size, so the null byte reaches the disk and no
        // text conversion changes the content.
        file.replaceWithData (content.data(), content.size());
        EXPECT_EQ (load ("Hostile.otqp"), PatchLoadResult::notPatch) << content.substr (0, 40);
        // The same processor serves all the contents, so a value let in by an earlier one would
        // still show here.
        EXPECT_EQ (processor->getParameter (ParameterTable::reverb), 0.5f);
    }
}
TEST_F (PresetLibraryTest, NumbersOfAnyLengthInAPresetFileLoadAsDefinedValues)
{
    PresetLibrary::ensurePresetFolderExists();
    const auto file = folder.getChildFile ("Long Numbers.otqp");
    const auto zeros = juce::String::repeatedString ("0", 300);
    // As an exponent, 300 digits are far beyond any integer type, so the reader cannot simply add
    // them up.
    const auto nines = juce::String::repeatedString ("9", 300);

    // The preset fuzzer's find first: an exponent too long for JUCE's reader to add up.
    const std::vector<std::pair<const char*, juce::String>> values {
        { "tone", "0e" + nines },
        { "reverb", "1e-" + nines },
        { "dryLevel", "1e" + nines },
        { "wetLevel", "0.75" + zeros },
        { "reverbType", "2" + zeros + "e-300" },
        { "stereoOn", "true" },
    };

    juce::String properties;
    // All the values are marked as numbers, even the one whose text is "true".
    for (const auto& [id, text] : values)
        properties << "<Value property=\"" << id << "\" type=\"number\">" << text << "</Value>";

    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ostrelPatch version=\"1.0\"><DeviceName>Dalvune TQ5190</DeviceName>"
                                       "<Properties deviceProductID=\"com.ostrel.DalvuneTQ5190\" deviceVersion=\"1.0.0\" presetVersion=\"1.0"
                                       + zeros + "\">" + properties + "</Properties></ostrelPatch>\n"));

    // Moved off its default, so the 0 expected below can only come from the file.
    processor->setParameter (ParameterTable::reverb, 0.3f);
    ASSERT_EQ (load ("Long Numbers.otqp"), PatchLoadResult::loaded);

    EXPECT_EQ (processor->getParameter (ParameterTable::tone), 0.0f);
    EXPECT_EQ (processor->getParameter (ParameterTable::reverb), 0.0f);
    // 1e999... is too large for a float. It becomes 0 and is not clamped to the top of the range.
    EXPECT_EQ (processor->getParameter (ParameterTable::dryLevel), 0.0f) << "infinity is not a number to play";
    EXPECT_EQ (processor->getParameter (ParameterTable::wetLevel), 0.75f);
    // A 2 with 300 zeros, scaled by e-300, is 2 again, and model index 2 reads back as 0.5.
    // Dropping digits or the exponent would give another model.
    EXPECT_EQ (processor->getParameter (ParameterTable::reverbType), 0.5f) << "the plate";
    EXPECT_EQ (processor->getParameter (ParameterTable::stereoOn), 1.0f);

    // The file is as unmodified as any other just loaded.
    processor->setCurrentPresetPath ("Long Numbers.otqp");
    // The check has to read these texts as the load does: the infinite dryLevel must compare equal
    // to the live 0.
    EXPECT_FALSE (isModified());
}
} // namespace
