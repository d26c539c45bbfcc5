#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"
#include "RingStages.h"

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
    float getToneTarget() const noexcept { return controls.getTarget(); }
    const Layout& getLayout() const noexcept { return layout; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { controls.snap(); }
    void restFor (int numSamples) noexcept override;

private:
    friend class ModuleModel; // runNetworks

    /** One run of the network on frames of V (double: one ring, Lanes: two). */
    template <typename Isa, typename V, NetworkInput input>
    void processRun (float* left, float* right, int count) noexcept;

    /** Calls f on every building block of the model. */
    template <typename F>
    void forEachBlock (F&& f);

    OnePoleV2 inputHighPass, inputLowPass;
    std::array<DelayingAllpassFilterS, 4> diffuserA, diffuserB;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 4> loopAllpass;
    DelayLineS tapLineA, tapLineB;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> loopLowPass, loopHighPass;
    ModulatorBundle controls; // the smoothed tone and the four modulators

    Layout layout {};
    float decay = 0.0f;

    RingStages ring { loopModAllpass, loopDelay };

    // A run's signals, a frame (one or two doubles) per sample.
    struct Work
    {
        alignas (32) std::array<double, 2 * maxRunLength> inputA, inputB, wet;
        ModulatorBundle::Run controls;
    };

    Work work;
};
