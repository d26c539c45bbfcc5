#pragma once

#include "Ostrel2StateKickButton.h"

class OstrelNewFolderComponent;

/** A file browser panel the size of the editor around JUCE's FileBrowserComponent,
    with OK and CANCEL and, in save mode, New Folder. Shown, it takes the modal state.

    Browser modes: 1 open a file, 2 open several files, 3 open several files or
    folders, 4 open a folder, 5 save a file (warning about overwriting). */
class OstrelFileBrowser : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          public juce::FileBrowserListener,
                          public juce::Timer
{
public:
    OstrelFileBrowser (const juce::String& name, const juce::File& initialFileOrFolder, const juce::String& wildcard,
                       int browserMode, int titleKind, int okButtonKind);
    ~OstrelFileBrowser() override;

    virtual void show();
    virtual void hide();
    virtual void buildBrowser (int browserFlags);
    virtual void okClicked();
    virtual void cancelClicked();
    virtual void newFolderClicked();
    virtual void setRestoresParentModal (bool shouldRestore);

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    /** Escape answers CANCEL, from the file name box too. */
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    /** The framework browser inside, or nothing when the mode built none. */
    juce::FileBrowserComponent* getBrowser() const noexcept { return fileBrowser.get(); }

    /** The JUCE flags a browser mode stands for; 0 for an unknown mode. */
    static int flagsForMode (int browserMode) noexcept;

protected:
    /** Enables a button at full opacity or disables it at half. */
    static void enable (juce::Button&, bool shouldBeEnabled);

    juce::String wildcard;
    juce::File initialFile;
    int browserMode;
    int titleKind;
    int okButtonKind;
    int cancelButtonKind = 3;
    int newFolderButtonKind = 8;
    bool restoresParentModal = false;
    juce::Image panelImage, panelHiRes;
    juce::Image titleImage, titleHiRes;
    juce::Label titleText_ { "titleText_", {} };
    Ostrel2StateKickButton okButton { "OK" };
    Ostrel2StateKickButton cancelButton { "CANCEL" };
    Ostrel2StateKickButton newFolderButton { "New Folder" };
    std::unique_ptr<juce::WildcardFileFilter> fileFilter;
    std::unique_ptr<juce::FileBrowserComponent> fileBrowser;
    std::unique_ptr<OstrelNewFolderComponent> newFolderComponent_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelFileBrowser)
};
