#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "DopplerPitchShifter.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "ModuleModel.h"
#include "OnePole.h"
#include "OnePoleV2.h"
#include "RingStages.h"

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
    void setToneAmount (float value) override { controls.setTarget (value); }
    void applyFixedSettings() override;
    void snapSmoothedValues() override { controls.snap(); }
    void restFor (int numSamples) noexcept override;

private:
    friend class ModuleModel; // runNetworks

    /** One run of the network on frames of V (double: one network, Lanes: two). */
    template <typename Isa, typename V, NetworkInput input>
    void processRun (float* left, float* right, int count) noexcept;

    /** Calls f on every building block of the model. */
    template <typename F>
    void forEachBlock (F&& f);

    std::array<DelayingAllpassFilterS, 4> diffuser;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 4> loopAllpass;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> toneHighPass, toneLowPass;
    DopplerPitchShifter shifter;
    OnePole dcBlocker;
    ModulatorBundle controls; // the smoothed tone and the four modulators

    Layout layout {};
    float feedback = 0.0f;

    RingStages ring { loopModAllpass, loopDelay };

    // A run's signals, a frame (one or two doubles) per sample.
    struct Work
    {
        alignas (32) std::array<double, 2 * maxRunLength> input, shifted, wet;
        ModulatorBundle::Run controls;
    };

    Work work;
};
