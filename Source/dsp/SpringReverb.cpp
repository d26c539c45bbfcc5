#include "SpringReverb.h"

#include "LengthRounding.h"
#include "Pipelined.h"
#include "RateBands.h"

#include <cmath>
#include <type_traits>

namespace
{
/** The spring's own pseudo-random sequence, so that its noise is the same on every
    platform (the classic 32-bit linear congruential step, 15 bits out). */
struct NoiseGenerator
{
    // A fixed seed, and a new generator in each constructor call, give every instance the same
    // table and starting points.
    juce::uint32 state = 5778;

    // Returns 0 to 32767, so dividing by 32767 spans 0 to 1 with both ends included.
    int next() noexcept
    {
        // The arithmetic relies on unsigned wrap-around modulo 2^32; a signed type would overflow
        // here, which is undefined.
        state = state * 214013u + 2531011u;
        // The upper half of the word is used because the low bits of such a generator repeat after
        // short periods.
        return (int) ((state >> 16) & 32767u);
    }
};

struct ModulationDepths
{
    // The table below fills these by position, so their order matters.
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
// Going through float keeps that type's rounding of 0.001 in the double arithmetic.
constexpr double highShare = (double) 0.001f;

struct ReducedRate
{
    // lowLimit is lowFactor - 1 in every row, the last count before the low counter wraps.
    // highMask is applied with a bitwise and, so it has to be one less than a power of two.
    int lowFactor, lowLimit, highFactor, highMask;
    bool oversampled;
};

ReducedRate reducedRateFor (float fs) noexcept
{
    // One per coefficient set of the table-driven filters, which are designed with them.
    // clang-format off
    static constexpr ReducedRate bySet[] = {
        { 3, 2, 1, 1, false },    // 22.05 kHz
        { 3, 2, 1, 1, false },    // 32
        { 5, 4, 2, 1, false },    // 44.1
        { 11, 10, 2, 1, true },   // 48
        { 10, 9, 4, 3, false },   // 88.2
        { 11, 10, 4, 3, false },  // 96
        { 20, 19, 8, 7, false },  // 176.4
        { 22, 21, 8, 7, false },  // 192
    };
    // clang-format on
    return bySet[RateBands::coefficientSet (fs)];
}

struct SpringDesign
{
    // cascadeCoefficient tunes the low cascade and shortens the low line to match;
    // bypassCoefficient tunes the high cascade and the bypass delay designed to go with it.
    float seconds, cascadeCoefficient, bypassCoefficient;
};

constexpr float transitionHz = 4350.0f;
constexpr SpringDesign springs[2] = { { 0.06f, 0.7f, -0.5f }, { 0.0677f, 0.777f, -0.566f } };

/** The chirp's stretch: samples per unit delay of the low cascade. */
float stretchAt (float fs) noexcept
{
    // At 44100 Hz this gives 22050 / 4350, about 5.07.
    return fs * 0.5f / transitionHz;
}

/** A spring's low line: its time less the low-frequency group delay of its 100-stage
    cascade, so that the whole spring keeps its length. */
int lowLineLength (float fs, const SpringDesign& spring) noexcept
{
    const float K = stretchAt (fs);
    // (1 - a) / (1 + a) is the delay of one first-order allpass at low frequencies, in its own
    // unit delays. For spring 1 at 44100 Hz, 0.3 / 1.7 times 506.9 truncates to 89 samples, which
    // leaves 2646 - 89 = 2557 for the rounding to a prime.
    const int cascadeDelay = (int) ((1.0f - spring.cascadeCoefficient) / (1.0f + spring.cascadeCoefficient) * (K * 100.0f));
    return nextPrime (nearestHalfUp (fs * spring.seconds - (float) cascadeDelay));
}

int highLineLength (int lowLength) noexcept
{
    // A low line near 2557 samples gives a high line near 1112, so the two sections of a spring do
    // not repeat in step.
    return nextPrime (nearestHalfUp ((float) lowLength / 2.3f));
}
} // namespace

SpringNetwork::Layout SpringNetwork::layoutFor (float fs)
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

void SpringNetwork::makeNoise()
{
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
}

SpringReverb::SpringReverb() : NetworkModel ("SpringReverb", standardSlots)
{
    network.makeNoise();
    network.inputBuffer.useMemory (memory);
    finishConstruction();
}

int SpringNetwork::layOut (float fs)
{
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
    rateLayout = l;

    // The run length follows the lines' lengths, which prepare() designs.
    return maxRunLength;
}

void SpringNetwork::clearState() noexcept
{
    inputIndex = 0;
    lowCounter = highCounter = 0;

    for (auto* state : { &highReturn, &lowReturn, &coupling })
        std::fill (std::begin (*state), std::end (*state), 0.0);
}

void SpringNetwork::skipState (juce::int64 numSamples) noexcept
{
    // The counters' places in their cycles; the low sections count twice a sample
    // when they run oversampled.
    highCounter = (int) ((highCounter + (numSamples & highMask)) & highMask);
    lowCounter = (int) ((lowCounter + numSamples * (oversampled ? 2 : 1)) % (lowLimit + 1));
    inputIndex = (int) ((inputIndex + (numSamples & inputMask)) & inputMask);

    // The LFOs step without a glide here.
    modulator1.skipWithoutGlide (numSamples);
    modulator2.skipWithoutGlide (numSamples);
}

//==============================================================================
void SpringReverb::setReverbAmount (float v)
{
    network.reverbAmount = std::log (1.0f + 80.0f * v) / std::log (81.0f);
    network.feedback = network.reverbAmount * -0.815f;
}

void SpringReverb::setToneAmount (float v)
{
    network.toneAmount = std::log (1.0f + 4.445f * v) / std::log (5.445f);
    network.applyToneSettings();
}

void SpringNetwork::applyToneSettings() noexcept
{
    const float gainDb = juce::jlimit (-20.0f, 20.0f, (1.0f - toneAmount) * -6.0f);
    toneFilter.setHighShelf (1000.0f, 0.49497f, gainDb);
}

void SpringReverb::toneChanged()
{
    network.toneFilter.update();
}

void SpringReverb::snapSmoothedValues()
{
    network.feedback = network.reverbAmount * -0.815f;
    network.applyToneSettings();
}

void SpringNetwork::designSpring (int spring, float fs)
{
    auto& low = spring == 0 ? lowLine1 : lowLine2;
    auto& high = spring == 0 ? highLine1 : highLine2;
    auto& bypass = spring == 0 ? bypassDelay1 : bypassDelay2;

    low.setLength (rateLayout.lowLine[(size_t) spring], stretchAt (fs));
    high.setLength (rateLayout.highLine[(size_t) spring], fs * 5.0f / 44100.0f);
    bypass.design (100.0f, (float) highFactor, springs[spring].bypassCoefficient, 10000.0f);
}

void SpringReverb::applyFixedSettings()
{
    auto& n = network;
    const float fs = sampleRate;

    n.chirpEq.setTransitionFrequency (transitionHz);

    // The cascades take each spring's coefficient per lane as they run.
    n.lowCascade.setStages (100.0f);
    n.highCascade.setStages (100.0f);

    n.designSpring (0, fs);
    n.designSpring (1, fs);

    const auto& depths = depthsByBand[RateBands::coefficientSet (fs)];
    ChirpDelayLine* lines[] = { &n.lowLine1, &n.lowLine2, &n.highLine1, &n.highLine2 };

    for (size_t i = 0; i < 4; ++i)
    {
        lines[i]->setNoiseDepth (depths[i].noise);
        lines[i]->setLfoDepth (depths[i].lfo);
        lines[i]->setRippleCount (0.5f);
    }

    for (auto* line : { &n.lowLine1, &n.highLine1 })
    {
        line->setRippleGain (0.096875f);
        line->setEchoGain (0.086249f);
    }

    for (auto* line : { &n.lowLine2, &n.highLine2 })
    {
        line->setRippleGain (0.090625f);
        line->setEchoGain (0.095833f);
    }

    const auto& l = n.rateLayout;
    n.tapLow1 = l.tapLow1;
    n.tapHigh1 = l.tapHigh1;
    n.tapLow2 = l.tapLow2;
    n.tapHigh2 = l.tapHigh2;
    n.tapLow1Wide = l.tapLow1Wide;
    n.tapHigh1Wide = l.tapHigh1Wide;
    n.tapLow2Wide = l.tapLow2Wide;
    n.tapHigh2Wide = l.tapHigh2Wide;

    const int shortestTap = juce::jmin (juce::jmin (n.tapLow1, n.tapLow2, n.tapHigh1, n.tapHigh2),
                                        juce::jmin (n.tapLow1Wide, n.tapLow2Wide, n.tapHigh1Wide, n.tapHigh2Wide));
    runLength = juce::jmin (maxRunLength, shortestTap, juce::jmin (n.lowLine1.getLookahead(), n.lowLine2.getLookahead()),
                            juce::jmin (n.highLine1.getLookahead(), n.highLine2.getLookahead()));
    runLength = juce::jmax (1, runLength);

    n.modulator1.setFrequency (2.1f);
    n.modulator2.setFrequency (1.7f);

    n.chirpEq.setPeakFrequency (135.0f);
    n.chirpEq.setBandwidth (1500.0f);
    n.lowHighPass.setCutoff (40.0f);
    n.highHighPass.setCutoff (4200.0f);
    n.inputHighPass.setCutoff (135.0f);
}

SpringReverb::Layout SpringReverb::getLayout() const noexcept
{
    const auto& n = network;

    // clang-format off
    return { { n.lowLine1.getLength(), n.lowLine2.getLength() },
             { n.highLine1.getLength(), n.highLine2.getLength() },
             { n.bypassDelay1.getDelaySamples(), n.bypassDelay2.getDelaySamples() },
             n.tapLow1, n.tapLow2, n.tapHigh1, n.tapHigh2, n.tapLow1Wide, n.tapLow2Wide, n.tapHigh1Wide, n.tapHigh2Wide };
    // clang-format on
}

//==============================================================================
namespace
{
template <typename V>
V loadFrame (const double* frames, int n) noexcept
{
    return LaneAccess::load<V> (frames + n * laneCount<V>);
}

template <typename V>
void storeFrame (double* frames, int n, V value) noexcept
{
    LaneAccess::store (frames + n * laneCount<V>, value);
}

/** In place of a running filter that a form of the loop does not run. */
struct NotRun
{
};

/** A frame holding one value for spring 1's lanes and another for spring 2's. */
template <typename V>
V perSpring (double first, double second) noexcept
{
    using Half = HalfFrame<V>;
    using H = typename Half::Type;
    return Half::join (LaneAccess::splat<H> (first), LaneAccess::splat<H> (second));
}
} // namespace

template <ChannelShape shape>
SpringNetwork::Taps SpringNetwork::tapsFor (double gain, Frame<shape>& signedGain) const noexcept
{
    Taps taps {};
    signedGain = LaneAccess::splat<Frame<shape>> (gain);

    if constexpr (shape == ChannelShape::shared)
    {
        taps.channel = { 0, 1, 0, 1 };
        taps.high = { tapHigh1Wide, tapHigh1, tapHigh2, tapHigh2Wide };
        taps.low = { tapLow1Wide, tapLow1, tapLow2, tapLow2Wide };
        signedGain = Frame<shape> { gain, -gain, -gain, gain };
    }
    else if constexpr (shape == ChannelShape::perChannel)
    {
        taps.channel = { 0, 1, 0, 1 };
        taps.high = { tapHigh1, tapHigh1, tapHigh2, tapHigh2 };
        taps.low = { tapLow1, tapLow1, tapLow2, tapLow2 };
    }
    else
    {
        taps.channel = { 0, 0 };
        taps.high = { tapHigh1, tapHigh2 };
        taps.low = { tapLow1, tapLow2 };
    }

    return taps;
}

template <typename V>
V SpringNetwork::inputAt (const Taps& taps, int i, const std::array<int, 4>& distances) const noexcept
{
    const int n = (inputIndex + i) & inputMask;
    V v {};

    for (int lane = 0; lane < laneCount<V>; ++lane)
    {
        const double* channel = taps.channel[(size_t) lane] == 0 ? inputBuffer.left : inputBuffer.right;
        v[lane] = channel[(n - distances[(size_t) lane]) & inputMask];
    }

    return v;
}

template <typename Isa, ChannelShape shape>
void SpringNetwork::run (const float* left, const float* right, double* wet, int count) noexcept
{
    using V = Frame<shape>;

    // A rest leaves the lines' noise walks behind: they catch up side by side.
    ChirpDelayLine::catchUpNoise<4> ({ &lowLine1, &lowLine2, &highLine1, &highLine2 });

    V signedGain;
    const Taps taps = tapsFor<shape> ((double) feedback, signedGain);

    takeInput<V> (left, right, count);
    highSection<Isa, V> (taps, signedGain, count);

    // The reduced rate comes back up zero-stuffed, one sample in lowLimit + 1: where
    // that is longer than the filter that takes it reaches, its feed-forward sum is a
    // single term. Its history says whether it holds such input (a run after a rest
    // may start from one that does not).
    const int period = lowLimit + 1;

    if (oversampled)
    {
        jassert (period > LP4k2_6P::order);
        const int lowCounterAtStart = lowSection<Isa, V, true> (taps, signedGain, count);

        if (overDown.holdsStuffedInput<V> (lowCounterAtStart))
            output<V, true, true> (wet, lowCounterAtStart, count);
        else
            output<V, true, false> (wet, lowCounterAtStart, count);
    }
    else
    {
        const int lowCounterAtStart = lowSection<Isa, V, false> (taps, signedGain, count);

        if (period > ChirpDownSampleFilter::order && decimFilterOut.holdsStuffedInput<V> (lowCounterAtStart))
            output<V, false, true> (wet, lowCounterAtStart, count);
        else
            output<V, false, false> (wet, lowCounterAtStart, count);
    }
}

template <typename V>
void SpringNetwork::takeInput (const float* left, const float* right, int count) noexcept
{
    // The taps reach further back than the run is long, so they read only earlier input.
    for (int i = 0; i < count; ++i)
    {
        work.m1[(size_t) i] = modulator1.nextValue();
        work.m2[(size_t) i] = modulator2.nextValue();

        const int n = (inputIndex + i) & inputMask;

        if constexpr (laneCount<V> == 4)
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
}

template <typename Isa, typename V>
void SpringNetwork::highSection (const Taps& taps, V signedGain, int count) noexcept
{
    using Half = HalfFrame<V>;
    using H = typename Half::Type;
    constexpr int W = laneCount<V>;
    constexpr int channels = W / 2;
    double* line = work.line.data();
    double* high = work.high.data();
    double* reduced = work.reduced.data();

    highLine1.readAhead<H> (work.m1.data(), line, W, count);
    highLine2.readAhead<H> (work.m2.data(), line + channels, W, count);

    // Into the reduced rate: the band below 10 kHz is collected for the cascade, the
    // band above goes around it, delayed to stay with it.
    const int highCounterAtStart = highCounter;
    int r = 0;

    {
        V previous = LaneAccess::load<V> (highReturn);
        OnePole::Running<V> highPass (highHighPass);
        typename CrossLow10k::template Running<V> lowIn (cascadeLowIn);
        typename CrossHigh10k::template Running<V> bypassIn (bypassHighIn), bypassOut (bypassHighOut);
        ChirpFractionalDelay::Running<H> bypass1 (bypassDelay1), bypass2 (bypassDelay2);

        // The filters into the cascade and the two around it are recursions of their
        // own: pipelined, each works on another sample and they overlap (5% of the
        // spring with four lanes).
        runPipelined (
            count,
            [&] (int i) {
                V w = inputAt<V> (taps, i, taps.high) + signedGain * previous;
                previous = loadFrame<V> (line, i);

                w = highPass.highPass (w);
                const V z = w;

                w = lowIn.step (w);
                highCounter &= highMask;

                if (highCounter == 0)
                    storeFrame (reduced, r++, w);

                ++highCounter;
                return bypassIn.step (z);
            },
            [&] (int, V z) { return bypassOut.step (z); },
            [&] (int i, V z) { storeFrame (high, i, Half::join (bypass1.step (Half::first (z)), bypass2.step (Half::second (z)))); });

        LaneAccess::store (highReturn, previous);
    } // the Running filters hand their state back here

    highCascade.processBlock<V, Isa> (reduced, r, perSpring<V> ((double) springs[0].bypassCoefficient, (double) springs[1].bypassCoefficient));

    // Back at the full rate, added to the band that went around.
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
                w = loadFrame<V> (reduced, r++) * gain;

            ++counter;
            storeFrame (high, i, lowOut.step (w) + loadFrame<V> (high, i));
        }
    }

