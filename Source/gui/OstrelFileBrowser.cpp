/*
 * Wraps JUCE's file browser in a modal panel and keeps its OK button in step with the selection.
 * The mode is turned into JUCE flags, and a known mode has buildBrowser() create the filter, the
 * browser, the buttons and, for saving, the new folder prompt. show() enters the modal state,
 * resets the browser and starts a timer that polls it; hide() leaves the modal state and stops the
 * timer. OK and CANCEL only close the panel, and the selection stays readable through
 * getBrowser(). With an unknown mode fileBrowser stays null, so later calls test it before use.
 */
#include "OstrelFileBrowser.h"

#include "OstrelArtwork.h"
#include "OstrelModalPanel.h"
#include "OstrelNewFolderComponent.h"

OstrelFileBrowser::OstrelFileBrowser (const juce::String& name, const juce::File& initialFileOrFolder, const juce::String& pattern,
                                      int mode, int title, int okKind)
    : juce::Component (name),
      wildcard (pattern.trim().isEmpty() ? juce::String ("*") : pattern),
      initialFile (initialFileOrFolder),
      browserMode (mode),
      titleKind (title),
      okButtonKind (okKind)
{
    // Zero means an unknown mode: nothing is built, the panel gets no size and no child is added.
    // Called from a constructor, buildBrowser() runs in this class's version even if a derived
    // class overrides it.
    if (const int browserFlags = flagsForMode (browserMode); browserFlags != 0)
        buildBrowser (browserFlags);

    setVisible (false);
}

OstrelFileBrowser::~OstrelFileBrowser()
{
    // No callback may arrive while the browser it polls is being taken down.
    stopTimer();
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    newFolderButton.removeListener (this);

    // The prompt points at the browser, and the browser's scanning thread at the filter.
    newFolderComponent_.reset();

    if (fileBrowser != nullptr)
        fileBrowser->removeListener (this);

    fileBrowser.reset();
    fileFilter.reset();
}

int OstrelFileBrowser::flagsForMode (int mode) noexcept
{
    using B = juce::FileBrowserComponent;

    // clang-format off
    switch (mode)
    {
        case 1:  return B::openMode | B::canSelectFiles;
        case 2:  return B::openMode | B::canSelectFiles | B::canSelectMultipleItems;
        case 3:  return B::openMode | B::canSelectFiles | B::canSelectDirectories | B::canSelectMultipleItems;
        case 4:  return B::openMode | B::canSelectDirectories;
        case 5:  return B::saveMode | B::canSelectFiles | B::warnAboutOverwriting;
        default: return 0;
    }
    // clang-format on
}

