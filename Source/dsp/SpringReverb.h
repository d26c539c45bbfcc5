#pragma once

#include "BiquadFilter.h"
#include "ChirpDelayLine.h"
#include "ChirpDownSampleFilter.h"
#include "ChirpEq.h"
#include "ChirpFractionalDelay.h"
#include "ChirpHighDS.h"
#include "ChirpLowDS.h"
#include "CrossHigh10k.h"
#include "CrossLow10k.h"
#include "LP4k2_6P.h"
#include "ModuleModel.h"
#include "OnePole.h"
#include "SpringLowpassFilter.h"
#include "StereoStorage.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <array>

/** The spring model: two reverb springs, each on both channels. A spring's low
    section runs a long allpass cascade at a reduced rate (about 8.8 kHz) for the
    slow falling chirps; its high section runs a second cascade on the band above
    4.2 kHz and passes the band above 10 kHz around it through a matched delay. Both
    recirculate through modulated delay lines with in-place echo taps, the low one
    through the tone shelf. Its lines are sized for the rate it is prepared at.

    The network is written once, over frames that carry both springs side by side:
    spring 1's channels, then spring 2's (four lanes for a stereo block, two for a
    mono one). Where the design gives each spring (or each spring and channel) a
    filter of its own with the same settings, one filter runs them all as lanes:
    cascadeLowIn is cascadeLow1 and cascadeLow3, cascadeLowOut cascadeLow2 and
    cascadeLow4, bypassHighIn and bypassHighOut the pairs bypassHigh1, 3 and 2, 4,
    and so on; the cascades give each spring's lanes its own coefficient. The
    delays differ between the springs, so the lines and the bypass delays stay one
    per spring. */
class SpringReverb final : public ModuleModel
{
public:
    static constexpr int noiseTableSize = ChirpDelayLine::noiseTableSize;

    /** The lengths and taps the spring design gives at a sample rate. */
    struct Layout
    {
        std::array<int, 2> lowLine, highLine, bypassDelay;
        int tapLow1, tapLow2, tapHigh1, tapHigh2;
        int tapLow1Wide, tapLow2Wide, tapHigh1Wide, tapHigh2Wide;
    };

    /** The lengths and taps at a rate, as prepare() sets them. */
    static Layout layoutFor (float sampleRate);

    SpringReverb();

    void setSampleRate (float newSampleRate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    //==============================================================================
    Layout getLayout() const noexcept;
    const ChirpDelayLine& getLowLine (int spring) const noexcept { return spring == 0 ? lowLine1 : lowLine2; }
    const ChirpDelayLine& getHighLine (int spring) const noexcept { return spring == 0 ? highLine1 : highLine2; }
    const ChirpEq& getChirpEq() const noexcept { return chirpEq; }
    float getFeedback() const noexcept { return feedback; }
    float getToneShelfDb() const noexcept { return toneFilter.getGainDb(); }
    int getLowFactor() const noexcept { return lowFactor; }
    int getHighFactor() const noexcept { return highFactor; }
    int getHighMask() const noexcept { return highMask; }
    bool isOversampled() const noexcept { return oversampled; }
    const float* getNoiseTable() const noexcept { return noiseTable.data(); }
    int getNoiseStart (int line) const noexcept { return noiseStarts[(size_t) line]; }
    int getInputCapacity() const noexcept { return inputMask + 1; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void toneChanged() override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override;
    void restFor (int numSamples) noexcept override;

private:
    /** One run of both springs on frames of V: Lanes4 for a stereo block (spring 1
        left and right, then spring 2), Lanes for a mono one (spring 1, spring 2).
        With StereoOn (wide) each lane reads its own input taps and signs. */
    template <typename Isa, typename V, bool wide, bool oversampledBand>
    void processRun (float* left, float* right, int count) noexcept;

    /** Calls f on every building block of the model. */
    template <typename F>
    void forEachBlock (F&& f);

    void designSpring (int spring);
    void applyToneSettings() noexcept;

    ChirpLowDS lowCascade;   // both springs' low chirps, each spring with its coefficient
    ChirpHighDS highCascade; // both springs' high chirps
    ChirpFractionalDelay bypassDelay1, bypassDelay2;
    WavetableSineOsc modulator1;
    WavetableCosOsc modulator2;
    ChirpDelayLine lowLine1, lowLine2, highLine1, highLine2;
    CrossHigh10k bypassHighIn, bypassHighOut;
    CrossLow10k cascadeLowIn, cascadeLowOut;
    BiquadFilter toneFilter;
    OnePole inputHighPass, lowHighPass, highHighPass;
    ChirpEq chirpEq;
    SpringLowpassFilter outputLowPass;
    ChirpDownSampleFilter decimFilterIn, decimFilterOut;

    // Between 46 and 68 kHz, around the twice-oversampled low sections: in at the
    // rate, up and down at twice it, out at the rate.
    LP4k2_6P overIn, overUp, overDown, overOut;

    std::array<float, noiseTableSize> noiseTable {};
    std::array<int, 4> noiseStarts {};

    // A block runs in runs short enough that every feedback path within one (through
    // the four lines and the input taps) reaches back before the run: each section can
    // then run over the whole run on its own, with the same arithmetic per sample.

    // A run's signals, a frame (both springs' lanes) per sample.
    struct Work
    {
        std::array<float, maxRunLength> m1, m2;
        // Line outputs: the high lines' first, then the low lines' through the tone filter.
        alignas (32) std::array<double, 4 * maxRunLength> line;
        // The high sections' sums (the bypassed band until the cascade part is added).
        alignas (32) std::array<double, 4 * maxRunLength> high;
        // The low sections' outputs.
        alignas (32) std::array<double, 4 * maxRunLength> low;
        // The reduced-rate samples the cascades run over.
        alignas (32) std::array<double, 8 * maxRunLength> reduced;
        // The wet output, a frame per channel.
        alignas (32) std::array<double, 2 * maxRunLength> wet;
    };

    Work work;

    // The high-passed input, read at the springs' taps: a power of two of samples.
    StereoStorage inputBuffer;
    int inputMask = 0;

    // The lengths and taps of the rate set, worked out once by setSampleRate.
    Layout rateLayout {};
    int inputIndex = 0;
    int tapLow1 = 1, tapLow2 = 1, tapHigh1 = 1, tapHigh2 = 1;
    int tapLow1Wide = 1, tapLow2Wide = 1, tapHigh1Wide = 1, tapHigh2Wide = 1;

    // All four recirculation gains are always equal; one value serves them.
    float feedback = 0.0f;

    // Per lane: the previous outputs of the high and the low lines, and the previous
    // high sums (the coupling into the low sections).
    alignas (32) double highReturn[4] = {}, lowReturn[4] = {}, coupling[4] = {};

    int lowCounter = 0, highCounter = 0;
    int lowFactor = 5, lowLimit = 4, highFactor = 2, highMask = 1;
    bool oversampled = false;
    float reverbAmount = 0.0f, toneAmount = 0.0f;
};
