#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the editor's full-size dialogs take and give back the modal state. A nested
    dialog may borrow it from the dialog it lies in, leaving that one on screen but
    inert, and hand it back when it closes. Message thread. */
struct OstrelModalPanel
{
    /** Takes the modal state (and the keyboard focus), from the parent when asked to. */
    static void enter (juce::Component& dialog, bool takeFromParent)
    {
        auto* parent = dialog.getParentComponent();

        if (takeFromParent && parent != nullptr && parent->isCurrentlyModal())
            parent->exitModalState (1);

        if (! dialog.isCurrentlyModal (false))
            dialog.enterModalState (true);
    }

    /** Gives the modal state up, back to the parent when asked to, and hides. */
    static void leave (juce::Component& dialog, bool giveBackToParent)
    {
        dialog.exitModalState (1);

        auto* parent = dialog.getParentComponent();

        if (giveBackToParent && parent != nullptr && ! parent->isCurrentlyModal())
            parent->enterModalState (true);

        dialog.setVisible (false);
    }
};
