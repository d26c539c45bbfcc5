/*
 * Checks where UserManual looks for the PDF, in which order, and which copy it picks. Most tests
 * only compare path lists built from an explicit documents folder and binary path, so nothing has
 * to exist on the machine running them. The test of the actual choice builds a scratch Tree and
 * adds copies to it one at a time. The order that holds throughout is the designed place first,
 * then the copies near the binary, then the system's folder.
 */
#include "UserManual.h"

#include <gtest/gtest.h>

namespace
{
/** A scratch tree that is gone after the test. */
struct Tree
{
    // createTempFile only picks an unused name, so the folder itself has to be made before
    // anything can be put in it.
    Tree() { root.createDirectory(); }
    ~Tree() { root.deleteRecursively(); }

    // Makes the parent folders first, because replaceWithText needs them, then writes a small
    // stand-alone file. The checks are EXPECT because the fatal ASSERT forms cannot be used in a
    // function that returns a value.
    juce::File put (const juce::String& path) const
    {
        const auto file = root.getChildFile (path);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("%PDF-1.7"));
        return file;
    }

    juce::File root = juce::File::createTempFile ("manual-tree");
};

TEST (UserManual, TheDesignedPlaceIsInTheDocumentsFolder)
{
    const juce::File documents ("/home/someone/Documents");
    EXPECT_EQ (UserManual::designedLocation (documents).getFullPathName(),
               "/home/someone/Documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf");
    // Without an argument the user's own documents folder is used, which makes the fixed path
    // above a fair test of both forms.
    EXPECT_EQ (UserManual::designedLocation(),
               UserManual::designedLocation (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));
}

TEST (UserManual, AVst3FindsItsBundlesCopyFirstThenThePrefixsDocumentationFolder)
{
    const auto shipped = UserManual::shippedLocations (juce::File ("/usr/lib/vst3/Dalvune TQ5190.vst3/Contents/x86_64-linux/Dalvune TQ5190.so"));
    // The first two entries are read by index below, so a shorter list ends the test here.
    ASSERT_GE (shipped.size(), 3);
    // Resources lies beside the architecture folder, so the search goes up from the binary's
    // folder to Contents and down again.
    EXPECT_EQ (shipped[0].getFullPathName(), "/usr/lib/vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf");
    EXPECT_EQ (shipped[1].getFullPathName(), "/usr/lib/vst3/Dalvune TQ5190.vst3/Contents/x86_64-linux/DalvuneTQ5190 Manual.pdf");
    // Counted from the binary's own folder, /usr is five up: Contents, the bundle, vst3, lib, usr.
    // Since indexOf gives -1 for a missing entry, the order check below would also fail if this
    // path were absent.
    EXPECT_TRUE (shipped.contains (juce::File ("/usr/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf")));

    // The prefix five folders up comes after the bundle: nearest first.
    EXPECT_GT (shipped.indexOf (juce::File ("/usr/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf")), 1);
}

TEST (UserManual, EveryFormatFindsTheDocumentationFolderOfItsPrefix)
{
    // A prefix other than /usr, with a space in it, shows that the folder is derived from the
    // binary's path and not fixed.
    const juce::String prefix = "/opt/some prefix";
    const auto docs = juce::File (prefix + "/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf");

    // The prefix lies at different heights above the binary's folder: one up from bin, two from
    // lib/clap and lib/vst, three from the LV2 bundle and five from the VST3 one.
    for (const char* binary : { "/lib/lv2/Dalvune TQ5190.lv2/libDalvune TQ5190.so", "/lib/vst/libDalvune TQ5190.so",
                                "/bin/dalvune-tq5190", "/lib/clap/Dalvune TQ5190.clap",
                                "/lib/vst3/Dalvune TQ5190.vst3/Contents/x86_64-linux/Dalvune TQ5190.so" })
    {
        const auto shipped = UserManual::shippedLocations (juce::File (prefix + binary));
        EXPECT_TRUE (shipped.contains (docs)) << binary;

        // Only a binary inside a VST3 bundle has a bundle's copy.
        const bool inBundle = shipped[0].getFullPathName().contains (".vst3/Contents/Resources/");
        // Compared both ways: the bundle's copy must come first for the VST3 path and must not
        // come first for the other four.
        EXPECT_EQ (inBundle, juce::String (binary).contains (".vst3/")) << binary;
    }

    // The Windows layout: a VST3 bundle's copy, and the Standalone's beside it.
    const auto vst3 = UserManual::shippedLocations (juce::File ("/c/Common Files/VST3/Dalvune TQ5190.vst3/Contents/x86_64-win/Dalvune TQ5190.vst3"));
    // Here the binary inside the bundle ends in .vst3 as well, and the search must still settle on
    // the outer folder's Contents.
    EXPECT_EQ (vst3[0].getFullPathName(), "/c/Common Files/VST3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf");
    const auto standalone = UserManual::shippedLocations (juce::File ("/c/Program Files/Ostrel/Dalvune TQ5190/Dalvune TQ5190.exe"));
    EXPECT_EQ (standalone[0].getFullPathName(), "/c/Program Files/Ostrel/Dalvune TQ5190/DalvuneTQ5190 Manual.pdf");

    // An empty File has no folder to search from, so the list is empty and holds no paths made
    // from nothing.
    EXPECT_TRUE (UserManual::shippedLocations (juce::File()).isEmpty());
}

