/*
 * Shows the about picture modally and closes it again on a click or on one of three keys. The
 * component takes its size from the standard image, and the paint step hands both resolutions to
 * the artwork helper. Showing enters the modal state, and each way of closing ends in the same
 * hide step, which leaves it.
 */
#include "OstrelSplashScreen.h"

#include "OstrelArtwork.h"

OstrelSplashScreen::OstrelSplashScreen (const juce::String& name)
    : juce::Component (name),
      image (OstrelArtwork::get (OstrelArtwork::Id::aboutPanel)),
      hiResImage (OstrelArtwork::get (OstrelArtwork::Id::aboutPanel, true))
{
    setSize (image.getWidth(), image.getHeight());

    versionLabel_ = std::make_unique<juce::Label> ("versionLabel_", juce::String());
    versionLabel_->setJustificationType (juce::Justification::bottomLeft);
    versionLabel_->setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
    // The about artwork has the word "Version" ending at x 146 in a row at y 112, 16 high, so this
    // box continues that row 4 pixels further right.
    versionLabel_->setBounds (150, 112, 100, 16);
    // Clicks anywhere close the panel, the version text included.
    versionLabel_->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*versionLabel_);

    setVisible (false);
    setWantsKeyboardFocus (true);
    setTitle ("About Dalvune TQ5190");
}

void OstrelSplashScreen::setVersionText (const juce::String& text)
{
    versionLabel_->setText (text, juce::dontSendNotification);
    setDescription ("Version " + text);
}

void OstrelSplashScreen::show()
{
    // Passing false asks whether the panel is modal at all, not just frontmost, so a second call
    // does not enter the state twice.
    if (! isCurrentlyModal (false))
        enterModalState (true);

    setVisible (true);
}

void OstrelSplashScreen::hide()
{
    exitModalState (1);
    setVisible (false);
}

void OstrelSplashScreen::mouseDown (const juce::MouseEvent&)
{
    hide();
}

bool OstrelSplashScreen::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey) && ! key.isKeyCode (juce::KeyPress::returnKey)
        && ! key.isKeyCode (juce::KeyPress::spaceKey))
        return false;

    hide();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> OstrelSplashScreen::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void OstrelSplashScreen::paint (juce::Graphics& g)
{
    if (image.isValid())
        OstrelArtwork::drawFrame (g, image, hiResImage, image.getBounds(), getLocalBounds());
}
