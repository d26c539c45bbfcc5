#pragma once

#include "DspBase.h"
#include "RateBands.h"

/** Base of the slow modulation oscillators: frequency, an increment per sample
    from update(), and a glide that moves the increment in a straight line over
    1024 to 8192 samples (by rate) whenever it changes. */
class OscBaseClass : public DspBase
{
public:
    OscBaseClass()
    {
        name = "DspBase";
        OscBaseClass::clear();
        OscBaseClass::initialise();
    }

    void setSampleRate (float newSampleRate) override
    {
        DspBase::setSampleRate (newSampleRate);
        glideLength = RateBands::rampLength (newSampleRate);
        glideInverse = 1.0f / (float) glideLength;
    }

    void clear() override { phase = 0.0f; }

    void initialise() override
    {
        frequency = 0.0f;
        increment = 0.0f;
        glideCount = 0;
        glideStep = 0.0f;
        glideIncrement = 0.0f;
        glideTarget = 0.0f;
    }

    void update() override { increment = frequency / sampleRate; }

    void setFrequency (float hz) noexcept { frequency = hz; }
    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }

    /** The next gliding steps use the current increment at once. */
    void snapIncrement() noexcept
    {
        glideStep = 0.0f;
        glideCount = glideLength;
        glideIncrement = increment;
        glideTarget = increment;
    }

    virtual float processSample() = 0;

    float getIncrement() const noexcept { return increment; }
    float getGlideIncrement() const noexcept { return glideIncrement; }

protected:
    /** One glide step: a new increment restarts the glide from wherever it is. */
    float glideStepIncrement() noexcept
    {
        // NaN compares unequal to everything, so a NaN on either side restarts too.
        if (glideTarget != increment)
        {
            glideTarget = increment;
            glideCount = 0;
            glideStep = (increment - glideIncrement) * glideInverse;
        }

        if (glideCount < glideLength)
        {
            ++glideCount;
            glideIncrement += glideStep; // no final snap: the sum lands within float rounding
        }

        return glideIncrement;
    }

    float frequency = 0.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    int glideCount = 0;
    int glideLength = 0;
    float glideStep = 0.0f;
    float glideIncrement = 0.0f;
    float glideTarget = 0.0f;
    float glideInverse = 0.0f;
};
