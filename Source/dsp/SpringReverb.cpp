#include "SpringReverb.h"

#include "LengthRounding.h"
#include "RateBands.h"

#include <cmath>

namespace
{
/** The spring's own pseudo-random sequence, so that its noise is the same on every
    platform (the classic 32-bit linear congruential step, 15 bits out). */
struct NoiseGenerator
{
    juce::uint32 state = 5778;

    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (int) ((state >> 16) & 32767u);
    }
};

struct ModulationDepths
{
    float noise, lfo;
};

// Noise and LFO depths in samples of lowLine1, lowLine2, highLine1, highLine2 by
// the eight sample-rate bands.
constexpr ModulationDepths depthsByBand[8][4] = {
    { { 3.0f, 6.5f }, { 5.0f, 4.5f }, { 1.5f, 6.5f }, { 2.5f, 4.5f } },
    { { 3.265306f, 7.074830f }, { 5.442177f, 4.897959f }, { 1.632653f, 7.074830f }, { 2.721088f, 4.897959f } },
    { { 6.0f, 13.0f }, { 10.0f, 9.0f }, { 3.0f, 13.0f }, { 5.0f, 9.0f } },
    { { 6.530612f, 14.149660f }, { 10.884354f, 9.795918f }, { 3.265306f, 14.149660f }, { 5.442177f, 9.795918f } },
    { { 12.0f, 26.0f }, { 20.0f, 18.0f }, { 6.0f, 26.0f }, { 10.0f, 18.0f } },
    { { 13.061225f, 28.299320f }, { 21.768707f, 19.591837f }, { 6.530612f, 28.299320f }, { 10.884354f, 19.591837f } },
    { { 24.0f, 52.0f }, { 40.0f, 36.0f }, { 12.0f, 52.0f }, { 20.0f, 36.0f } },
    { { 26.122450f, 56.598640f }, { 43.537415f, 39.183674f }, { 13.061225f, 56.598640f }, { 21.768707f, 39.183674f } },
};

constexpr double couplingGain = 0.05;
constexpr double highShare = (double) 0.001f;

struct ReducedRate
{
    int lowFactor, lowLimit, highFactor, highMask;
    bool oversampled;
};

ReducedRate reducedRateFor (float fs) noexcept
{
    // clang-format off
    return fs < 34050.0f   ? ReducedRate { 3, 2, 1, 1, false }
         : fs < 46000.0f   ? ReducedRate { 5, 4, 2, 1, false }
         : fs < 68000.0f   ? ReducedRate { 11, 10, 2, 1, true }
         : fs < 92000.0f   ? ReducedRate { 10, 9, 4, 3, false }
         : fs < 136200.0f  ? ReducedRate { 11, 10, 4, 3, false }
         : fs < 184200.0f  ? ReducedRate { 20, 19, 8, 7, false }
                           : ReducedRate { 22, 21, 8, 7, false };
    // clang-format on
}

struct SpringDesign
{
    float seconds, cascadeCoefficient, bypassCoefficient;
};

constexpr float transitionHz = 4350.0f;
constexpr SpringDesign springs[2] = { { 0.06f, 0.7f, -0.5f }, { 0.0677f, 0.777f, -0.566f } };

/** The chirp's stretch: samples per unit delay of the low cascade. */
float stretchAt (float fs) noexcept
{
    return fs * 0.5f / transitionHz;
}

/** A spring's low line: its time less the low-frequency group delay of its 100-stage
    cascade, so that the whole spring keeps its length. */
int lowLineLength (float fs, const SpringDesign& spring) noexcept
{
    const float K = stretchAt (fs);
    const int cascadeDelay = (int) ((1.0f - spring.cascadeCoefficient) / (1.0f + spring.cascadeCoefficient) * (K * 100.0f));
    return nextPrime (nearestHalfUp (fs * spring.seconds - (float) cascadeDelay));
}

int highLineLength (int lowLength) noexcept
{
    return nextPrime (nearestHalfUp ((float) lowLength / 2.3f));
}
} // namespace

