#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "NetworkModel.h"
#include "OnePoleV2.h"
#include "RingStages.h"

#include <array>

/** The room's network: a band-limited input, two chains of four diffusing allpasses
    and a ring of four stages (modulated allpass, allpass, damping with tone, delay
    line). Sixteen taps weighted 0.8, 0.7, 0.6 and 0.5 form the wet output. Every
    length is a prime scaled from 44.1 kHz. */
struct RoomNetwork
{
    /** Every length and tap distance at one sample rate. */
    struct Layout
    {
        std::array<int, 4> diffuserA, diffuserB, loopModAllpass, loopAllpass, loopDelay;
        int tapLineA, tapLineB, modDepth;
        std::array<int, 4> tapLeftLoop, tapRightLoop, tapLeftA, tapRightA;
    };

    static Layout layoutFor (float sampleRate);

    template <typename F>
    void forEachBlock (F&& f)
    {
        f (inputHighPass);
        f (inputLowPass);

        for (auto* chain : { &diffuserA, &diffuserB, &loopAllpass })
            for (auto& b : *chain)
                f (b);

        for (auto& b : loopModAllpass) f (b);

        f (tapLineA);
        f (tapLineB);

        for (auto& b : loopDelay) f (b);
        for (auto& b : loopLowPass) f (b);
        for (auto& b : loopHighPass) f (b);

        f (controls);
    }

    int layOut (float sampleRate);
    void clearState() noexcept { ring.clear(); }

    template <typename Isa, ChannelShape shape>
    void run (const float* left, const float* right, double* wet, int count) noexcept;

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
        alignas (32) std::array<double, 2 * maxRunLength> inputA, inputB;
        ModulatorBundle::Run controls;
    };

    Work work;
};

extern template class NetworkModel<RoomNetwork>;

/** The room model. */
class RoomReverb final : public NetworkModel<RoomNetwork>
{
public:
    using Layout = RoomNetwork::Layout;

    static Layout layoutFor (float rate) { return RoomNetwork::layoutFor (rate); }

    RoomReverb();

    float getDecay() const noexcept { return network.decay; }
    float getToneTarget() const noexcept { return network.controls.getTarget(); }
    const Layout& getLayout() const noexcept { return network.layout; }

protected:
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { network.controls.snap(); }
};
