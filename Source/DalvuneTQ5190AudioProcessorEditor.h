#pragma once

#include "gui/Ostrel2StateButton.h"
#include "gui/Ostrel2StateKickButton.h"
#include "gui/Ostrel2msLog25Knob.h"
#include "gui/Ostrel4StateButton3PDT.h"
#include "gui/OstrelAlertComponent.h"
#include "gui/OstrelDalvuneKnob.h"
#include "gui/OstrelKnob.h"
#include "gui/OstrelOverwriteComponent.h"
#include "gui/OstrelPresetBrowser.h"
#include "gui/OstrelPresetMenu.h"
#include "gui/OstrelSplashScreen.h"

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class DalvuneTQ5190AudioProcessor;

/** The plug-in window: a fixed front panel whose controls write their parameters
    through the host-notifying setter, each edit inside a host gesture (a whole drag
    is one), and a 20 ms timer that brings automation, host
    preset recall, state restore and A/B changes back onto the panel. The FILE menu,
    the preset menu, the save browser and the message panels live here too, as
    full-size overlays that take the modal state while shown. Message thread only. */
class DalvuneTQ5190AudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public juce::Button::Listener,
                                          public juce::Slider::Listener,
                                          public juce::Label::Listener
{
public:
    explicit DalvuneTQ5190AudioProcessorEditor (DalvuneTQ5190AudioProcessor&);
    ~DalvuneTQ5190AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;

    /** FILE menu items. */
    enum FileMenuItem
    {
        savePresetItem = 1,
        savePresetAsItem,
        goToPresetFolderItem,
        userManualItem,
        websiteItem
    };

    /** The FILE menu as it is shown. */
    static juce::PopupMenu createFileMenu();

    /** Carries out a FILE menu choice (0 when the menu was dismissed). */
    void handleFileMenuResult (int itemId);

    /** Creates the preset folder when it is missing. */
    void ensurePresetFolderExists();

    /** Where the user manual is looked for. */
    static juce::File getUserManual();

    /** The version line of the about panel. */
    static juce::String getVersionText();

private:
    void showFileMenu();
    void stepPreset (bool forward);
    void presetLoaded (int loadResult);
    void raisePresetAndParameterFlags();
    void showCopyImage (bool channelB);

    /** The parameter a knob or the selector writes, or -1. */
    int parameterOf (const juce::Slider*) const;

    /** A single user edit of a parameter outside a drag: one gesture around it. */
    void writeAsGesture (int index, float value);

    DalvuneTQ5190AudioProcessor& processor;
    juce::LookAndFeel_V3 lookAndFeel;
    juce::Image backgroundImage, backgroundHiRes;
    std::array<bool, ParameterTable::count> dragging {};
    bool presetRefreshPending = true;
    int presetRefreshCount = 0;

    std::unique_ptr<Ostrel2StateKickButton> fileButton_;
    std::unique_ptr<Ostrel2StateKickButton> presetDecButton_;
    std::unique_ptr<Ostrel2StateKickButton> presetIncButton_;
    std::unique_ptr<OstrelPresetMenu> presetMenu_;
    std::unique_ptr<Ostrel2StateButton> abButton_;
    std::unique_ptr<Ostrel2StateKickButton> abCopyButton_;
    std::unique_ptr<Ostrel4StateButton3PDT> bypassButton_;
    std::unique_ptr<Ostrel2StateButton> stereoOnButton_;
    std::unique_ptr<Ostrel2msLog25Knob> reverbKnob_;
    std::unique_ptr<OstrelKnob> toneKnob_;
    std::unique_ptr<OstrelKnob> wetLevelKnob_;
    std::unique_ptr<OstrelKnob> dryLevelKnob_;
    std::unique_ptr<OstrelDalvuneKnob> reverbTypeKnob_;
    std::unique_ptr<OstrelPresetBrowser> savePresetBrowser_;
    std::unique_ptr<OstrelOverwriteComponent> overwritePresetComponent_;
    std::unique_ptr<OstrelAlertComponent> alert_;
    std::unique_ptr<Ostrel2StateKickButton> aboutShowButton_;
    std::unique_ptr<OstrelSplashScreen> aboutContainer_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalvuneTQ5190AudioProcessorEditor)
};
