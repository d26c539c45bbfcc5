#pragma once

#include "ChirpFractionalDelay.h"
#include "ChirpHighDS.h"
#include "CrossHigh10k.h"
#include "CrossLow10k.h"
#include "DelayLineS.h"
#include "DelayingAllpassFilterS.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "ModuleModel.h"
#include "OnePoleV2.h"
#include "RingStages.h"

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
    void restFor (int numSamples) noexcept override;

private:
    friend class ModuleModel; // runNetworks

    /** One run of the network on frames of V (double: one network, Lanes: two),
        compiled for the instruction set Isa (see Simd.h). */
    template <typename Isa, typename V, NetworkInput input>
    void processRun (float* left, float* right, int count) noexcept;

    /** The band split B(x) of the run's input frames, in place: nothing in it depends
        on the network, and the dispersion takes the run's reduced-rate samples in one
        pass. */
    template <typename Isa, typename V>
    void splitBands (double* frames, int count) noexcept;

    /** Calls f on every building block of the model. */
    template <typename F>
    void forEachBlock (F&& f);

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
        alignas (32) std::array<double, 2 * maxRunLength> input, reduced, highBand, wet;
        std::array<bool, maxRunLength> reducedStep;
        ModulatorBundle::Run controls;
    };

    Work work;
};
