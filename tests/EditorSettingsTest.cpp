// The editor's size kept between sessions: a small file of ours that any program or
// person may have left in any state.

#include "EditorSettings.h"

#include <gtest/gtest.h>

namespace
{
class EditorSettingsTest : public testing::Test
{
protected:
    void SetUp() override { file.getParentDirectory().deleteRecursively(); }
    void TearDown() override { file.getParentDirectory().deleteRecursively(); }

    void write (const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::File file = EditorSettings::getFile();
};

TEST_F (EditorSettingsTest, LivesInTheUsersApplicationDataAndStartsAtTheDesignedSize)
{
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
    EXPECT_EQ (file.getFileName(), "DalvuneTQ5190.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Ostrel");
    EXPECT_EQ (EditorSettings::loadScale(), 1.0f);
    EXPECT_FALSE (file.exists()) << "reading creates nothing";
}

TEST_F (EditorSettingsTest, EveryOfferedSizeComesBackAsSaved)
{
    for (float scale : EditorSettings::scaleSteps)
    {
        ASSERT_TRUE (EditorSettings::saveScale (scale));
        EXPECT_EQ (EditorSettings::loadScale(), scale);
    }

    // A size dragged to is kept to a ten-thousandth, within the range.
    ASSERT_TRUE (EditorSettings::saveScale (1.3333f));
    EXPECT_NEAR (EditorSettings::loadScale(), 1.3333f, 1.0e-4f);
    ASSERT_TRUE (EditorSettings::saveScale (9.0f));
    EXPECT_EQ (EditorSettings::loadScale(), 2.0f);
}

TEST_F (EditorSettingsTest, AnythingElseInTheFileMeansTheDesignedSize)
{
    const auto stored = [] (const juce::String& value) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"editorScale\" val=\"" + value
            + "\"/></PROPERTIES>\n";
    };

    for (const juce::String& content : { juce::String(), juce::String ("garbage"), juce::String ("<PROPERTIES"),
                                         stored ("0.5"), stored ("7"), stored ("-1.5"), stored ("nan"), stored ("inf"),
                                         stored ("1e300"), stored ("1.5abc"), stored (""),
                                         stored ("0e" + juce::String::repeatedString ("9", 300)),
                                         stored (juce::String::repeatedString ("9", 300)), stored ("."),
                                         juce::String::repeatedString ("<a>", 100000) })
    {
        write (content);
        EXPECT_EQ (EditorSettings::loadScale(), 1.0f) << content.substring (0, 60);
    }

    // A size with any number of digits is the number they write.
    write (stored ("1.25" + juce::String::repeatedString ("0", 300)));
    EXPECT_EQ (EditorSettings::loadScale(), 1.25f);
    write (stored (juce::String::repeatedString ("0", 300) + "1.5"));
    EXPECT_EQ (EditorSettings::loadScale(), 1.5f);

    // Whatever was there, a save leaves a file that reads back.
    ASSERT_TRUE (EditorSettings::saveScale (1.25f));
    EXPECT_EQ (EditorSettings::loadScale(), 1.25f);
}

TEST_F (EditorSettingsTest, AFileThatCannotBeWrittenIsReportedAndHarmsNothing)
{
    // A folder where the file should be, then a file where its folder should be.
    ASSERT_TRUE (file.createDirectory().wasOk());
    EXPECT_EQ (EditorSettings::loadScale(), 1.0f);
    EXPECT_FALSE (EditorSettings::saveScale (1.5f));
    EXPECT_TRUE (file.isDirectory());

    file.getParentDirectory().deleteRecursively();
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder"));
    EXPECT_FALSE (EditorSettings::saveScale (1.5f));
    EXPECT_EQ (file.getParentDirectory().loadFileAsString(), "not a folder");
    file.getParentDirectory().deleteFile();
}
} // namespace