void OstrelFileBrowser::buildBrowser (int browserFlags)
{
    using B = juce::FileBrowserComponent;

    // An empty pattern matches no name, so mode 4 offers folders but no files.
    fileFilter = std::make_unique<juce::WildcardFileFilter> ((browserFlags & B::canSelectFiles) != 0 ? wildcard : juce::String(),
                                                             (browserFlags & B::canSelectDirectories) != 0 ? "*" : "",
                                                             "files");

    panelImage = OstrelArtwork::get (OstrelArtwork::Id::browserPanel);
    panelHiRes = OstrelArtwork::get (OstrelArtwork::Id::browserPanel, true);
    // The fixed positions below rely on this size: the browser ends at 59 + 275 = 334, OK starts
    // at 336, and CANCEL ends at 386 + 51 = 437.
    setSize (325, 454);
    setWantsKeyboardFocus (true);
    setTitle (titleKind == 2 ? "Load Preset" : "Save Preset As");

    if (const auto art = OstrelArtwork::forTitleKind (titleKind))
    {
        titleImage = OstrelArtwork::get (*art);
        titleHiRes = OstrelArtwork::get (*art, true);
    }

    titleText_.setJustificationType (juce::Justification::centred);
    titleText_.setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
    addAndMakeVisible (titleText_);

    fileBrowser = std::make_unique<juce::FileBrowserComponent> (browserFlags, initialFile, fileFilter.get(), nullptr);
    fileBrowser->setBounds (12, 59, 300, 275);
    fileBrowser->addListener (this);
    fileBrowser->setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
    addAndMakeVisible (*fileBrowser);

    // Escape in the browser's text boxes reaches this panel, which closes.
    for (auto* child : fileBrowser->getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            box->setEscapeAndReturnKeysConsumed (false);

    const auto okArt = OstrelArtwork::forButtonKind (okButtonKind);
    const auto cancelArt = OstrelArtwork::forButtonKind (cancelButtonKind);
    okButton.setImage (OstrelArtwork::get (okArt), OstrelArtwork::get (okArt, true));
    cancelButton.setImage (OstrelArtwork::get (cancelArt), OstrelArtwork::get (cancelArt, true));
    okButton.setBounds (179, 336, 132, 51);
    cancelButton.setBounds (179, 386, 132, 51);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    okButton.addListener (this);
    cancelButton.addListener (this);

    if (browserMode == 5)
    {
        const auto folderArt = OstrelArtwork::forButtonKind (newFolderButtonKind);
        newFolderButton.setImage (OstrelArtwork::get (folderArt), OstrelArtwork::get (folderArt, true));
        newFolderButton.setBounds (16, 336, 132, 51);
        addAndMakeVisible (newFolderButton);
        newFolderButton.addListener (this);

        newFolderComponent_ = std::make_unique<OstrelNewFolderComponent> ("newFolderComponent_", fileBrowser.get(),
                                                                          "Please enter the name of the new folder:");
        newFolderComponent_->setRestoresParentModal (true);
        // Added last, so it covers the browser and buttons, and stays hidden until
        // newFolderClicked().
        addChildComponent (*newFolderComponent_);
    }
}

void OstrelFileBrowser::setRestoresParentModal (bool shouldRestore)
{
    restoresParentModal = shouldRestore;
}

void OstrelFileBrowser::show()
{
    OstrelModalPanel::enter (*this, restoresParentModal);

    titleText_.setBoundsRelative (0.0f, 0.01f, 1.0f, 0.1f);

    if (fileBrowser != nullptr)
    {
        // Picks up files that changed while the panel was hidden, and then drops the name left
        // from the previous use.
        fileBrowser->refresh();
        fileBrowser->setFileName ({});
    }

    if (browserMode == 5 && newFolderComponent_ != nullptr)
        newFolderComponent_->setBounds (0, 0, 325, 454);

    setVisible (true);
    // Run once by hand so that OK is right from the start rather than after the first 200 ms; it
    // reads the file name cleared above, so it has to come after that.
    timerCallback();
    startTimer (200);
}

bool OstrelFileBrowser::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    cancelClicked();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> OstrelFileBrowser::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void OstrelFileBrowser::hide()
{
    OstrelModalPanel::leave (*this, restoresParentModal);
    stopTimer();
}

void OstrelFileBrowser::okClicked()
{
    hide();
}

void OstrelFileBrowser::cancelClicked()
{
    hide();
}

void OstrelFileBrowser::newFolderClicked()
{
    // The root may have been deleted or unmounted since it was listed, and then no prompt appears.
    if (fileBrowser != nullptr && newFolderComponent_ != nullptr && fileBrowser->getRoot().isDirectory())
        newFolderComponent_->show();
}

void OstrelFileBrowser::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        okClicked();
    else if (button == &cancelButton)
        cancelClicked();
    else if (button == &newFolderButton)
        newFolderClicked();
}

// Going through the button means a disabled OK is respected: triggerClick() has no effect then, so
// a double click cannot accept what timerCallback() has refused. The click is delivered later,
// through the message queue.
void OstrelFileBrowser::fileDoubleClicked (const juce::File&)
{
    // Also what JUCE reports for Return in the file-name box.
    okButton.triggerClick();
}

void OstrelFileBrowser::enable (juce::Button& button, bool shouldBeEnabled)
{
    button.setEnabled (shouldBeEnabled);
    button.setAlpha (shouldBeEnabled ? 1.0f : 0.5f);
}

// Save mode asks JUCE whether the typed name is usable, and mode 1 needs a file that still exists,
// so deleting it disables OK within about 200 ms. Modes 2, 3 and 4 leave OK as it is.
void OstrelFileBrowser::timerCallback()
{
    if (fileBrowser == nullptr)
        return;

    if (browserMode == 5)
    {
        enable (okButton, fileBrowser->currentFileIsValid());
    }
    else if (browserMode == 1)
    {
        const auto selected = fileBrowser->getSelectedFile (0);
        enable (okButton, selected.getFullPathName().isNotEmpty() && selected.existsAsFile());
    }
}

void OstrelFileBrowser::paint (juce::Graphics& g)
{
    OstrelArtwork::drawWhole (g, panelImage, panelHiRes, 0, 0);
    OstrelArtwork::drawWhole (g, titleImage, titleHiRes, 0, 0);
}
