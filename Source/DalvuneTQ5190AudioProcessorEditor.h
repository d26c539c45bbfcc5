#pragma once

#include "gui/Ostrel2StateButton.h"
#include "gui/Ostrel2StateKickButton.h"
#include "gui/Ostrel2msLog25Knob.h"
#include "gui/Ostrel4StateButton3PDT.h"
#include "gui/OstrelAlertComponent.h"
#include "gui/OstrelDalvuneKnob.h"
#include "gui/OstrelFocusRing.h"
#include "gui/OstrelKnob.h"
#include "gui/OstrelOverwriteComponent.h"
#include "gui/OstrelPresetBrowser.h"
#include "gui/OstrelPresetMenu.h"
#include "gui/OstrelResizeCorner.h"
#include "gui/OstrelSplashScreen.h"

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <optional>

class DalvuneTQ5190AudioProcessor;

/** The plug-in window: a fixed front panel whose controls write their parameters
    through the host-notifying setter, each edit inside a host gesture (a whole drag
    is one), and a 20 ms timer that brings automation, host
    preset recall, state restore and A/B changes back onto the panel. The FILE menu,
    the preset menu, the save browser and the message panels live here too, as
    full-size overlays that take the modal state while shown.

    The layout is the designed one in designed pixels at every size: a larger editor
    (from the FILE menu, the corner or the host's frame) scales the panel and every
    child alike, and the artwork is then drawn from its double-size images. The size
    chosen is remembered for new editors (EditorSettings), never in the host state or
    a preset. The controls are reached with Tab in reading order and worked with the
    keyboard, and tell screen readers their names and values. Message thread only. */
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
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** FILE menu items. */
    enum FileMenuItem
    {
        savePresetItem = 1,
        savePresetAsItem,
        goToPresetFolderItem,
        userManualItem,
        websiteItem,
        restoreFactoryPresetsItem,

        /** The editor sizes follow, one per entry of EditorSettings::scaleSteps. */
        firstSizeItem = 101
    };

    /** The FILE menu as it is shown, with the current size ticked. */
    static juce::PopupMenu createFileMenu (float currentScale = 1.0f);

    /** Carries out a FILE menu choice (0 when the menu was dismissed). */
    void handleFileMenuResult (int itemId);

    /** Creates the preset folder when it is missing. */
    void ensurePresetFolderExists();

    /** The user manual's designed place, which the message names when no copy is found. */
    static juce::File getUserManual();

    /** The manual FILE > User Manual opens: the first existing file of the places it
        tries (UserManual::candidates, or those set below); an empty File when there is
        none. */
    juce::File findUserManual() const;

    /** The places FILE > User Manual tries, in order, instead of this user's and this
        binary's (for tests). */
    void setUserManualCandidates (const juce::Array<juce::File>& places);

    /** Opens the manual found; the system's viewer unless set (for tests). */
    std::function<void (const juce::File&)> onOpenUserManual;

    /** The version line of the about panel. */
    static juce::String getVersionText();

    /** Shows the editor at a scale of its designed size (1 to 2), and remembers it
        as the user's size for new editors. */
    void setScale (float newScale);

    /** The scale of the designed size the editor is shown at. */
    float getScale() const noexcept { return scale; }

    static constexpr int designedWidth = 325;
    static constexpr int designedHeight = 454;

private:
    void showFileMenu();
    void stepPreset (bool forward);
    void presetLoaded (int loadResult);
    void raisePresetAndParameterFlags();
    void showCopyImage (bool channelB);
    void setUpKeyboardAndAccessibility();

    /** The parameter a knob or the selector writes, or -1. */
    int parameterOf (const juce::Slider*) const;

    /** A single user edit of a parameter outside a drag: one gesture around it. */
    void writeAsGesture (int index, float value);

    DalvuneTQ5190AudioProcessor& audioProcessor;
    juce::LookAndFeel_V3 lookAndFeel;
    juce::Image backgroundImage, backgroundHiRes;
    std::array<bool, ParameterTable::count> dragging {};
    bool presetRefreshPending = true;
    int presetRefreshCount = 0;
    float scale = 1.0f;
    std::optional<juce::Array<juce::File>> userManualCandidates;
    float rememberedScale = 1.0f;
    int ticksUntilScaleIsSaved = 0;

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
    std::unique_ptr<OstrelFocusRing> focusRing_;
    std::unique_ptr<OstrelResizeCorner> resizeCorner_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalvuneTQ5190AudioProcessorEditor)
};
