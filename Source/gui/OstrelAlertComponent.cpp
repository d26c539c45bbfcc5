/*
 * Shows a message panel that holds the modal state until it is answered. The constructor loads
 * artwork and connects the buttons while the panel is hidden; setMessage() stores the text, and
 * show() enters the modal state, places one or two buttons and announces the text, so the message
 * has to be set first. Mouse and keyboard answers both arrive at okClicked() or cancelClicked(),
 * which here just call hide(). The flag restoresParentModal goes to both enter() and leave(), so
 * changing it between show() and hide() gives the two calls different values.
 */
#include "OstrelAlertComponent.h"

#include "OstrelArtwork.h"
#include "OstrelModalPanel.h"

#include <cmath>

OstrelAlertComponent::OstrelAlertComponent (const juce::String& name)
    : juce::Component (name),
      panelImage (OstrelArtwork::get (OstrelArtwork::Id::dialogPanel)),
      panelHiRes (OstrelArtwork::get (OstrelArtwork::Id::dialogPanel, true)),
      titleText_ ("titleText_", juce::String())
{
    setSize (panelImage.getWidth(), panelImage.getHeight());
    loadIcon (iconKind);

    titleText_.setJustificationType (juce::Justification::centred);
    titleText_.setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
    addAndMakeVisible (titleText_);

    const auto okArt = OstrelArtwork::forButtonKind (okButtonKind);
    const auto cancelArt = OstrelArtwork::forButtonKind (cancelButtonKind);
    okButton.setImage (OstrelArtwork::get (okArt), OstrelArtwork::get (okArt, true));
    cancelButton.setImage (OstrelArtwork::get (cancelArt), OstrelArtwork::get (cancelArt, true));
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    okButton.addListener (this);
    cancelButton.addListener (this);

    setVisible (false);
    setWantsKeyboardFocus (true);
    setTitle ("Dalvune TQ5190");
}

OstrelAlertComponent::~OstrelAlertComponent()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

void OstrelAlertComponent::loadIcon (int kind)
{
    // A kind with no icon, such as 2, clears both images, and paint() then draws only the panel.
    const auto art = OstrelArtwork::forIconKind (kind);
    iconImage = art ? OstrelArtwork::get (*art) : juce::Image();
    iconHiRes = art ? OstrelArtwork::get (*art, true) : juce::Image();
}

void OstrelAlertComponent::setMessage (const juce::String& text)
{
    titleText_.setText (text, juce::dontSendNotification);
    setDescription (text);
}

void OstrelAlertComponent::setRestoresParentModal (bool shouldRestore)
{
    restoresParentModal = shouldRestore;
}

void OstrelAlertComponent::show (int buttonCount, int newIconKind)
{
    // Rejected before the modal state is entered, so a bad count leaves the panel as it was.
    if (buttonCount != 1 && buttonCount != 2)
        return;

    OstrelModalPanel::enter (*this, restoresParentModal);

    // The constructor has loaded kind 1, so a first show() with kind 1 loads nothing.
    if (newIconKind != iconKind)
    {
        iconKind = newIconKind;
        loadIcon (iconKind);
    }

    // Fractions of the panel's current size, so they are worked out at each show().
    titleText_.setBoundsRelative (0.1f, 0.3f, 0.8f, 0.4f);

    if (buttonCount == 2)
    {
        okButton.setBounds (16, 307, 132, 51);
        cancelButton.setBounds (179, 307, 132, 51);
        cancelButton.setVisible (true);
    }
    else
    {
        // A lone OK sits in the middle of the 325-pixel artwork: 97 + 132 / 2 = 163.
        okButton.setBounds (97, 307, 132, 51);
        cancelButton.setVisible (false);
    }

    setVisible (true);
    repaint();

    // A screen reader reads the message out as the dialog opens.
    juce::AccessibilityHandler::postAnnouncement (getMessage(), juce::AccessibilityHandler::AnnouncementPriority::high);
}

void OstrelAlertComponent::hide()
{
    OstrelModalPanel::leave (*this, restoresParentModal);
}

void OstrelAlertComponent::okClicked()
{
    hide();
}

void OstrelAlertComponent::cancelClicked()
{
    hide();
}

bool OstrelAlertComponent::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so Return with a modifier held also answers.
    if (key.isKeyCode (juce::KeyPress::returnKey))
        okClicked();
    else if (key.isKeyCode (juce::KeyPress::escapeKey))
        cancelButton.isVisible() ? cancelClicked() : okClicked();
    else
        return false;

    return true;
}

std::unique_ptr<juce::AccessibilityHandler> OstrelAlertComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void OstrelAlertComponent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        okClicked();
    else if (button == &cancelButton)
        cancelClicked();
}

void OstrelAlertComponent::paint (juce::Graphics& g)
{
    OstrelArtwork::drawWhole (g, panelImage, panelHiRes, 0, 0);

    // The overlay is centred with ties to even: with the designed 325-pixel artwork
    // it lands at x 0, 12 pixels below the panel's top.
    const int x = (int) std::nearbyint (getWidth() * 0.5) - iconImage.getWidth() / 2;
    OstrelArtwork::drawWhole (g, iconImage, iconHiRes, x, 12);
}
