#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <array>

/** The room model: a band-limited input, two chains of four diffusing allpasses and
    a ring of four stages (modulated allpass, allpass, damping with tone, delay line).
    Sixteen taps weighted 0.8, 0.7, 0.6 and 0.5 form the wet output. Every length is
    a prime scaled from 44.1 kHz. */
class RoomReverb final : public ModuleModel
{
public:
    /** Every length and tap distance at one sample rate. */
    struct Layout
    {
        std::array<int, 4> diffuserA, diffuserB, loopModAllpass, loopAllpass, loopDelay;
        int tapLineA, tapLineB, modDepth;
        std::array<int, 4> tapLeftLoop, tapRightLoop, tapLeftA, tapRightA;
    };

    static Layout layoutFor (float sampleRate);

    RoomReverb();

    void setSampleRate (float newSampleRate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    float getDecay() const noexcept { return decay; }
    float getToneTarget() const noexcept { return toneTarget; }
    const Layout& getLayout() const noexcept { return layout; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { toneSmoothed = toneTarget; }

private:
    void processStereoOn (float* left, float* right, int numSamples) noexcept;
    void processStereoOff (float* left, float* right, int numSamples) noexcept;

    /** Advances the tone smoothing and the four modulators by one sample. */
    void stepControls (float (&modulation)[4]) noexcept;

    OnePoleV2 inputHighPass, inputLowPass;
    std::array<DelayingAllpassFilterS, 4> diffuserA, diffuserB;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 4> loopAllpass;
    DelayLineS tapLineA, tapLineB;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> loopLowPass, loopHighPass;
    WavetableCosOsc modulator1;
    WavetableSineOsc modulator2;
    WavetableCosOsc modulator3;
    WavetableSineOsc modulator4;

    Layout layout {};
    float toneSmoothing = 0.0f;
    float toneSmoothed = 0.0f;
    float toneTarget = 0.0f;
    float decay = 0.0f;
    double loopMemoryLeft = 0.0;
    double loopMemoryRight = 0.0;
};