SpringReverb::Layout SpringReverb::layoutFor (float fs)
{
    const auto rate = reducedRateFor (fs);
    Layout l {};

    for (size_t i = 0; i < 2; ++i)
    {
        l.lowLine[i] = lowLineLength (fs, springs[i]);
        l.highLine[i] = highLineLength (l.lowLine[i]);
        l.bypassDelay[i] = ChirpFractionalDelay::designedDelay (100.0f, (float) rate.highFactor, springs[i].bypassCoefficient,
                                                                10000.0f, fs);
    }

    const float x7 = fs * 7.0f / 44100.0f;
    l.tapLow1 = l.lowLine[0];
    l.tapHigh1 = l.highLine[0];
    l.tapLow2 = l.lowLine[1];
    l.tapHigh2 = l.highLine[1];
    l.tapLow1Wide = nextPrime ((int) ((float) l.tapLow1 + x7));
    l.tapHigh1Wide = nextPrime ((int) ((float) l.tapHigh1 / 2.3f + x7));
    l.tapLow2Wide = nextPrime ((int) ((float) l.tapLow2 + x7));
    l.tapHigh2Wide = nextPrime ((int) ((float) l.tapHigh2 / 2.3f + x7));
    return l;
}

template <typename F>
void SpringReverb::forEachBlock (F&& f)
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

SpringReverb::SpringReverb() : ModuleModel ("SpringReverb", standardSlots)
{
    // The noise walk of all four lines, and where each starts.
    NoiseGenerator generator;

    for (auto& value : noiseTable)
        value = (float) generator.next() / 32767.0f;

    ChirpDelayLine* lines[] = { &lowLine1, &lowLine2, &highLine1, &highLine2 };

    for (size_t i = 0; i < 4; ++i)
    {
        const float scaled = (float) generator.next() / 32767.0f * 65535.0f;
        noiseStarts[i] = juce::jlimit (0, noiseTableSize - 1, (int) scaled);
        lines[i]->setNoiseTable (noiseTable.data(), noiseStarts[i]);
    }

    forEachBlock ([this] (auto& b) {
        if constexpr (UsesMemory<std::decay_t<decltype (b)>>::value)
            b.useMemory (memory);
    });

    inputBuffer.useMemory (memory);

    // Changing "StereoOn" keeps the springs ringing: the next block only reads other taps.
    clearsOnStereoChange = false;

    // Memory from the start, so that a spring used before its owner sets the rate
    // reads silence instead of nothing.
    SpringReverb::setSampleRate (sampleRate);
    finishConstruction();
}

void SpringReverb::setSampleRate (float fs)
{
    ModuleModel::setSampleRate (fs);
    forEachBlock ([fs] (DspBase& b) { b.setSampleRate (fs); });

    const auto setting = reducedRateFor (fs);
    lowFactor = setting.lowFactor;
    lowLimit = setting.lowLimit;
    highFactor = setting.highFactor;
    highMask = setting.highMask;
    oversampled = setting.oversampled;

    // Between 46 and 68 kHz the low cascades run on a twice-oversampled signal, so
    // that the reduced rate lands near the 8.8 kHz of the other bands.
    overUp.setSampleRate (2.0f * fs);
    overDown.setSampleRate (2.0f * fs);

    // Memory for what this rate's lengths and taps reach, and no more.
    const auto l = layoutFor (fs);
    memory.beginLayout();

    for (size_t i = 0; i < 2; ++i)
    {
        (i == 0 ? lowLine1 : lowLine2).setCapacity (l.lowLine[i] + ChirpDelayLine::readMargin);
        (i == 0 ? highLine1 : highLine2).setCapacity (l.highLine[i] + ChirpDelayLine::readMargin);
        (i == 0 ? bypassDelay1 : bypassDelay2).setCapacity (l.bypassDelay[i] + 1);
    }

    const int longestTap = juce::jmax (juce::jmax (l.tapLow1, l.tapLow2, l.tapHigh1, l.tapHigh2),
                                       juce::jmax (l.tapLow1Wide, l.tapLow2Wide, l.tapHigh1Wide, l.tapHigh2Wide));
    // A run's new input must not land where its own taps read.
    inputMask = inputBuffer.allocatePowerOfTwo (longestTap + maxRunLength + 1) - 1;
    inputIndex = 0;
    memory.finishLayout();
    rateLayout = l;
}

