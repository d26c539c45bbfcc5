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
#include "NetworkModel.h"
#include "OnePole.h"
#include "SpringLowpassFilter.h"
#include "StereoStorage.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <array>

/** The spring's network: two reverb springs, each on both channels. A spring's low
    section runs a long allpass cascade at a reduced rate (about 8.8 kHz) for the slow
    falling chirps; its high section runs a second cascade on the band above 4.2 kHz
    and passes the band above 10 kHz around it through a matched delay. Both
    recirculate through modulated delay lines with in-place echo taps, the low one
    through the tone shelf. Its lines are sized for the rate it is prepared at.

    The spring's rule for the channel shapes: every frame carries both springs side
    by side (Frame), spring 1's channels then spring 2's: four lanes for a stereo
    block, two for a mono one. With StereoOn (ChannelShape::shared) each lane reads
    input taps and a sign of its own; without it both channels of a spring read the
    same taps. Its lines keep a channel each, so a change of shape keeps the tails.

    Where the design gives each spring (or each spring and channel) a filter of its
    own with the same settings, one filter runs them all as lanes: cascadeLowIn is
    cascadeLow1 and cascadeLow3, cascadeLowOut cascadeLow2 and cascadeLow4,
    bypassHighIn and bypassHighOut the pairs bypassHigh1, 3 and 2, 4, and so on; the
    cascades give each spring's lanes its own coefficient. The delays differ between
    the springs, so the lines and the bypass delays stay one per spring. */
struct SpringNetwork
{
    static constexpr int noiseTableSize = ChirpDelayLine::noiseTableSize;
    static constexpr bool keepsTailsAcrossShapes = true;
    static constexpr bool laysOutAtConstruction = true;

    /** The lengths and taps the spring design gives at a sample rate. */
    struct Layout
    {
        std::array<int, 2> lowLine, highLine, bypassDelay;
        int tapLow1, tapLow2, tapHigh1, tapHigh2;
        int tapLow1Wide, tapLow2Wide, tapHigh1Wide, tapHigh2Wide;
    };

    /** The lengths and taps at a rate, as prepare() sets them. */
    static Layout layoutFor (float sampleRate);

    /** A frame of the shape: both springs, each with the shape's channels. */
    template <ChannelShape shape>
    using Frame = std::conditional_t<shape == ChannelShape::mono, Lanes, Lanes4>;

    template <typename F>
    void forEachBlock (F&& f)
    {
        f (lowCascade);
        f (highCascade);
        f (bypassDelay1);
        f (bypassDelay2);
        f (modulator1);
        f (modulator2);
        f (lowLine1);
        f (lowLine2);
        f (highLine1);
        f (highLine2);
        f (bypassHighIn);
        f (bypassHighOut);
        f (cascadeLowIn);
        f (cascadeLowOut);
        f (toneFilter);
        f (inputHighPass);
        f (lowHighPass);
        f (highHighPass);
        f (chirpEq);
        f (outputLowPass);
        f (decimFilterIn);
        f (decimFilterOut);
        f (overIn);
        f (overUp);
        f (overDown);
        f (overOut);
    }

    /** The noise walk of all four lines, and where each starts: once, at construction. */
    void makeNoise();

    int layOut (float sampleRate);
    void clearState() noexcept;
    void skipState (juce::int64 numSamples) noexcept;

    template <typename Isa, ChannelShape shape>
    void run (const float* left, const float* right, double* wet, int count) noexcept;

    /** Each lane's input taps, channel and recirculation sign for a shape. */
    struct Taps
    {
        std::array<int, 4> high, low, channel;
    };

    template <ChannelShape shape>
    Taps tapsFor (double gain, Frame<shape>& signedGain) const noexcept;

    // The stages of a run, in order. Each section first reads what its lines return
    // for the whole run (the recirculation it hears is already in them) and writes
    // its own output into them last.

    /** The modulation of the run and its input, high-passed, into the input ring. */
    template <typename V>
    void takeInput (const float* left, const float* right, int count) noexcept;

    /** The high sections: the band above 4.2 kHz through the high cascade at its
        reduced rate, the band above 10 kHz around it. */
    template <typename Isa, typename V>
    void highSection (const Taps& taps, V signedGain, int count) noexcept;

    /** The low sections, up to their reduced-rate cascade: returns where the reduced
        rate's counter stood at the run's start, for the output. */
    template <typename Isa, typename V, bool oversampledBand>
    int lowSection (const Taps& taps, V signedGain, int count) noexcept;

    /** The low sections back at the full rate, into their lines, and the wet output.
        stuffedInReach: at most one reduced-rate sample lies in the reach of the filter
        that brings them back up. */
    template <typename V, bool oversampledBand, bool stuffedInReach>
    void output (double* wet, int lowCounterAtStart, int count) noexcept;

    /** A tap of the input ring for each lane, `i` samples into the run. */
    template <typename V>
    V inputAt (const Taps& taps, int i, const std::array<int, 4>& distances) const noexcept;

    void designSpring (int spring, float sampleRate);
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
    };

    Work work;

    // The high-passed input, read at the springs' taps: a power of two of samples.
    StereoStorage inputBuffer;
    int inputMask = 0;

    // The lengths and taps of the rate set, worked out once by layOut.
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

extern template class NetworkModel<SpringNetwork>;

/** The spring model. */
class SpringReverb final : public NetworkModel<SpringNetwork>
{
public:
    static constexpr int noiseTableSize = SpringNetwork::noiseTableSize;
    using Layout = SpringNetwork::Layout;

    static Layout layoutFor (float rate) { return SpringNetwork::layoutFor (rate); }

    SpringReverb();

    //==============================================================================
    Layout getLayout() const noexcept;
    const ChirpDelayLine& getLowLine (int spring) const noexcept { return spring == 0 ? network.lowLine1 : network.lowLine2; }
    const ChirpDelayLine& getHighLine (int spring) const noexcept { return spring == 0 ? network.highLine1 : network.highLine2; }
    const ChirpEq& getChirpEq() const noexcept { return network.chirpEq; }
    float getFeedback() const noexcept { return network.feedback; }
    float getToneShelfDb() const noexcept { return network.toneFilter.getGainDb(); }
    int getLowFactor() const noexcept { return network.lowFactor; }
    int getHighFactor() const noexcept { return network.highFactor; }
    int getHighMask() const noexcept { return network.highMask; }
    bool isOversampled() const noexcept { return network.oversampled; }
    const float* getNoiseTable() const noexcept { return network.noiseTable.data(); }
    int getNoiseStart (int line) const noexcept { return network.noiseStarts[(size_t) line]; }
    int getInputCapacity() const noexcept { return network.inputMask + 1; }

protected:
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void toneChanged() override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override;
};
