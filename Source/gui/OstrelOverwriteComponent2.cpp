/*
 * Lets the base class save and hide the question, then closes the browser around it.
 */
#include "OstrelOverwriteComponent2.h"

#include "OstrelFileBrowser.h"

void OstrelOverwriteComponent2::okClicked()
{
    OstrelOverwriteComponent::okClicked();

    if (auto* browser = dynamic_cast<OstrelFileBrowser*> (getParentComponent()))
        browser->hide();
}