void SpringReverb::clear()
{
    forEachBlock ([] (DspBase& b) { b.clear(); });

    inputIndex = 0;
    lowCounter = highCounter = 0;

    for (auto* state : { &highReturn, &lowReturn, &coupling })
        std::fill (std::begin (*state), std::end (*state), 0.0);

    ModuleModel::clear();
}

void SpringReverb::initialise()
{
    forEachBlock ([] (DspBase& b) { b.initialise(); });
    ModuleModel::initialise();
}

void SpringReverb::update()
{
    forEachBlock ([] (DspBase& b) { b.update(); });
    ModuleModel::update();
}

//==============================================================================
void SpringReverb::setReverbAmount (float v)
{
    reverbAmount = std::log (1.0f + 80.0f * v) / std::log (81.0f);
    feedback = reverbAmount * -0.815f;
}

void SpringReverb::setToneAmount (float v)
{
    toneAmount = std::log (1.0f + 4.445f * v) / std::log (5.445f);
    applyToneSettings();
}

void SpringReverb::applyToneSettings() noexcept
{
    const float gainDb = juce::jlimit (-20.0f, 20.0f, (1.0f - toneAmount) * -6.0f);
    toneFilter.setHighShelf (1000.0f, 0.49497f, gainDb);
}

void SpringReverb::toneChanged()
{
    toneFilter.update();
}

void SpringReverb::snapSmoothedValues()
{
    feedback = reverbAmount * -0.815f;
    applyToneSettings();
}

void SpringReverb::designSpring (int spring)
{
    const float fs = sampleRate;
    auto& low = spring == 0 ? lowLine1 : lowLine2;
    auto& high = spring == 0 ? highLine1 : highLine2;
    auto& bypass = spring == 0 ? bypassDelay1 : bypassDelay2;

    low.setLength (rateLayout.lowLine[(size_t) spring], stretchAt (fs));
    high.setLength (rateLayout.highLine[(size_t) spring], fs * 5.0f / 44100.0f);
    bypass.design (100.0f, (float) highFactor, springs[spring].bypassCoefficient, 10000.0f);
}

void SpringReverb::applyFixedSettings()
{
    const float fs = sampleRate;

    chirpEq.setTransitionFrequency (transitionHz);

    // The cascades take each spring's coefficient per lane as they run.
    lowCascade.setStages (100.0f);
    highCascade.setStages (100.0f);

    designSpring (0);
    designSpring (1);

    const auto& depths = depthsByBand[RateBands::coefficientSet (fs)];
    ChirpDelayLine* lines[] = { &lowLine1, &lowLine2, &highLine1, &highLine2 };

    for (size_t i = 0; i < 4; ++i)
    {
        lines[i]->setNoiseDepth (depths[i].noise);
        lines[i]->setLfoDepth (depths[i].lfo);
        lines[i]->setRippleCount (0.5f);
    }

    for (auto* line : { &lowLine1, &highLine1 })
    {
        line->setRippleGain (0.096875f);
        line->setEchoGain (0.086249f);
    }

    for (auto* line : { &lowLine2, &highLine2 })
    {
        line->setRippleGain (0.090625f);
        line->setEchoGain (0.095833f);
    }

    const auto& l = rateLayout;
    tapLow1 = l.tapLow1;
    tapHigh1 = l.tapHigh1;
    tapLow2 = l.tapLow2;
    tapHigh2 = l.tapHigh2;
    tapLow1Wide = l.tapLow1Wide;
    tapHigh1Wide = l.tapHigh1Wide;
    tapLow2Wide = l.tapLow2Wide;
    tapHigh2Wide = l.tapHigh2Wide;

    const int shortestTap = juce::jmin (juce::jmin (tapLow1, tapLow2, tapHigh1, tapHigh2),
                                        juce::jmin (tapLow1Wide, tapLow2Wide, tapHigh1Wide, tapHigh2Wide));
    runLength = juce::jmin (maxRunLength, shortestTap, juce::jmin (lowLine1.getLookahead(), lowLine2.getLookahead()),
                            juce::jmin (highLine1.getLookahead(), highLine2.getLookahead()));
    runLength = juce::jmax (1, runLength);

    modulator1.setFrequency (2.1f);
    modulator2.setFrequency (1.7f);

    chirpEq.setPeakFrequency (135.0f);
    chirpEq.setBandwidth (1500.0f);
    lowHighPass.setCutoff (40.0f);
    highHighPass.setCutoff (4200.0f);
    inputHighPass.setCutoff (135.0f);
}

