#pragma once

#include "../HostEventLog.h"
#include "GuiTestSupport.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "DalvuneTQ5190AudioProcessorEditor.h"
#include "EditorSettings.h"
#include "ParameterTable.h"
#include "PresetLibrary.h"

namespace guitest
{
/** A processor with its editor open in a window, and an empty preset folder. */
class EditorFixture : public testing::Test
{
protected:
    using Processor = DalvuneTQ5190AudioProcessor;
    using Editor = DalvuneTQ5190AudioProcessorEditor;

    EditorFixture()
    {
        // Each test opens its editor at the designed size unless it chooses another.
        EditorSettings::getFile().deleteFile();
        folder.deleteRecursively();
        processor->addListener (&host);
        processor->addListener (&gestures);
    }

    ~EditorFixture() override
    {
        window.reset();
        editor.reset();
        processor->removeListener (&gestures);
        processor->removeListener (&host);
        folder.deleteRecursively();
        EditorSettings::getFile().deleteFile();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<TestWindow> (*editor);
        ticks (4);

        // FILE > User Manual looks in the designed place alone (in the tests' own home),
        // whatever this machine has installed, and never starts a viewer.
        editor->setUserManualCandidates ({ Editor::getUserManual() });
        editor->onOpenUserManual = [this] (const juce::File& manual) { openedManuals.add (manual); };

        // Opening the editor brought in the factory bank; most tests want a library of
        // their own files alone, in a folder that does not exist yet.
        if (! keepFactoryBank)
            folder.deleteRecursively();
    }

    /** Lets the editor's 20 ms timer run at least n times, with room for a loaded
        machine (the tests run beside the DSP tests). */
    static void ticks (int n) { pump (60 * n + 50); }

    /** Writes the processor's settings, after applying some values, as a preset. */
    void writePreset (const juce::String& path, std::initializer_list<std::pair<int, float>> values)
    {
        for (auto [index, value] : values)
            processor->setParameter (index, value);

        ASSERT_TRUE (processor->savePreset (folder.getChildFile (path)).wasOk());
    }

    template <typename Type = juce::Component>
    Type& child (const juce::String& name)
    {
        auto* c = find<Type> (*editor, name);
        EXPECT_NE (c, nullptr) << name;
        return *c;
    }

    juce::String presetLabel() { return child<juce::Label> ("presetMenu_").getText(); }

    juce::File folder = PresetLibrary::getPresetFolder();
    juce::Array<juce::File> openedManuals;
    bool keepFactoryBank = false;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    HostEventLog host;
    HostEventLog gestures;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<TestWindow> window;
    Mouse mouse;
};
} // namespace guitest
