#pragma once

#include "OstrelAlertComponent.h"

/** The "new folder" prompt of the save browser: a text box whose OK creates a folder
    in the browser's current folder. OK stays disabled while the box is empty. */
class OstrelNewFolderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::Timer
{
public:
    OstrelNewFolderComponent (const juce::String& name, juce::FileBrowserComponent* browser, const juce::String& prompt);
    ~OstrelNewFolderComponent() override;

    virtual void setRestoresParentModal (bool shouldRestore);
    virtual void show();
    virtual void hide();

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void timerCallback() override;

private:
    void createFolder();

    juce::Image panelImage, panelHiRes;
    bool restoresParentModal = false;
    juce::Label titleText_;
    juce::TextEditor textEditor_ { "textEditor_" };
    Ostrel2StateKickButton okButton { "OK" };
    Ostrel2StateKickButton cancelButton { "CANCEL" };
    OstrelAlertComponent alertComponent_ { "alertComponent_" };
    juce::FileBrowserComponent* fileBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelNewFolderComponent)
};