    highLine1.writeAhead<H> (high, W, count);
    highLine2.writeAhead<H> (high + channels, W, count);
}

template <typename Isa, typename V, bool oversampledBand>
int SpringNetwork::lowSection (const Taps& taps, V signedGain, int count) noexcept
{
    using H = typename HalfFrame<V>::Type;
    constexpr int W = laneCount<V>;
    constexpr int channels = W / 2;
    double* line = work.line.data();
    double* high = work.high.data();
    double* reduced = work.reduced.data();

    // Each sample hears the high sums of the sample before (the coupling).
    lowLine1.readAhead<H> (work.m1.data(), line, W, count);
    lowLine2.readAhead<H> (work.m2.data(), line + channels, W, count);

    {
        BiquadFilter::Running<V> tone (toneFilter);

        for (int i = 0; i < count; ++i)
            storeFrame (line, i, tone.step (loadFrame<V> (line, i)));
    }

    const int lowCounterAtStart = lowCounter;
    int r = 0;

    const auto collect = [&] (V u) {
        if (lowCounter == 0)
            storeFrame (reduced, r++, u);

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
            V u = couplingGain * coupled + inputAt<V> (taps, i, taps.low) + signedGain * previous;
            coupled = loadFrame<V> (high, i);
            previous = loadFrame<V> (line, i);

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
    } // the Running filters hand their state back here

    lowCascade.processBlock<V, Isa> (reduced, r, perSpring<V> ((double) springs[0].cascadeCoefficient, (double) springs[1].cascadeCoefficient));
    return lowCounterAtStart;
}

