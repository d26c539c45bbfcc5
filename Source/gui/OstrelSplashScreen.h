#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about panel: a full-size picture with the version filled in at run time. It
    takes the modal state while shown and closes on any click. */
class OstrelSplashScreen : public juce::Component
{
public:
    explicit OstrelSplashScreen (const juce::String& name);

    void mouseDown (const juce::MouseEvent&) override;

    /** Escape, Return and Space close it, as a click does. */
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;

    virtual void show();
    virtual void hide();

    void setVersionText (const juce::String& text);

private:
    juce::Image image, hiResImage;
    std::unique_ptr<juce::Label> versionLabel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelSplashScreen)
};