TEST (UserManual, TheFirstExistingCandidateIsOpenedAndNothingIsCreated)
{
    Tree tree;
    const auto documents = tree.root.getChildFile ("home/Documents");
    const auto binary = tree.root.getChildFile ("lib/vst3/Dalvune TQ5190.vst3/Contents/x86_64-linux/Dalvune TQ5190.so");
    // The list is built once, before any copy exists, and reused to the end. Each findFirst call
    // therefore has to look at the disk again.
    const auto candidates = UserManual::candidates (documents, binary);

    EXPECT_EQ (candidates[0], UserManual::designedLocation (documents));
    // An empty File is the answer for "not found", so callers have to test for it before opening.
    EXPECT_EQ (UserManual::findFirst (candidates), juce::File()) << "no copy anywhere in the tree";
    EXPECT_FALSE (documents.exists());
    EXPECT_FALSE (binary.getParentDirectory().exists());

    // The copies arrive from the lowest rank to the highest, so each new one must win over those
    // already there. The scratch root acts as the prefix of the binary.
    const auto system = tree.put ("share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf");
    EXPECT_EQ (UserManual::findFirst (candidates), system);

    const auto bundle = tree.put ("lib/vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf");
    EXPECT_EQ (UserManual::findFirst (candidates), bundle);

    const auto designed = tree.put ("home/Documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf");
    EXPECT_EQ (UserManual::findFirst (candidates), designed);

    // A folder of the manual's name is no manual.
    designed.deleteFile();
    // Fatal on purpose: without the folder in place, the next check would pass merely because the
    // file is gone.
    ASSERT_TRUE (designed.createDirectory());
    EXPECT_EQ (UserManual::findFirst (candidates), bundle);

    EXPECT_EQ (UserManual::findFirst ({}), juce::File());
    EXPECT_EQ (UserManual::findFirst ({ juce::File() }), juce::File());
}

TEST (UserManual, TheRunningProcessLooksBesideItsOwnBinaryAfterTheDesignedPlace)
{
    const auto binary = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto candidates = UserManual::candidates();

    EXPECT_EQ (candidates, UserManual::candidates (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), binary));
    EXPECT_EQ (candidates[0], UserManual::designedLocation());
    // The sibling is built from the bare file name, so this holds wherever the test binary happens
    // to be.
    EXPECT_TRUE (candidates.contains (binary.getSiblingFile (UserManual::fileName)));

    // The system's folder comes last, after the copies beside the binary.
    const auto system = UserManual::systemLocations();
    // getLast on an empty array gives a default File, so an empty list has to stop the test before
    // the comparison.
    ASSERT_FALSE (system.isEmpty());
    EXPECT_EQ (candidates.getLast(), system.getLast());
}

TEST (UserManual, TheMessageNamesTheDesignedPlace)
{
    const auto designed = UserManual::designedLocation (juce::File ("/home/someone/Documents"));
    EXPECT_EQ (UserManual::missingMessage (designed),
               "User manual on: \"/home/someone/Documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf\" is not available.");
}
} // namespace
