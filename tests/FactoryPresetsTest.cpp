// The shipped presets: what lands in the user's library and when, that each file is
// exactly what the plug-in writes, and that each sounds as its name promises.

#include "FactoryPresets.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "EditorSettings.h"
#include "PresetLibrary.h"
#include "ProgramBank.h"
#include "TestNames.h"

#include "DecayAnalysis.h"
#include "DemoSignal.h"
#include "Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

namespace
{
juce::MemoryBlock bytesOf (const FactoryPresets::Entry& entry)
{
    return { entry.data, entry.size };
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The committed bank in the source tree, by stored preset path. */
std::map<juce::String, juce::File> committedBank()
{
    const auto root = juce::File (DALVUNE_SOURCE_DIR).getChildFile ("Resources/Presets");
    std::map<juce::String, juce::File> bank;

    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, PresetLibrary::fileWildcard))
        bank[file.getRelativePathFrom (root).replaceCharacter ('/', '\\')] = file;

    return bank;
}

class FactoryBankInstall : public testing::Test
{
protected:
    // Ours only: the documents folder may be a link (Wine makes it one to the home).
    FactoryBankInstall() { forget(); }
    ~FactoryBankInstall() override { forget(); }

    /** A user who never opened the editor: no library, no settings. */
    void forget()
    {
        documents.getChildFile ("Ostrel").deleteRecursively();
        EditorSettings::getFile().deleteFile();
    }

    juce::File folder = PresetLibrary::getPresetFolder();
    juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
};

