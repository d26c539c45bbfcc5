#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "NetworkModel.h"
#include "OnePoleV2.h"

#include <array>

/** The hall's network: one long recirculating tank in two halves. Each half begins
    with a feedback mix of plain and low-passed signal, a tone low-pass, two diffusing
    allpasses and a delay, then two segments that each take the input again, pass a
    modulated allpass, one or two allpasses and a delay. The end of the second half
    feeds the start of the first. Eight signed taps form the two outputs. Lengths are
    primes scaled from 34125 Hz.

    The halves take the input by a rule of the hall's own: with StereoOn the left
    channel feeds the first half and the right the second (the other models feed their
    one network the mean); otherwise both halves take the same channel. */
struct HallNetwork
{
    struct Layout
    {
        // First half in signal order, then the second half.
        std::array<int, 10> allpass;   // tankAllpass1 ... tankAllpass10
        std::array<int, 6> delay;      // tankDelay1 ... tankDelay6
        std::array<int, 4> modAllpass; // tankModAllpass1 ... tankModAllpass4
        int modDepth;
        std::array<int, 4> tapLeft, tapRight;
    };

    static Layout layoutFor (float sampleRate);

    template <typename F>
    void forEachBlock (F&& f)
    {
        for (auto* b : { &inputHighPass1, &inputHighPass2, &toneLowPass1, &toneLowPass2, &feedbackLowPass1, &feedbackLowPass2 })
            f (*b);

        for (auto& b : tankAllpass) f (b);
        for (auto& b : tankDelay) f (b);
        for (auto& b : tankModAllpass) f (b);

        f (controls);
    }

    int layOut (float sampleRate);

    // The decay glides back from 0 to its target after a clear (the bundle's clear).
    void clearState() noexcept { loopMemory[0] = loopMemory[1] = 0.0; }

    template <typename Isa, ChannelShape shape>
    void run (const float* left, const float* right, double* wet, int count) noexcept;

    /** The halves' input frames for a run, by the hall's rule. */
    template <ChannelShape shape>
    void takeInput (const float* left, const float* right, int count) noexcept;

    OnePoleV2 inputHighPass1, inputHighPass2, toneLowPass1, toneLowPass2, feedbackLowPass1, feedbackLowPass2;
    std::array<DelayingAllpassFilterS, 10> tankAllpass;
    std::array<DelayLineS, 6> tankDelay;
    std::array<ModDelayingAllpassFilterS, 4> tankModAllpass;
    ModulatorBundle controls; // the smoothed decay and the four modulators

    Layout layout {};

    // The end of the tank, for its start at the next sample, per lane.
    alignas (16) double loopMemory[2] = { 0.0, 0.0 };

    // A run's signals, a frame (one or two doubles) per sample.
    struct Work
    {
        alignas (32) std::array<double, 2 * maxRunLength> firstInput, secondInput;
        alignas (32) std::array<std::array<double, 2 * maxRunLength>, 6> lineOut, segment; // by the line a segment ends in
        alignas (32) std::array<std::array<double, 2 * maxRunLength>, 8> taps;             // left output's four, then the right's
        std::array<double, maxRunLength> decay;
        ModulatorBundle::Run controls;
    };

    Work work;
};

extern template class NetworkModel<HallNetwork>;

/** The hall model. Its parameter slot 1 is unused. */
class ConcertHallReverb final : public NetworkModel<HallNetwork>
{
public:
    static constexpr ParameterSlots hallSlots { 0, 2, 3, 4, 5, 6, 7 };

    using Layout = HallNetwork::Layout;

    static Layout layoutFor (float rate) { return HallNetwork::layoutFor (rate); }

    ConcertHallReverb();

    /** The tone's corner follows the tone at every update. */
    void update() override;

    const Layout& getLayout() const noexcept { return network.layout; }
    float getToneCutoff() const noexcept { return network.toneLowPass1.getCutoff(); }
    float getDecayTarget() const noexcept { return network.controls.getTarget(); }

protected:
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override { toneValue = value; }
    void toneChanged() override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { network.controls.snap(); }

private:
    void applyToneCutoff() noexcept;

    float toneValue = 0.5f;
};
