#pragma once

#include "Ostrel2StateKickButton.h"

/** A message panel the size of the editor with an icon and OK, or OK and CANCEL.
    Shown, it takes the modal state, so it alone receives input; with
    setRestoresParentModal it borrows the modal state from a parent dialog and hands it
    back when hidden. */
class OstrelAlertComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    explicit OstrelAlertComponent (const juce::String& name);
    ~OstrelAlertComponent() override;

    virtual void setMessage (const juce::String& text);

    /** buttonCount 1 shows OK, 2 shows OK and CANCEL; anything else does nothing.
        iconKind 1 warning, 3 check mark, 4 error. */
    virtual void show (int buttonCount, int iconKind);
    virtual void hide();
    virtual void okClicked();
    virtual void cancelClicked();
    virtual void setRestoresParentModal (bool shouldRestore);

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    /** Return answers OK; Escape answers CANCEL, or OK when that is the only button. */
    bool keyPressed (const juce::KeyPress&) override;

    /** A dialog whose description is its message. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String getMessage() const { return titleText_.getText(); }
    int getIconKind() const noexcept { return iconKind; }

protected:
    juce::Image panelImage, panelHiRes;
    juce::Image iconImage, iconHiRes;
    bool restoresParentModal = false;
    int iconKind = 1;
    int okButtonKind = 1;
    int cancelButtonKind = 3;
    juce::Label titleText_;
    Ostrel2StateKickButton okButton { "OK" };
    Ostrel2StateKickButton cancelButton { "CANCEL" };

private:
    void loadIcon (int kind);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelAlertComponent)
};
