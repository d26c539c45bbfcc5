#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"

#include <array>

/** The hall model: one long recirculating tank in two halves. Each half begins with
    a feedback mix of plain and low-passed signal, a tone low-pass, two diffusing
    allpasses and a delay, then two segments that each take the input again, pass a
    modulated allpass, one or two allpasses and a delay. The left input feeds the
    first half, the right input the second, and the end of the second half feeds the
    start of the first. Eight signed taps form the two outputs. Lengths are primes
    scaled from 34125 Hz. Its parameter slot 1 is unused. */
class ConcertHallReverb final : public ModuleModel
{
public:
    static constexpr ParameterSlots hallSlots { 0, 2, 3, 4, 5, 6, 7 };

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

    ConcertHallReverb();

    void setSampleRate (float newSampleRate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    const Layout& getLayout() const noexcept { return layout; }
    float getToneCutoff() const noexcept { return toneLowPass1.getCutoff(); }
    float getDecayTarget() const noexcept { return controls.getTarget(); }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override { toneValue = value; }
    void toneChanged() override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { controls.snap(); }
    void restFor (int numSamples) noexcept override;

private:
    friend class ModuleModel; // runNetworks

    /** One run of the tank on frames of V (double: one tank, Lanes: two). */
    template <typename Isa, typename V, NetworkInput input>
    void processRun (float* left, float* right, int count) noexcept;

    /** Calls f on every building block of the model. */
    template <typename F>
    void forEachBlock (F&& f);

    void applyToneCutoff() noexcept;

    OnePoleV2 inputHighPass1, inputHighPass2, toneLowPass1, toneLowPass2, feedbackLowPass1, feedbackLowPass2;
    std::array<DelayingAllpassFilterS, 10> tankAllpass;
    std::array<DelayLineS, 6> tankDelay;
    std::array<ModDelayingAllpassFilterS, 4> tankModAllpass;
    ModulatorBundle controls; // the smoothed decay and the four modulators

    Layout layout {};
    float toneValue = 0.5f;

    // The end of the tank, for its start at the next sample, per lane.
    alignas (16) double loopMemory[2] = { 0.0, 0.0 };

    // A run's signals, a frame (one or two doubles) per sample.
    struct Work
    {
        alignas (32) std::array<double, 2 * maxRunLength> firstInput, secondInput, wet;
        alignas (32) std::array<std::array<double, 2 * maxRunLength>, 6> lineOut, segment; // by the line a segment ends in
        alignas (32) std::array<std::array<double, 2 * maxRunLength>, 8> taps;             // left output's four, then the right's
        std::array<double, maxRunLength> decay;
        ModulatorBundle::Run controls;
    };

    Work work;
};
