#pragma once

#include "ChirpFractionalDelay.h"
#include "ChirpHighDS.h"
#include "CrossHigh10k.h"
#include "CrossLow10k.h"
#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <array>

/** The plate model. The input is split at 10 kHz: the band below runs through a
    100-stage dispersive allpass cascade at a reduced rate, which smears each
    transient into a falling chirp as a metal plate does, and the band above is
    delayed to stay with it. The recombined signal is high-passed, diffused and fed
    to a ring of four stages (modulated allpass, two allpasses, tone low-pass, delay
    line). Lengths are primes scaled from 46 kHz. */
class PlateReverb3 final : public ModuleModel
{
public:
    struct Layout
    {
        std::array<int, 4> diffuser, loopModAllpass, loopDelay;
        std::array<int, 8> loopAllpass;
        int modDepth;
        std::array<int, 4> tapLeft, tapRight;
    };

    static Layout layoutFor (float sampleRate);

    PlateReverb3();

    void setSampleRate (float newSampleRate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    const Layout& getLayout() const noexcept { return layout; }
    int getDecimation() const noexcept { return decimation; }
    int getDecimationMask() const noexcept { return decimationMask; }
    const ChirpFractionalDelay& getHighBandDelay() const noexcept { return highBandDelay; }

protected:
    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;
    void setReverbAmount (float value) override;
    void setToneAmount (float value) override;
    void applyFixedSettings() override;
    void snapSmoothedValues() override;

private:
    /** Samples whose band split is computed ahead of the network at a time. */
    static constexpr int chunkLength = 256;

    enum class Split
    {
        wide,   // one band split of the mean of both channels
        stereo, // one per channel
        mono
    };

    /** The band split B(x) of up to chunkLength samples into bandLeft (and bandRight):
        nothing in it depends on the network, so it runs ahead of it, and the
        dispersion takes the chunk's reduced-rate samples in one pass. */
    void splitBands (const float* left, const float* right, int numSamples, Split split) noexcept;

    template <bool wide>
    void stereoLoop (float* left, float* right, int numSamples) noexcept;

    void monoLoop (float* samples, int numSamples) noexcept;

    /** Advances the tone smoothing and the four modulators by one sample. */
    void stepControls (float (&modulation)[4]) noexcept;

    OnePoleV2 inputHighPass;
    std::array<DelayingAllpassFilterS, 4> diffuser;
    std::array<ModDelayingAllpassFilterS, 4> loopModAllpass;
    std::array<DelayingAllpassFilterS, 8> loopAllpass;
    std::array<DelayLineS, 4> loopDelay;
    std::array<OnePoleV2, 4> loopLowPass;
    WavetableCosOsc modulator1;
    WavetableSineOsc modulator2;
    WavetableCosOsc modulator3;
    WavetableSineOsc modulator4;
    ChirpHighDS dispersion;
    CrossHigh10k highSplit1, highSplit2;
    CrossLow10k lowSplit1, lowSplit2;
    ChirpFractionalDelay highBandDelay;

    Layout layout {};
    int decimation = 2, decimationMask = 1, decimationCounter = 0;
    float toneSmoothing = 0.0f, toneSmoothed = 0.0f, toneTarget = 0.0f, decay = 0.0f;
    double loopMemoryLeft = 0.0, loopMemoryRight = 0.0;

    // The band split of the chunk being processed, and its reduced-rate samples.
    std::array<double, chunkLength> bandLeft {}, bandRight {}, reducedLeft {}, reducedRight {};
    std::array<bool, chunkLength> reducedStep {};
};