SpringReverb::Layout SpringReverb::getLayout() const noexcept
{
    // clang-format off
    return { { lowLine1.getLength(), lowLine2.getLength() },
             { highLine1.getLength(), highLine2.getLength() },
             { bypassDelay1.getDelaySamples(), bypassDelay2.getDelaySamples() },
             tapLow1, tapLow2, tapHigh1, tapHigh2, tapLow1Wide, tapLow2Wide, tapHigh1Wide, tapHigh2Wide };
    // clang-format on
}

void SpringReverb::restFor (int numSamples) noexcept
{
    ModuleModel::restFor (numSamples);

    // The counters' places in their cycles; the low sections count twice a sample
    // when they run oversampled.
    highCounter = (highCounter + numSamples) & highMask;
    lowCounter = (int) (((juce::int64) lowCounter + (juce::int64) numSamples * (oversampled ? 2 : 1)) % (lowLimit + 1));
    inputIndex = (inputIndex + numSamples) & inputMask;

    // The write positions and noise walks; the LFOs step without a glide here.
    forEachBlock ([numSamples] (auto& b) { skipBlock (b, numSamples); });
    modulator1.skipWithoutGlide (numSamples);
    modulator2.skipWithoutGlide (numSamples);
}

//==============================================================================
void SpringReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    ChirpDelayLine::catchUpNoise<4> ({ &lowLine1, &lowLine2, &highLine1, &highLine2 });

    const auto run = [&] (auto wide, auto oversampledBand) {
        forEachRun (numSamples, [&] (auto isa, int start, int count) {
            processRun<decltype (isa), Lanes4, decltype (wide)::value, decltype (oversampledBand)::value> (left + start, right + start, count);
        });
    };

    if (stereoOn)
    {
        if (oversampled)
            run (std::true_type {}, std::true_type {});
        else
            run (std::true_type {}, std::false_type {});
    }
    else
    {
        if (oversampled)
            run (std::false_type {}, std::true_type {});
        else
            run (std::false_type {}, std::false_type {});
    }
}

void SpringReverb::processMonoSamples (float* samples, int numSamples)
{
    ChirpDelayLine::catchUpNoise<4> ({ &lowLine1, &lowLine2, &highLine1, &highLine2 });

    if (oversampled)
        forEachRun (numSamples, [&] (auto isa, int start, int count) { processRun<decltype (isa), Lanes, false, true> (samples + start, nullptr, count); });
    else
        forEachRun (numSamples, [&] (auto isa, int start, int count) { processRun<decltype (isa), Lanes, false, false> (samples + start, nullptr, count); });
}

