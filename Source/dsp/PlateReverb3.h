#pragma once

#include "ChirpFractionalDelay.h"
#include "ChirpHighDS.h"
#include "CrossHigh10k.h"
#include "CrossLow10k.h"
#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "NetworkModel.h"
#include "OnePoleV2.h"
#include "RingStages.h"

#include <array>

/** The plate's network. The input is split at 10 kHz: the band below runs through a
    100-stage dispersive allpass cascade at a reduced rate, which smears each
    transient into a falling chirp as a metal plate does, and the band above is
    delayed to stay with it. The recombined signal is high-passed, diffused and fed
    to a ring of four stages (modulated allpass, two allpasses, tone low-pass, delay
    line). Lengths are primes scaled from 46 kHz. */
struct PlateNetwork
{
    struct Layout
    {
        std::array<int, 4> diffuser, loopModAllpass, loopDelay;
        std::array<int, 8> loopAllpass;
        int modDepth;
        std::array<int, 4> tapLeft, tapRight;
    };

    static Layout layoutFor (float sampleRate);

    template <typename F>
    void forEachBlock (F&& f)
    {
        f (inputHighPass);

        for (auto& b : diffuser) f (b);
        for (auto& b : loopModAllpass) f (b);
        for (auto& b : loopAllpass) f (b);
        for (auto& b : loopDelay) f (b);
        for (auto& b : loopLowPass) f (b);

        f (controls);
        f (dispersion);
        f (highSplit1);
        f (highSplit2);
        f (lowSplit1);
        f (lowSplit2);
        f (highBandDelay);
    }

    int layOut (float sampleRate);

    void clearState() noexcept
    {
        ring.clear();

        // The first sample after a clear always runs the dispersion.
        decimationCounter = 0;
    }

    /** Only the counter's place in its cycle matters: each sample masks it first. */
    void skipState (juce::int64 numSamples) noexcept
    {
        decimationCounter = (int) ((decimationCounter + (numSamples & decimationMask)) & decimationMask);
    }

    template <typename Isa, ChannelShape shape>
    void run (const float* left, const float* right, double* wet, int count) noexcept;

    /** The band split B(x) of the run's input frames and the input high-pass after
        it, in place: nothing in it depends on the network, and the dispersion takes
        the run's reduced-rate samples in one pass. The high-pass rides in the split's
        last loop, beside its filters, instead of a pass of its own. */
    template <typename Isa, typename V>
    void splitBands (double* frames, int count) noexcept;

    OnePoleV2 inputHighPass;
    std::array<DelayingAllpassFilterS, 4> diffuser;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 8> loopAllpass;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> loopLowPass;
    ModulatorBundle controls;
    ChirpHighDS dispersion;
    CrossHigh10k highSplit1, highSplit2;
    CrossLow10k lowSplit1, lowSplit2;
    ChirpFractionalDelay highBandDelay;

    Layout layout {};
    int decimation = 2, decimationMask = 1, decimationCounter = 0;
    float decay = 0.0f;

    RingStages ring { loopModAllpass, loopDelay };

    // A run's signals, a frame (one or two doubles) per sample.
    struct Work
    {
        alignas (32) std::array<double, 2 * maxRunLength> input, reduced, highBand;
        std::array<bool, maxRunLength> reducedStep;
        ModulatorBundle::Run controls;
    };

    Work work;
};

extern template class NetworkModel<PlateNetwork>;

/** The plate model. */
class PlateReverb3 final : public NetworkModel<PlateNetwork>
{
public:
    using Layout = PlateNetwork::Layout;

    static Layout layoutFor (float rate) { return PlateNetwork::layoutFor (rate); }

    PlateReverb3();

    const Layout& getLayout() const noexcept { return network.layout; }
    int getDecimation() const noexcept { return network.decimation; }
    int getDecimationMask() const noexcept { return network.decimationMask; }
    const ChirpFractionalDelay& getHighBandDelay() const noexcept { return network.highBandDelay; }

protected:
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override;
};
