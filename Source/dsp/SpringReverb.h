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
    through the tone shelf. Its lines are sized for the rate it is prepared at. */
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
    float getToneShelfDb() const noexcept { return toneFilter1.getGainDb(); }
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

private:
    template <bool wide, bool oversampledBand>
    void stereoLoop (float* left, float* right, int numSamples) noexcept;

    template <bool wide, bool oversampledBand>
    void stereoChunk (float* left, float* right, int count) noexcept;

    template <bool oversampledBand>
    void monoLoop (float* samples, int numSamples) noexcept;

    template <bool oversampledBand>
    void monoChunk (float* samples, int count) noexcept;

    void designSpring (int spring);
    void applyToneSettings() noexcept;

    ChirpLowDS lowCascade1, lowCascade2;
    ChirpHighDS highCascade1, highCascade2;
    ChirpFractionalDelay bypassDelay1, bypassDelay2;
    WavetableSineOsc modulator1;
    WavetableCosOsc modulator2;
    ChirpDelayLine lowLine1, lowLine2, highLine1, highLine2;
    CrossHigh10k bypassHigh1, bypassHigh2, bypassHigh3, bypassHigh4;
    CrossLow10k cascadeLow1, cascadeLow2, cascadeLow3, cascadeLow4;
    BiquadFilter toneFilter1, toneFilter2;
    OnePole inputHighPass, lowHighPass1, lowHighPass2, highHighPass1, highHighPass2;
    ChirpEq chirpEq;
    SpringLowpassFilter outputLowPass;
    ChirpDownSampleFilter decimFilter1, decimFilter2, decimFilter3, decimFilter4;
    std::array<LP4k2_6P, 8> overFilter;
    std::array<float, noiseTableSize> noiseTable {};
    std::array<int, 4> noiseStarts {};

    // A block runs in chunks short enough that every feedback path within one (through
    // the four lines and the input taps) reaches back before the chunk: each section can
    // then run over the whole chunk on its own, with the same arithmetic per sample.
    static constexpr int maxChunk = 256;
    int chunkSize = 1;

    struct Chunk
    {
        std::array<float, maxChunk> m1, m2;
        // Line outputs: the high lines' first, then the low lines' through the tone filter.
        std::array<double, maxChunk> line1L, line1R, line2L, line2R;
        // The high sections' sums (the bypassed band until the cascade part is added).
        std::array<double, maxChunk> h1L, h1R, h2L, h2R;
        // The low sections' outputs.
        std::array<double, maxChunk> q1L, q1R, q2L, q2R;
        // The reduced-rate samples the cascades run over.
        std::array<double, 2 * maxChunk> s1L, s1R, s2L, s2R;
    };

    Chunk chunk;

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

    // Previous outputs of the low and high recirculation and the previous high sums,
    // by spring (1, 2) and lane (left, right).
    double p1L = 0.0, p2L = 0.0, p1R = 0.0, p2R = 0.0;
    double g1L = 0.0, g2L = 0.0, g1R = 0.0, g2R = 0.0;
    double c1L = 0.0, c2L = 0.0, c1R = 0.0, c2R = 0.0;

    int lowCounter = 0, highCounter = 0;
    int lowFactor = 5, lowLimit = 4, highFactor = 2, highMask = 1;
    bool oversampled = false;
    float reverbAmount = 0.0f, toneAmount = 0.0f;
};