template <typename V, bool oversampledBand, bool stuffedInReach>
void SpringNetwork::output (double* wet, int lowCounterAtStart, int count) noexcept
{
    using Half = HalfFrame<V>;
    using H = typename Half::Type;
    constexpr int W = laneCount<V>;
    constexpr int channels = W / 2;
    const double k = oversampledBand ? (double) 0.5f : (double) 0.65f;
    double* high = work.high.data();
    double* low = work.low.data();
    const double* reduced = work.reduced.data();

    int counter = lowCounterAtStart;
    int r = 0;

    const auto expand = [&] {
        V u {};

        if (counter == 0)
            u = loadFrame<V> (reduced, r++) * (double) lowFactor;

        counter = counter < lowLimit ? counter + 1 : 0;
        return u;
    };

    // Four filters whose histories the registers cannot hold together: moved on through
    // memory at every step, they cost more than the arithmetic (measured 12% of the
    // spring), so they keep them in rings.
    {
        // The filter that takes the stuffed samples: down where the band is oversampled,
        // the decimation elsewhere.
        const auto expanding = [&] (auto& filter) {
            using Filter = std::remove_reference_t<decltype (filter)>;

            if constexpr (stuffedInReach)
                return typename Filter::template RunningStuffed<V> (filter, lowLimit + 1, lowCounterAtStart);
            else
                return typename Filter::template RunningInMemory<V> (filter);
        };

        auto decimation = [&] {
            if constexpr (oversampledBand)
                return NotRun {};
            else
                return expanding (decimFilterOut);
        }();

        auto down = [&] {
            if constexpr (oversampledBand)
                return expanding (overDown);
            else
                return NotRun {};
        }();

        typename LP4k2_6P::template RunningInMemory<V> out (overOut);
        typename SpringLowpassFilter::template RunningInMemory<H> outputFilter (outputLowPass);

        runPipelined (
            count,
            [&] (int) {
                if constexpr (! oversampledBand)
                {
                    return decimation.step (expand());
                }
                else
                {
                    down.step (expand());
                    return down.step (expand());
                }
            },
            [&] (int i, V u) {
                if constexpr (oversampledBand)
                    u = out.step (u);

                storeFrame (low, i, u);
                return chirpEq.step (Half::first (u) + Half::second (u));
            },
            [&] (int i, H o) {
                o = outputFilter.step (o);
                const V h = loadFrame<V> (high, i);
                LaneAccess::store (wet + i * channels, ((Half::first (h) + Half::second (h)) * highShare + o) * k);
            });
    } // the Running filters hand their state back here

    lowLine1.writeAhead<H> (low, W, count);
    lowLine2.writeAhead<H> (low + channels, W, count);
    inputIndex = (inputIndex + count) & inputMask;
}

template class NetworkModel<SpringNetwork>;
