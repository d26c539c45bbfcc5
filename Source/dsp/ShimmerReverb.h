#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "DopplerPitchShifter.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModuleModel.h"
#include "OnePole.h"
#include "OnePoleV2.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <array>

/** The shimmer model: the input joined by a copy an octave up (whose own feedback
    stacks further octaves), through four diffusers into a ring of four loops, each a
    modulated allpass, an allpass, a band-limiting tone stage and a delay line.
    Lengths are primes scaled from 23 kHz.

    The tone stage passes a share of the whole band, DC included, round the ring, so
    what enters the network is first freed of DC by a high-pass a few hertz low. */
class ShimmerReverb final : public ModuleModel
{
public:
    struct Layout
    {
        std::array<int, 4> diffuser, loopModAllpass, loopAllpass, loopDelay;
        int modDepth;
        std::array<int, 8> outTap;
    };

    static Layout layoutFor (float sampleRate);

    /** Corner of the high-pass that keeps DC out of the network: far below anything heard. */
    static constexpr float dcBlockHz = 3.0f;

    ShimmerReverb();

    void setSampleRate (float newSampleRate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    const Layout& getLayout() const noexcept { return layout; }
    float getFeedback() const noexcept { return feedback; }
    const DopplerPitchShifter& getShifter() const noexcept { return shifter; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override { toneTarget = value; }
    void applyFixedSettings() override;
    void snapSmoothedValues() override { toneSmoothed = toneTarget; }

private:
    template <bool wide>
    void stereoLoop (float* left, float* right, int numSamples) noexcept;

    void stepControls (float (&modulation)[4]) noexcept;

    std::array<DelayingAllpassFilterS, 4> diffuser;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 4> loopAllpass;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> toneHighPass, toneLowPass;
    DopplerPitchShifter shifter;
    OnePole dcBlocker;
    WavetableCosOsc modulator1;
    WavetableSineOsc modulator2;
    WavetableCosOsc modulator3;
    WavetableSineOsc modulator4;

    Layout layout {};
    float feedback = 0.0f, toneTarget = 0.0f, toneSmoothed = 0.0f, toneSmoothing = 0.0f;
    double ringReturnLeft = 0.0, ringReturnRight = 0.0;
};
