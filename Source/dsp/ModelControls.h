#pragma once

#include <array>
#include <cstddef>

/** The controls a model is played with, named as the host's parameters and in their
    order (ParameterTable::Index without "Bypass" and the reverb type: the fade heard
    when the reverb is switched off and the choice of model are the engine's). Each
    model keeps them in slots of its own numbering; ModuleModel::slotOf is the one
    place the two meet. */
struct ModelControls
{
    enum class Control
    {
        stereoOn,
        reverb,
        tone,
        wetLevel,
        dryLevel
    };

    static constexpr std::array<Control, 5> all { Control::stereoOn, Control::reverb, Control::tone,
                                                  Control::wetLevel, Control::dryLevel };

    float stereoOn = 0.0f, reverb = 0.5f, tone = 0.5f, wetLevel = 0.5f, dryLevel = 0.5f;

    constexpr float operator[] (Control c) const noexcept
    {
        switch (c)
        {
            case Control::stereoOn: return stereoOn;
            case Control::reverb: return reverb;
            case Control::tone: return tone;
            case Control::wetLevel: return wetLevel;
            case Control::dryLevel: return dryLevel;
        }

        return 0.0f;
    }
};
