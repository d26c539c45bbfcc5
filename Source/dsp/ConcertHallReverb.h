#pragma once

#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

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
    float getDecayTarget() const noexcept { return decayTarget; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override { toneValue = value; }
    void toneChanged() override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override { decaySmoothed = decayTarget; }

private:
    template <bool twoTanks>
    void stereoLoop (float* left, float* right, int numSamples) noexcept;

    /** The tank on one pair of inputs, all blocks on their left-channel state. */
    void runTank (double a, double b, double g, const float (&m)[4]) noexcept;

    /** The tank on both channels at once, each with its own states and memory. */
    void runTanks (double left, double right, double g, const float (&m)[4]) noexcept;

    void applyToneCutoff() noexcept;
    void stepControls (float (&modulation)[4]) noexcept;
    double leftTaps() const noexcept;

    /** The left output's taps on both tanks: the two-tank outputs. */
    Lanes bothTaps() const noexcept;

    OnePoleV2 inputHighPass1, inputHighPass2, toneLowPass1, toneLowPass2, feedbackLowPass1, feedbackLowPass2;
    std::array<DelayingAllpassFilterS, 10> tankAllpass;
    std::array<DelayLineS, 6> tankDelay;
    std::array<ModDelayingAllpassFilterS, 4> tankModAllpass;
    WavetableCosOsc modulator1;
    WavetableSineOsc modulator2;
    WavetableCosOsc modulator3;
    WavetableSineOsc modulator4;

    Layout layout {};
    float decayTarget = 0.0f, decaySmoothed = 0.0f, decaySmoothing = 0.0f, toneValue = 0.5f;
    // Left, right: written and read back as one frame, since a frame read over two
    // separate stores waits for both to reach the cache.
    alignas (16) double loopMemory[2] = { 0.0, 0.0 };
};
