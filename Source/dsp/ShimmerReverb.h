#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "DopplerPitchShifter.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "NetworkModel.h"
#include "OnePole.h"
#include "OnePoleV2.h"
#include "RingStages.h"

#include <array>

/** The shimmer's network: the input joined by a copy an octave up (whose own
    feedback stacks further octaves), through four diffusers into a ring of four loops,
    each a modulated allpass, an allpass, a band-limiting tone stage and a delay line.
    Lengths are primes scaled from 23 kHz.

    The tone stage passes a share of the whole band, DC included, round the ring, so
    what enters the network is first freed of DC by a high-pass a few hertz low. */
struct ShimmerNetwork
{
    struct Layout
    {
        std::array<int, 4> diffuser, loopModAllpass, loopAllpass, loopDelay;
        int modDepth;
        std::array<int, 8> outTap;
    };

    static Layout layoutFor (float sampleRate);

    template <typename F>
    void forEachBlock (F&& f)
    {
        for (auto& b : diffuser) f (b);
        for (auto& b : loopModAllpass) f (b);
        for (auto& b : loopAllpass) f (b);
        for (auto& b : loopDelay) f (b);
        for (auto& b : toneHighPass) f (b);
        for (auto& b : toneLowPass) f (b);

        f (shifter); // it lays out its memory with its rate
        f (dcBlocker);
        f (controls);
    }

    int layOut (float sampleRate);
    void clearState() noexcept { ring.clear(); }

    template <typename Isa, ChannelShape shape>
    void run (const float* left, const float* right, double* wet, int count) noexcept;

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
        alignas (32) std::array<double, 2 * maxRunLength> input, shifted;
        ModulatorBundle::Run controls;
    };

    Work work;
};

extern template class NetworkModel<ShimmerNetwork>;

/** The shimmer model. */
class ShimmerReverb final : public NetworkModel<ShimmerNetwork>
{
public:
    using Layout = ShimmerNetwork::Layout;

    static Layout layoutFor (float rate) { return ShimmerNetwork::layoutFor (rate); }

    /** Corner of the high-pass that keeps DC out of the network: far below anything heard. */
    static constexpr float dcBlockHz = 3.0f;

    ShimmerReverb();

    const Layout& getLayout() const noexcept { return network.layout; }
    float getFeedback() const noexcept { return network.feedback; }
    const DopplerPitchShifter& getShifter() const noexcept { return network.shifter; }

protected:
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override { network.controls.setTarget (value); }
    void applyFixedSettings() override;
    void snapSmoothedValues() override { network.controls.snap(); }
};