template <typename Isa, typename V, bool wide, bool oversampledBand>
void SpringReverb::processRun (float* left, float* right, int count) noexcept
{
    // A frame: spring 1's channels, then spring 2's.
    using Half = HalfFrame<V>;
    using H = typename Half::Type;
    constexpr int W = laneCount<V>;
    constexpr int channels = W / 2;

    auto& s = work;
    const double g = (double) feedback;
    const double k = oversampledBand ? (double) 0.5f : (double) 0.65f;

    const auto load = [] (const double* frames, int n) { return LaneAccess::load<V> (frames + n * W); };
    const auto store = [] (double* frames, int n, V value) { LaneAccess::store (frames + n * W, value); };
    const auto perSpring = [] (double first, double second) {
        return Half::join (LaneAccess::splat<H> (first), LaneAccess::splat<H> (second));
    };

    // Each lane's input taps, channel and recirculation sign. With StereoOn the
    // lanes read their own taps and signs.
    struct Taps
    {
        std::array<int, 4> high, low, channel;
    };

    Taps taps {};
    V signedGain = LaneAccess::splat<V> (g);

    if constexpr (channels == 2)
    {
        taps.channel = { 0, 1, 0, 1 };

        if constexpr (wide)
        {
            taps.high = { tapHigh1Wide, tapHigh1, tapHigh2, tapHigh2Wide };
            taps.low = { tapLow1Wide, tapLow1, tapLow2, tapLow2Wide };
            signedGain = V { g, -g, -g, g };
        }
        else
        {
            taps.high = { tapHigh1, tapHigh1, tapHigh2, tapHigh2 };
            taps.low = { tapLow1, tapLow1, tapLow2, tapLow2 };
        }
    }
    else
    {
        taps.channel = { 0, 0 };
        taps.high = { tapHigh1, tapHigh2 };
        taps.low = { tapLow1, tapLow2 };
    }

    const auto tapsAt = [this, &taps] (int i, const std::array<int, 4>& distances) {
        const int n = (inputIndex + i) & inputMask;
        V v {};

        for (int lane = 0; lane < W; ++lane)
        {
            const double* channel = taps.channel[(size_t) lane] == 0 ? inputBuffer.left : inputBuffer.right;
            v[lane] = channel[(n - distances[(size_t) lane]) & inputMask];
        }

        return v;
    };

    // The modulation and the high-passed input of the whole run: the taps reach
    // further back than the run is long, so they read only earlier input.
    for (int i = 0; i < count; ++i)
    {
        s.m1[(size_t) i] = modulator1.nextValue();
        s.m2[(size_t) i] = modulator2.nextValue();

        const int n = (inputIndex + i) & inputMask;

        if constexpr (channels == 2)
        {
            const Lanes h = inputHighPass.highPass (Lanes { (double) left[i], (double) right[i] });
            inputBuffer.left[n] = -h[0];
            inputBuffer.right[n] = -h[1];
        }
        else
        {
            inputBuffer.left[n] = -inputHighPass.highPass ((double) left[i]);
        }
    }

    double* line = s.line.data();
    double* high = s.high.data();
    double* low = s.low.data();
    double* reduced = s.reduced.data();

    //==============================================================================
    // High sections: the recirculation the run hears is already in the lines.
    highLine1.readAhead<H> (s.m1.data(), line, W, count);
    highLine2.readAhead<H> (s.m2.data(), line + channels, W, count);

    const int highCounterAtStart = highCounter;
    int r = 0;

    {
        V previous = LaneAccess::load<V> (highReturn);
        OnePole::Running<V> highPass (highHighPass);
        typename CrossLow10k::template Running<V> lowIn (cascadeLowIn);
        typename CrossHigh10k::template Running<V> bypassIn (bypassHighIn), bypassOut (bypassHighOut);
        ChirpFractionalDelay::Running<H> bypass1 (bypassDelay1), bypass2 (bypassDelay2);

        for (int i = 0; i < count; ++i)
        {
            V w = tapsAt (i, taps.high) + signedGain * previous;
            previous = load (line, i);

            w = highPass.highPass (w);
            V z = w;

            w = lowIn.step (w);
            highCounter &= highMask;

            if (highCounter == 0)
                store (reduced, r++, w);

            ++highCounter;

            // The band above 10 kHz goes around the cascade, delayed to stay with it.
            z = bypassOut.step (bypassIn.step (z));
            store (high, i, Half::join (bypass1.step (Half::first (z)), bypass2.step (Half::second (z))));
        }

        LaneAccess::store (highReturn, previous);
    }

    highCascade.processBlock<V, Isa> (reduced, r, perSpring ((double) springs[0].bypassCoefficient, (double) springs[1].bypassCoefficient));

    {
        const double gain = (double) highFactor;
        int counter = highCounterAtStart;
        typename CrossLow10k::template Running<V> lowOut (cascadeLowOut);
        r = 0;

        for (int i = 0; i < count; ++i)
        {
            V w {};
            counter &= highMask;

            if (counter == 0)
                w = load (reduced, r++) * gain;

            ++counter;
            store (high, i, lowOut.step (w) + load (high, i));
        }
    }

    highLine1.writeAhead<H> (high, W, count);
    highLine2.writeAhead<H> (high + channels, W, count);

    //==============================================================================
    // Low sections: each sample hears the high sums of the sample before (the coupling).
    lowLine1.readAhead<H> (s.m1.data(), line, W, count);
    lowLine2.readAhead<H> (s.m2.data(), line + channels, W, count);

    {
        BiquadFilter::Running<V> tone (toneFilter);

        for (int i = 0; i < count; ++i)
            store (line, i, tone.step (load (line, i)));
    }

    const int lowCounterAtStart = lowCounter;
    r = 0;

    const auto collect = [&] (V u) {
        if (lowCounter == 0)
            store (reduced, r++, u);

        lowCounter = lowCounter < lowLimit ? lowCounter + 1 : 0;
    };

    {
        V previous = LaneAccess::load<V> (lowReturn);
        V coupled = LaneAccess::load<V> (coupling);
        OnePole::Running<V> highPass (lowHighPass);
        typename ChirpDownSampleFilter::template Running<V> decimation (decimFilterIn);
        typename LP4k2_6P::template Running<V> in (overIn), up (overUp);

        for (int i = 0; i < count; ++i)
        {
            V u = couplingGain * coupled + tapsAt (i, taps.low) + signedGain * previous;
            coupled = load (high, i);
            previous = load (line, i);

            u = highPass.highPass (u);

            // Zero-stuffed reduced rate: the cascade runs on one sample in lowFactor,
            // between two ten-pole low-passes.
            if constexpr (! oversampledBand)
            {
                collect (decimation.step (u));
            }
            else
            {
                u = in.step (u) * 2.0;
                collect (up.step (u));
                collect (up.step (V {}));
            }
        }

        LaneAccess::store (lowReturn, previous);
        LaneAccess::store (coupling, coupled);
    }

    lowCascade.processBlock<V, Isa> (reduced, r, perSpring ((double) springs[0].cascadeCoefficient, (double) springs[1].cascadeCoefficient));

    int counter = lowCounterAtStart;
    r = 0;

    const auto expand = [&] {
        V u {};

        if (counter == 0)
            u = load (reduced, r++) * (double) lowFactor;

        counter = counter < lowLimit ? counter + 1 : 0;
        return u;
    };

    double* wet = s.wet.data();
    typename ChirpDownSampleFilter::template Running<V> decimation (decimFilterOut);
    typename LP4k2_6P::template Running<V> down (overDown), out (overOut);
    typename SpringLowpassFilter::template Running<H> outputFilter (outputLowPass);

    for (int i = 0; i < count; ++i)
    {
        V u;

        if constexpr (! oversampledBand)
        {
            u = decimation.step (expand());
        }
        else
        {
            u = down.step (expand());
            u = down.step (expand());
            u = out.step (u);
        }

        store (low, i, u);

        H o = Half::first (u) + Half::second (u);
        o = chirpEq.step (o);
        o = outputFilter.step (o);

        const V h = load (high, i);
        LaneAccess::store (wet + i * channels, ((Half::first (h) + Half::second (h)) * highShare + o) * k);
    }

    lowLine1.writeAhead<H> (low, W, count);
    lowLine2.writeAhead<H> (low + channels, W, count);
    inputIndex = (inputIndex + count) & inputMask;

    mixOutput<H> (wet, left, right, count);
}
