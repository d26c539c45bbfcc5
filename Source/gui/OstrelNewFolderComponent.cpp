/*
 * Asks for a folder name in a modal panel and creates that folder under the browser's current
 * root. show() empties the box, takes the modal state and starts a timer that keeps OK in step
 * with the text; hide() gives the modal state up and stops the timer. Return and Escape click the
 * two buttons, so keyboard and mouse both arrive at buttonClicked(). When the folder can't be
 * made, a nested alert opens and the panel stays, so that another name can be tried.
 */
#include "OstrelNewFolderComponent.h"

#include "OstrelArtwork.h"
#include "OstrelModalPanel.h"

OstrelNewFolderComponent::OstrelNewFolderComponent (const juce::String& name, juce::FileBrowserComponent* browser,
                                                    const juce::String& prompt)
    : juce::Component (name),
      panelImage (OstrelArtwork::get (OstrelArtwork::Id::dialogPanel)),
      panelHiRes (OstrelArtwork::get (OstrelArtwork::Id::dialogPanel, true)),
      titleText_ ("titleText_", prompt),
      fileBrowser (browser)
{
    setSize (panelImage.getWidth(), panelImage.getHeight());

    titleText_.setJustificationType (juce::Justification::centred);
    titleText_.setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
    addAndMakeVisible (titleText_);
    // Relative bounds are worked out from the parent's present size, so this has to follow both
    // setSize() and addAndMakeVisible(). The title spans the full width, from 30% to 60% of the
    // height.
    titleText_.setBoundsRelative (0.0f, 0.3f, 1.0f, 0.3f);

    textEditor_.setBounds (23, 229, 280, 24);
    textEditor_.addListener (this);
    addAndMakeVisible (textEditor_);

    const auto okArt = OstrelArtwork::forButtonKind (1);
    const auto cancelArt = OstrelArtwork::forButtonKind (3);
    okButton.setImage (OstrelArtwork::get (okArt), OstrelArtwork::get (okArt, true));
    cancelButton.setImage (OstrelArtwork::get (cancelArt), OstrelArtwork::get (cancelArt, true));
    okButton.setBounds (16, 307, 132, 51);
    cancelButton.setBounds (179, 307, 132, 51);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    okButton.addListener (this);
    cancelButton.addListener (this);

    alertComponent_.setBounds (0, 0, 325, 454);
    // The alert lies inside this panel, so it has to hand the modal state back for the text box to
    // work again.
    alertComponent_.setRestoresParentModal (true);
    addChildComponent (alertComponent_);

    setVisible (false);
}

OstrelNewFolderComponent::~OstrelNewFolderComponent()
{
    textEditor_.removeListener (this);
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

void OstrelNewFolderComponent::setRestoresParentModal (bool shouldRestore)
{
    restoresParentModal = shouldRestore;
}

void OstrelNewFolderComponent::show()
{
    textEditor_.clear(); // text and undo history
    OstrelModalPanel::enter (*this, restoresParentModal);
    setVisible (true);
    textEditor_.grabKeyboardFocus();
    // Run once by hand so that OK is disabled as the panel opens, not 200 ms later.
    timerCallback();
    startTimer (200);
}

void OstrelNewFolderComponent::hide()
{
    OstrelModalPanel::leave (*this, restoresParentModal);
    stopTimer();
}

void OstrelNewFolderComponent::timerCallback()
{
    const bool hasName = ! textEditor_.isEmpty();
    okButton.setEnabled (hasName);
    okButton.setAlpha (hasName ? 1.0f : 0.5f);
}

void OstrelNewFolderComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // A disabled button ignores the triggered click, so Return in an empty box does nothing.
    okButton.triggerClick();
}

void OstrelNewFolderComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancelButton.triggerClick();
}

void OstrelNewFolderComponent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        createFolder();
    else if (button == &cancelButton)
        hide();
}

void OstrelNewFolderComponent::createFolder()
{
    const auto name = juce::File::createLegalFileName (textEditor_.getText());

    if (name.isEmpty() || fileBrowser == nullptr)
        return;

    const auto folder = fileBrowser->getRoot().getChildFile (name);

    // A plain file of that name counts as well, not just a folder.
    if (folder.exists())
    {
        alertComponent_.setMessage ("The folder name already exist! Try different name.");
        alertComponent_.show (1, 1);
        return;
    }

    if (folder.createDirectory().wasOk())
    {
        fileBrowser->refresh();
        // Through hide(), so that the browser gets its modal state back.
        hide();
    }
    else
    {
        alertComponent_.setMessage ("Couldn't create the folder! Try different name.");
        alertComponent_.show (1, 1);
    }
}

void OstrelNewFolderComponent::paint (juce::Graphics& g)
{
    OstrelArtwork::drawWhole (g, panelImage, panelHiRes, 0, 0);
}
