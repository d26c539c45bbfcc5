// The pictures of the user manual, taken of the editor in a real window as the other
// editor tests take theirs: the editor set to each model by a factory preset of that
// model, the FILE menu and the preset menu open. The manual's build runs these tests
// (scripts/build-manual.sh), so it always shows the editor as it is built.

#include "EditorFixture.h"

#include "FactoryPresets.h"

namespace
{
using namespace guitest;

class ManualPictures : public EditorFixture
{
protected:
    void SetUp() override
    {
        keepFactoryBank = true;
        openEditor();
    }

    /** Loads a factory preset as the preset menu does, and lets the editor show it. */
    void load (const juce::String& path)
    {
        processor->setCurrentPresetPath (path);
        ASSERT_EQ (child<OstrelPresetMenu> ("presetMenu_").loadPreset (processor.get(), path), (int) PatchLoadResult::loaded) << path;
        processor->presetChanged = true;
        processor->parametersChanged = true;
        ticks (4);
    }
};

TEST_F (ManualPictures, TheEditorSetToEachModel)
{
    // clang-format off
    const std::pair<int, const char*> presets[] = {
        { 0, "Factory\\Rooms\\Drum Room.otqp" },
        { 1, "Factory\\Halls\\Concert Hall.otqp" },
        { 2, "Factory\\Plates\\Vocal Plate.otqp" },
        { 3, "Factory\\Springs\\Surf Spring.otqp" },
        { 4, "Factory\\Shimmer\\Ambient Shimmer.otqp" },
    };
    // clang-format on

    for (auto [model, path] : presets)
    {
        load (path);
        const juce::String name = ParameterTable::modelNames[(size_t) model];

        // The picture shows the model the processor plays, its name as the host and a
        // screen reader read it, and the preset's name.
        EXPECT_EQ (ParameterTable::modelIndexFor (processor->getLiveValue (ParameterTable::reverbType)), model) << path;
        auto& selector = child<juce::Slider> ("reverbTypeKnob_");
        EXPECT_DOUBLE_EQ (selector.getValue(), (double) ParameterTable::reverbTypeForModel (model)) << name;
        ASSERT_NE (selector.getAccessibilityHandler(), nullptr);
        ASSERT_NE (selector.getAccessibilityHandler()->getValueInterface(), nullptr);
        EXPECT_EQ (selector.getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), name);
        EXPECT_EQ (presetLabel(), PresetLibrary::nameOf (path));

        const auto file = screenshotFolder().getChildFile ("manual_model_" + name.toLowerCase() + "@2x.png");
        EXPECT_TRUE (writePng (snapshot (*editor, 2.0f), file)) << file.getFullPathName();
    }
}

TEST_F (ManualPictures, TheFileMenuAndThePresetMenu)
{
    load ("Factory\\Halls\\Concert Hall.otqp");

    InsideModalLoop file ([&] {
        EXPECT_TRUE (writePng (snapshotWithMenu (*editor, *openMenuWindow()), screenshotFolder().getChildFile ("manual_file_menu.png")));
        pressKeysInMenu (0, false);
    });
    mouse.click (child ("fileButton_"));
    EXPECT_TRUE (file.ran());
    ticks (2);

    InsideModalLoop presets ([&] {
        EXPECT_TRUE (writePng (snapshotWithMenu (*editor, *openMenuWindow()), screenshotFolder().getChildFile ("manual_preset_menu.png")));
        pressKeysInMenu (0, false);
    });
    mouse.click (child ("presetMenu_"));
    EXPECT_TRUE (presets.ran());
    ticks (2);

    // Both were dismissed: nothing changed.
    EXPECT_EQ (processor->getCurrentPresetPath(), "Factory\\Halls\\Concert Hall.otqp");
    EXPECT_FALSE (child ("alert_").isVisible());
    EXPECT_FALSE (child ("savePresetBrowser_").isVisible());
}
} // namespace