TEST_F (FactoryBankInstall, AFreshLibraryGetsEveryCommittedFileByteForByteAndOnlyOnce)
{
    const auto committed = committedBank();
    ASSERT_EQ (FactoryPresets::entries().size(), committed.size()) << "the build embeds every committed preset";

    EXPECT_EQ (FactoryPresets::installOnce(), (int) committed.size());

    for (const auto& [presetPath, source] : committed)
    {
        EXPECT_TRUE (presetPath.startsWith ("Factory\\")) << presetPath;
        EXPECT_EQ (bytesOf (PresetLibrary::resolve (presetPath)), bytesOf (source)) << presetPath;
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*").size(), (int) committed.size()) << "nothing else";

    // The user renames one and deletes another: opening the editor again restores neither.
    const auto renamed = PresetLibrary::resolve ("Factory\\Plates\\Vocal Plate.otqp");
    ASSERT_TRUE (renamed.moveFileTo (renamed.getSiblingFile ("My Plate.otqp")));
    ASSERT_TRUE (PresetLibrary::resolve ("Factory\\Halls\\Big Hall.otqp").deleteFile());

    EXPECT_EQ (FactoryPresets::installOnce(), 0);
    EXPECT_FALSE (renamed.exists());
    EXPECT_FALSE (PresetLibrary::resolve ("Factory\\Halls\\Big Hall.otqp").exists());

    // Nor after the whole bank was deleted: it was installed once, and that is remembered.
    ASSERT_TRUE (folder.getChildFile ("Factory").deleteRecursively());
    EXPECT_EQ (FactoryPresets::installOnce(), 0);
    EXPECT_FALSE (folder.getChildFile ("Factory").exists());
}

TEST_F (FactoryBankInstall, RestoreBringsBackWhatIsMissingAndLeavesEditedPresetsAlone)
{
    ASSERT_EQ (FactoryPresets::installOnce(), (int) FactoryPresets::entries().size());
    const auto deleted = PresetLibrary::resolve ("Factory\\Halls\\Big Hall.otqp");
    const auto edited = PresetLibrary::resolve ("Factory\\Rooms\\Drum Room.otqp");
    const auto shipped = bytesOf (deleted);
    ASSERT_TRUE (deleted.deleteFile());
    ASSERT_TRUE (edited.replaceWithText ("mine"));

    const auto restored = FactoryPresets::restoreMissing();
    EXPECT_EQ (restored.written, 1);
    EXPECT_EQ (restored.failed, 0);
    EXPECT_EQ (FactoryPresets::describe (restored), "Restored 1 factory preset.");
    EXPECT_EQ (bytesOf (deleted), shipped);
    EXPECT_EQ (edited.loadFileAsString(), "mine") << "never over a file that exists";

    const auto again = FactoryPresets::restoreMissing();
    EXPECT_EQ (again.written, 0);
    EXPECT_EQ (FactoryPresets::describe (again), "Every factory preset is in place: nothing was restored.");

    // After the whole bank was deleted, all of it.
    ASSERT_TRUE (folder.getChildFile ("Factory").deleteRecursively());
    EXPECT_EQ (FactoryPresets::describe (FactoryPresets::restoreMissing()),
               "Restored " + juce::String ((int) FactoryPresets::entries().size()) + " factory presets.");
}

TEST_F (FactoryBankInstall, RestoringIntoAFolderThatCannotBeWrittenSaysSoAndWritesNothing)
{
    // "Ostrel" under the documents folder is a file, so no preset folder can exist.
    ASSERT_TRUE (documents.getChildFile ("Ostrel").create().wasOk());
    const auto restored = FactoryPresets::restoreMissing();

    EXPECT_EQ (restored.written, 0);
    EXPECT_EQ (FactoryPresets::describe (restored),
               "The factory presets could not be written to\n" + folder.getFullPathName());
    EXPECT_TRUE (documents.getChildFile ("Ostrel").existsAsFile());
}

TEST_F (FactoryBankInstall, WhateverTheUserHasCalledFactoryIsLeftAlone)
{
    // An edited preset in a folder of their own called Factory.
    const auto edited = folder.getChildFile ("Factory/Rooms/Drum Room.otqp");
    ASSERT_TRUE (edited.create().wasOk());
    ASSERT_TRUE (edited.replaceWithText ("mine"));
    EXPECT_EQ (FactoryPresets::installOnce(), 0);
    EXPECT_EQ (edited.loadFileAsString(), "mine");
    EXPECT_EQ (folder.getChildFile ("Factory").findChildFiles (juce::File::findFiles, true, "*").size(), 1);

    // A plain file of that name.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("Factory").create().wasOk());
    EXPECT_EQ (FactoryPresets::installOnce(), 0);
    EXPECT_TRUE (folder.getChildFile ("Factory").existsAsFile());
}

TEST_F (FactoryBankInstall, ALibraryThatCannotBeMadeIsReportedAsNothingWritten)
{
    // "Ostrel" under the documents folder is a file, so no preset folder can exist.
    ASSERT_TRUE (documents.getChildFile ("Ostrel").create().wasOk());
    EXPECT_EQ (FactoryPresets::installOnce(), 0);
    EXPECT_TRUE (documents.getChildFile ("Ostrel").existsAsFile());
}

TEST_F (FactoryBankInstall, APresetFolderLinkedOutsideTheDocumentsStillTakesTheBank)
{
    // Users move their libraries to other disks with a link; the bank follows it, and
    // nothing is written beside the link.
    const auto elsewhere = juce::File::createTempFile ("-library");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    if (! elsewhere.createSymbolicLink (folder, true))
    {
        elsewhere.deleteRecursively();
#if JUCE_WINDOWS
        GTEST_SKIP() << "this system makes no symbolic links (Wine)";
#else
        FAIL() << "no symbolic link could be made at " << folder.getFullPathName();
#endif
    }

    EXPECT_EQ (FactoryPresets::installOnce(), (int) FactoryPresets::entries().size());
    EXPECT_TRUE (elsewhere.getChildFile ("Factory/Springs/Surf Spring.otqp").existsAsFile());
    elsewhere.deleteRecursively();
}

//==============================================================================
class FactoryPreset : public testing::TestWithParam<size_t>
{
protected:
    const FactoryPresets::Entry& entry() const { return FactoryPresets::entries().begin()[GetParam()]; }

    juce::String folderName() const
    {
        return juce::StringArray::fromTokens (entry().presetPath, "\\", "")[1];
    }

    /** The preset's values as the renderer applies them from the file. */
    std::vector<std::pair<int, float>> parameters() const
    {
        const auto file = juce::File::createTempFile (".otqp");
        file.replaceWithData (entry().data, entry().size);
        RenderOptions options;
        options.presetFile = file;
        std::ostringstream warnings;
        const auto applied = Renderer::applyPresetFile (options, warnings);
        file.deleteFile();
        EXPECT_TRUE (applied.wasOk()) << applied.getErrorMessage();
        EXPECT_TRUE (warnings.str().empty()) << warnings.str();
        return options.parameters;
    }
};

TEST_P (FactoryPreset, LoadsAndSavesBackByteIdentical)
{
    DalvuneTQ5190AudioProcessor processor;
    auto document = juce::parseXML (juce::String::createStringFromData (entry().data, (int) entry().size));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (processor.loadPresetXml (std::move (document)), PatchLoadResult::loaded);

    const auto saved = PresetLibrary::getPresetFolder().getChildFile ("Saved.otqp");
    ASSERT_TRUE (processor.savePreset (saved).wasOk());
    EXPECT_EQ (bytesOf (saved), bytesOf (entry()));
    saved.deleteFile();
}

TEST_P (FactoryPreset, SoundsAsItsNamePromises)
{
    // Decay times the folder names promise, as a user reads them.
    const std::map<juce::String, std::pair<double, double>> promisedRt60 = {
        { "Rooms", { 0.3, 1.5 } },
        { "Halls", { 1.8, 4.0 } },
        { "Plates", { 0.8, 3.5 } },
        { "Springs", { 0.5, 3.5 } },
        { "Shimmer", { 2.0, 15.0 } },
    };

    ASSERT_EQ (promisedRt60.count (folderName()), 1u) << "a folder without a promise: " << folderName();
    const auto [shortest, longest] = promisedRt60.at (folderName());

    Renderer::Settings settings;
    settings.parameters = parameters();

    // Peak and finiteness on the demo signal, played through with its tail.
    const auto demo = Renderer::renderBuffer (settings, DemoSignal::make (settings.sampleRate));
    ASSERT_GT (demo.getNumSamples(), 0);

    for (int c = 0; c < demo.getNumChannels(); ++c)
    {
        const float* samples = demo.getReadPointer (c);
        EXPECT_TRUE (std::all_of (samples, samples + demo.getNumSamples(), [] (float s) { return std::isfinite (s); }));
        EXPECT_LT (DecayAnalysis::peakDb (samples, demo.getNumSamples()), 0.0) << "channel " << c;
    }

    juce::AudioBuffer<float> impulse (1, 1);
    impulse.setSample (0, 0, 1.0f);
    const auto response = Renderer::renderBuffer (settings, impulse);

    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto rt60 = DecayAnalysis::reverberationTime (response.getReadPointer (c), response.getNumSamples(), settings.sampleRate);
        ASSERT_TRUE (rt60.has_value()) << "channel " << c;
        EXPECT_GE (*rt60, shortest) << "channel " << c;
        EXPECT_LE (*rt60, longest) << "channel " << c;
    }
}

std::vector<size_t> everyPreset()
{
    std::vector<size_t> indices (FactoryPresets::entries().size());
    std::iota (indices.begin(), indices.end(), size_t { 0 });
    return indices;
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryPreset, testing::ValuesIn (everyPreset()), [] (const auto& testCase) {
    return TestNames::testName (FactoryPresets::entries().begin()[testCase.param].presetPath);
});
} // namespace
