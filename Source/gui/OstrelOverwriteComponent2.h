#pragma once

#include "OstrelOverwriteComponent.h"

/** The overwrite question inside the save browser: OK saves and closes the browser too. */
class OstrelOverwriteComponent2 : public OstrelOverwriteComponent
{
public:
    using OstrelOverwriteComponent::OstrelOverwriteComponent;

    void okClicked() override;
};
