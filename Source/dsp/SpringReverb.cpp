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
        lines[i]->useMemory (memory);
    }

    bypassDelay1.useMemory (memory);
    bypassDelay2.useMemory (memory);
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

    for (auto* m : std::initializer_list<ModuleBase*> {
             &lowCascade1, &lowCascade2, &highCascade1, &highCascade2, &bypassDelay1, &bypassDelay2,
             &lowLine1, &lowLine2, &highLine1, &highLine2, &bypassHigh1, &bypassHigh2, &bypassHigh3, &bypassHigh4,
             &cascadeLow1, &cascadeLow2, &cascadeLow3, &cascadeLow4, &toneFilter1, &toneFilter2, &inputHighPass,
             &lowHighPass1, &lowHighPass2, &highHighPass1, &highHighPass2, &chirpEq, &outputLowPass,
             &decimFilter1, &decimFilter2, &decimFilter3, &decimFilter4 })
        m->setSampleRate (fs);

    modulator1.setSampleRate (fs);
    modulator2.setSampleRate (fs);

    const auto setting = reducedRateFor (fs);
    lowFactor = setting.lowFactor;
    lowLimit = setting.lowLimit;
    highFactor = setting.highFactor;
    highMask = setting.highMask;
    oversampled = setting.oversampled;

    // Between 46 and 68 kHz the low cascades run on a twice-oversampled signal, so
    // that the reduced rate lands near the 8.8 kHz of the other bands.
    if (oversampled)
        for (size_t i = 0; i < overFilter.size(); ++i)
            overFilter[i].setSampleRate (i < 4 ? fs : 2.0f * fs);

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
    // A chunk's new input must not land where its own taps read.
    inputMask = inputBuffer.allocatePowerOfTwo (longestTap + maxChunk + 1) - 1;
    inputIndex = 0;
    memory.finishLayout();
    rateLayout = l;
}

void SpringReverb::clear()
{
    for (auto* m : std::initializer_list<DspBase*> {
             &lowCascade1, &lowCascade2, &highCascade1, &highCascade2, &bypassDelay1, &bypassDelay2, &modulator1,
             &modulator2, &lowLine1, &lowLine2, &highLine1, &highLine2, &bypassHigh1, &bypassHigh2, &bypassHigh3,
             &bypassHigh4, &cascadeLow1, &cascadeLow2, &cascadeLow3, &cascadeLow4, &toneFilter1, &toneFilter2,
             &inputHighPass, &lowHighPass1, &lowHighPass2, &highHighPass1, &highHighPass2, &chirpEq, &outputLowPass,
             &decimFilter1, &decimFilter2, &decimFilter3, &decimFilter4 })
        m->clear();

    for (auto& f : overFilter)
        f.clear();

    inputIndex = 0;
    lowCounter = highCounter = 0;
    p1L = p2L = p1R = p2R = 0.0;
    g1L = g2L = g1R = g2R = 0.0;
    c1L = c2L = c1R = c2R = 0.0;

    ModuleModel::clear();
}

void SpringReverb::initialise()
{
    for (auto* m : std::initializer_list<DspBase*> {
             &lowCascade1, &lowCascade2, &highCascade1, &highCascade2, &bypassDelay1, &bypassDelay2, &modulator1,
             &modulator2, &lowLine1, &lowLine2, &highLine1, &highLine2, &bypassHigh1, &bypassHigh2, &bypassHigh3,
             &bypassHigh4, &cascadeLow1, &cascadeLow2, &cascadeLow3, &cascadeLow4, &toneFilter1, &toneFilter2,
             &inputHighPass, &lowHighPass1, &lowHighPass2, &highHighPass1, &highHighPass2, &chirpEq, &outputLowPass,
             &decimFilter1, &decimFilter2, &decimFilter3, &decimFilter4 })
        m->initialise();

    for (auto& f : overFilter)
        f.initialise();

    ModuleModel::initialise();
}

void SpringReverb::update()
{
    for (auto* m : std::initializer_list<DspBase*> {
             &lowCascade1, &lowCascade2, &highCascade1, &highCascade2, &bypassDelay1, &bypassDelay2, &modulator1,
             &modulator2, &lowLine1, &lowLine2, &highLine1, &highLine2, &bypassHigh1, &bypassHigh2, &bypassHigh3,
             &bypassHigh4, &cascadeLow1, &cascadeLow2, &cascadeLow3, &cascadeLow4, &toneFilter1, &toneFilter2,
             &inputHighPass, &lowHighPass1, &lowHighPass2, &highHighPass1, &highHighPass2, &chirpEq, &outputLowPass,
             &decimFilter1, &decimFilter2, &decimFilter3, &decimFilter4 })
        m->update();

    for (auto& f : overFilter)
        f.update();

    dryRamp.startRamp();
    wetRamp.startRamp();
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
    toneFilter1.setHighShelf (1000.0f, 0.49497f, gainDb);
    toneFilter2.setHighShelf (1000.0f, 0.49497f, gainDb);
}

void SpringReverb::toneChanged()
{
    toneFilter1.update();
    toneFilter2.update();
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

    lowCascade1.setStages (100.0f);
    lowCascade1.setCoefficient (springs[0].cascadeCoefficient);
    lowCascade2.setStages (100.0f);
    lowCascade2.setCoefficient (springs[1].cascadeCoefficient);

    designSpring (0);
    designSpring (1);

    highCascade1.setStages (100.0f);
    highCascade1.setCoefficient (springs[0].bypassCoefficient);
    highCascade2.setStages (100.0f);
    highCascade2.setCoefficient (springs[1].bypassCoefficient);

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
    chunkSize = juce::jmin (maxChunk, shortestTap, juce::jmin (lowLine1.getLookahead(), lowLine2.getLookahead()),
                            juce::jmin (highLine1.getLookahead(), highLine2.getLookahead()));
    chunkSize = juce::jmax (1, chunkSize);

    modulator1.setFrequency (2.1f);
    modulator2.setFrequency (1.7f);

    chirpEq.setPeakFrequency (135.0f);
    chirpEq.setBandwidth (1500.0f);
    lowHighPass1.setCutoff (40.0f);
    lowHighPass2.setCutoff (40.0f);
    highHighPass1.setCutoff (4200.0f);
    highHighPass2.setCutoff (4200.0f);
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

//==============================================================================
template <bool wide, bool oversampledBand>
void SpringReverb::stereoLoop (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkSize)
        stereoChunk<wide, oversampledBand> (left + start, right + start, std::min (chunkSize, numSamples - start));
}

template <bool wide, bool oversampledBand>
void SpringReverb::stereoChunk (float* left, float* right, int count) noexcept
{
    auto& s = chunk;
    const double g = (double) feedback;
    const double k = oversampledBand ? (double) 0.5f : (double) 0.65f;

    // The modulation and the high-passed input of the whole chunk: the taps reach
    // further back than the chunk is long, so they read only earlier input.
    for (int i = 0; i < count; ++i)
    {
        s.m1[(size_t) i] = modulator1.nextValue();
        s.m2[(size_t) i] = modulator2.nextValue();

        double hL = left[i], hR = right[i];
        inputHighPass.highPassStereo (hL, hR);
        const int n = (inputIndex + i) & inputMask;
        inputBuffer.left[n] = -hL;
        inputBuffer.right[n] = -hR;
    }

    const auto tapsAt = [this] (int i) {
        const int n = (inputIndex + i) & inputMask;
        return std::pair { [this, n] (int back) { return inputBuffer.left[(n - back) & inputMask]; },
                           [this, n] (int back) { return inputBuffer.right[(n - back) & inputMask]; } };
    };

    //==============================================================================
    // High sections: the recirculation the chunk hears is already in the lines.
    highLine1.readAheadStereo (s.m1.data(), s.line1L.data(), s.line1R.data(), count);
    highLine2.readAheadStereo (s.m2.data(), s.line2L.data(), s.line2R.data(), count);

    const int highCounterAtStart = highCounter;
    int reduced = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto [A, B] = tapsAt (i);
        double w1L, w2L, w1R, w2R;

        if constexpr (wide)
        {
            w1L = A (tapHigh1Wide) + g * g1L;
            w2L = A (tapHigh2) - g * g2L;
            w1R = B (tapHigh1) - g * g1R;
            w2R = B (tapHigh2Wide) + g * g2R;
        }
        else
        {
            w1L = A (tapHigh1) + g * g1L;
            w1R = B (tapHigh1) + g * g1R;
            w2L = A (tapHigh2) + g * g2L;
            w2R = B (tapHigh2) + g * g2R;
        }

        g1L = s.line1L[(size_t) i];
        g1R = s.line1R[(size_t) i];
        g2L = s.line2L[(size_t) i];
        g2R = s.line2R[(size_t) i];

        highHighPass1.highPassStereo (w1L, w1R);
        highHighPass2.highPassStereo (w2L, w2R);
        double z1L = w1L, z1R = w1R, z2L = w2L, z2R = w2R;

        cascadeLow1.processStereo (w1L, w1R);
        cascadeLow3.processStereo (w2L, w2R);
        highCounter &= highMask;

        if (highCounter == 0)
        {
            s.s1L[(size_t) reduced] = w1L;
            s.s1R[(size_t) reduced] = w1R;
            s.s2L[(size_t) reduced] = w2L;
            s.s2R[(size_t) reduced] = w2R;
            ++reduced;
        }

        ++highCounter;

        // The band above 10 kHz goes around the cascade, delayed to stay with it.
        bypassHigh1.processStereo (z1L, z1R);
        bypassHigh2.processStereo (z1L, z1R);
        bypassDelay1.processStereo (z1L, z1R);
        bypassHigh3.processStereo (z2L, z2R);
        bypassHigh4.processStereo (z2L, z2R);
        bypassDelay2.processStereo (z2L, z2R);
        s.h1L[(size_t) i] = z1L;
        s.h1R[(size_t) i] = z1R;
        s.h2L[(size_t) i] = z2L;
        s.h2R[(size_t) i] = z2R;
    }

    highCascade1.processStereoBlock (s.s1L.data(), s.s1R.data(), reduced);
    highCascade2.processStereoBlock (s.s2L.data(), s.s2R.data(), reduced);

    {
        const double gain = (double) highFactor;
        int counter = highCounterAtStart;
        reduced = 0;

        for (int i = 0; i < count; ++i)
        {
            double w1L = 0.0, w1R = 0.0, w2L = 0.0, w2R = 0.0;
            counter &= highMask;

            if (counter == 0)
            {
                w1L = s.s1L[(size_t) reduced] * gain;
                w1R = s.s1R[(size_t) reduced] * gain;
                w2L = s.s2L[(size_t) reduced] * gain;
                w2R = s.s2R[(size_t) reduced] * gain;
                ++reduced;
            }

            ++counter;
            cascadeLow2.processStereo (w1L, w1R);
            cascadeLow4.processStereo (w2L, w2R);

            s.h1L[(size_t) i] = w1L + s.h1L[(size_t) i];
            s.h1R[(size_t) i] = w1R + s.h1R[(size_t) i];
            s.h2L[(size_t) i] = w2L + s.h2L[(size_t) i];
            s.h2R[(size_t) i] = w2R + s.h2R[(size_t) i];
        }
    }

    highLine1.writeAheadStereo (s.h1L.data(), s.h1R.data(), count);
    highLine2.writeAheadStereo (s.h2L.data(), s.h2R.data(), count);

    //==============================================================================
    // Low sections: each sample hears the high sums of the sample before (the coupling).
    lowLine1.readAheadStereo (s.m1.data(), s.line1L.data(), s.line1R.data(), count);
    lowLine2.readAheadStereo (s.m2.data(), s.line2L.data(), s.line2R.data(), count);

    for (int i = 0; i < count; ++i)
    {
        toneFilter1.processStereo (s.line1L[(size_t) i], s.line1R[(size_t) i]);
        toneFilter2.processStereo (s.line2L[(size_t) i], s.line2R[(size_t) i]);
    }

    const int lowCounterAtStart = lowCounter;
    reduced = 0;

    const auto collect = [&] (double u1L, double u1R, double u2L, double u2R) {
        if (lowCounter == 0)
        {
            s.s1L[(size_t) reduced] = u1L;
            s.s1R[(size_t) reduced] = u1R;
            s.s2L[(size_t) reduced] = u2L;
            s.s2R[(size_t) reduced] = u2R;
            ++reduced;
        }

        lowCounter = lowCounter < lowLimit ? lowCounter + 1 : 0;
    };

    for (int i = 0; i < count; ++i)
    {
        const auto [A, B] = tapsAt (i);
        double u1L, u2L, u1R, u2R;

        // With StereoOn each lane reads its own taps and signs.
        if constexpr (wide)
        {
            u1L = couplingGain * c1L + A (tapLow1Wide) + g * p1L;
            u2L = couplingGain * c2L + A (tapLow2) - g * p2L;
            u1R = couplingGain * c1R + B (tapLow1) - g * p1R;
            u2R = couplingGain * c2R + B (tapLow2Wide) + g * p2R;
        }
        else
        {
            u1L = couplingGain * c1L + A (tapLow1) + g * p1L;
            u2L = couplingGain * c2L + A (tapLow2) + g * p2L;
            u1R = couplingGain * c1R + B (tapLow1) + g * p1R;
            u2R = couplingGain * c2R + B (tapLow2) + g * p2R;
        }

        c1L = s.h1L[(size_t) i];
        c1R = s.h1R[(size_t) i];
        c2L = s.h2L[(size_t) i];
        c2R = s.h2R[(size_t) i];
        p1L = s.line1L[(size_t) i];
        p1R = s.line1R[(size_t) i];
        p2L = s.line2L[(size_t) i];
        p2R = s.line2R[(size_t) i];

        lowHighPass1.highPassStereo (u1L, u1R);
        lowHighPass2.highPassStereo (u2L, u2R);

        // Zero-stuffed reduced rate: the cascade runs on one sample in lowFactor,
        // between two ten-pole low-passes.
        if constexpr (! oversampledBand)
        {
            decimFilter1.processStereo (u1L, u1R);
            decimFilter2.processStereo (u2L, u2R);
            collect (u1L, u1R, u2L, u2R);
        }
        else
        {
            overFilter[0].processStereo (u1L, u1R);
            overFilter[1].processStereo (u2L, u2R);
            u1L *= 2.0;
            u1R *= 2.0;
            u2L *= 2.0;
            u2R *= 2.0;
            overFilter[4].processStereo (u1L, u1R);
            overFilter[5].processStereo (u2L, u2R);
            collect (u1L, u1R, u2L, u2R);

            double zero1L = 0.0, zero1R = 0.0, zero2L = 0.0, zero2R = 0.0;
            overFilter[4].processStereo (zero1L, zero1R);
            overFilter[5].processStereo (zero2L, zero2R);
            collect (zero1L, zero1R, zero2L, zero2R);
        }
    }

    lowCascade1.processStereoBlock (s.s1L.data(), s.s1R.data(), reduced);
    lowCascade2.processStereoBlock (s.s2L.data(), s.s2R.data(), reduced);

    int counter = lowCounterAtStart;
    reduced = 0;

    const auto expand = [&] (double& u1L, double& u1R, double& u2L, double& u2R) {
        if (counter == 0)
        {
            const double gain = (double) lowFactor;
            u1L = s.s1L[(size_t) reduced] * gain;
            u1R = s.s1R[(size_t) reduced] * gain;
            u2L = s.s2L[(size_t) reduced] * gain;
            u2R = s.s2R[(size_t) reduced] * gain;
            ++reduced;
        }
        else
        {
            u1L = u1R = u2L = u2R = 0.0;
        }

        counter = counter < lowLimit ? counter + 1 : 0;
    };

    for (int i = 0; i < count; ++i)
    {
        double u1L, u1R, u2L, u2R;

        if constexpr (! oversampledBand)
        {
            expand (u1L, u1R, u2L, u2R);
            decimFilter3.processStereo (u1L, u1R);
            decimFilter4.processStereo (u2L, u2R);
        }
        else
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                expand (u1L, u1R, u2L, u2R);
                overFilter[6].processStereo (u1L, u1R);
                overFilter[7].processStereo (u2L, u2R);
            }

            overFilter[2].processStereo (u1L, u1R);
            overFilter[3].processStereo (u2L, u2R);
        }

        s.q1L[(size_t) i] = u1L;
        s.q1R[(size_t) i] = u1R;
        s.q2L[(size_t) i] = u2L;
        s.q2R[(size_t) i] = u2R;

        double oL = u1L + u2L, oR = u1R + u2R;
        chirpEq.processStereo (oL, oR);
        outputLowPass.processStereo (oL, oR);

        const double h1L = s.h1L[(size_t) i], h1R = s.h1R[(size_t) i];
        const double h2L = s.h2L[(size_t) i], h2R = s.h2R[(size_t) i];
        double yL = ((h1L + h2L) * highShare + oL) * k;
        double yR = ((h1R + h2R) * highShare + oR) * k;
        double dryL = left[i], dryR = right[i];
        wetRamp.processStereo (yL, yR);
        dryRamp.processStereo (dryL, dryR);

        left[i] = (float) (yL + dryL);
        right[i] = (float) (yR + dryR);
    }

    lowLine1.writeAheadStereo (s.q1L.data(), s.q1R.data(), count);
    lowLine2.writeAheadStereo (s.q2L.data(), s.q2R.data(), count);
    inputIndex = (inputIndex + count) & inputMask;
}

template <bool oversampledBand>
void SpringReverb::monoLoop (float* samples, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkSize)
        monoChunk<oversampledBand> (samples + start, std::min (chunkSize, numSamples - start));
}

template <bool oversampledBand>
void SpringReverb::monoChunk (float* samples, int count) noexcept
{
    // As stereoChunk, with spring 1 in the left lane and spring 2 in the right lane of
    // the filters both springs share.
    auto& s = chunk;
    const double g = (double) feedback;
    const double k = oversampledBand ? (double) 0.5f : (double) 0.65f;

    for (int i = 0; i < count; ++i)
    {
        s.m1[(size_t) i] = modulator1.nextValue();
        s.m2[(size_t) i] = modulator2.nextValue();
        inputBuffer.left[(inputIndex + i) & inputMask] = -inputHighPass.highPassMono ((double) samples[i]);
    }

    const auto tapsAt = [this] (int i) {
        const int n = (inputIndex + i) & inputMask;
        return [this, n] (int back) { return inputBuffer.left[(n - back) & inputMask]; };
    };

    //==============================================================================
    highLine1.readAheadMono (s.m1.data(), s.line1L.data(), count);
    highLine2.readAheadMono (s.m2.data(), s.line2L.data(), count);

    const int highCounterAtStart = highCounter;
    int reduced = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto A = tapsAt (i);
        double w1 = A (tapHigh1) + g * g1L;
        double w2 = A (tapHigh2) + g * g2L;
        g1L = s.line1L[(size_t) i];
        g2L = s.line2L[(size_t) i];

        highHighPass1.highPassStereo (w1, w2);
        double z1 = w1, z2 = w2;

        cascadeLow1.processStereo (w1, w2);
        highCounter &= highMask;

        if (highCounter == 0)
        {
            s.s1L[(size_t) reduced] = w1;
            s.s2L[(size_t) reduced] = w2;
            ++reduced;
        }

        ++highCounter;

        bypassHigh1.processStereo (z1, z2);
        bypassHigh2.processStereo (z1, z2);
        bypassDelay1.processMono (z1);
        bypassDelay2.processMono (z2);
        s.h1L[(size_t) i] = z1;
        s.h2L[(size_t) i] = z2;
    }

    highCascade1.processMonoBlock (s.s1L.data(), reduced);
    highCascade2.processMonoBlock (s.s2L.data(), reduced);

    {
        const double gain = (double) highFactor;
        int counter = highCounterAtStart;
        reduced = 0;

        for (int i = 0; i < count; ++i)
        {
            double w1 = 0.0, w2 = 0.0;
            counter &= highMask;

            if (counter == 0)
            {
                w1 = s.s1L[(size_t) reduced] * gain;
                w2 = s.s2L[(size_t) reduced] * gain;
                ++reduced;
            }

            ++counter;
            cascadeLow2.processStereo (w1, w2);
            s.h1L[(size_t) i] = w1 + s.h1L[(size_t) i];
            s.h2L[(size_t) i] = w2 + s.h2L[(size_t) i];
        }
    }

    highLine1.writeAheadMono (s.h1L.data(), count);
    highLine2.writeAheadMono (s.h2L.data(), count);

    //==============================================================================
    lowLine1.readAheadMono (s.m1.data(), s.line1L.data(), count);
    lowLine2.readAheadMono (s.m2.data(), s.line2L.data(), count);

    for (int i = 0; i < count; ++i)
        toneFilter1.processStereo (s.line1L[(size_t) i], s.line2L[(size_t) i]);

    const int lowCounterAtStart = lowCounter;
    reduced = 0;

    const auto collect = [&] (double u1, double u2) {
        if (lowCounter == 0)
        {
            s.s1L[(size_t) reduced] = u1;
            s.s2L[(size_t) reduced] = u2;
            ++reduced;
        }

        lowCounter = lowCounter < lowLimit ? lowCounter + 1 : 0;
    };

    for (int i = 0; i < count; ++i)
    {
        const auto A = tapsAt (i);
        double u1 = couplingGain * c1L + A (tapLow1) + g * p1L;
        double u2 = couplingGain * c2L + A (tapLow2) + g * p2L;
        c1L = s.h1L[(size_t) i];
        c2L = s.h2L[(size_t) i];
        p1L = s.line1L[(size_t) i];
        p2L = s.line2L[(size_t) i];

        lowHighPass1.highPassStereo (u1, u2);

        if constexpr (! oversampledBand)
        {
            decimFilter1.processStereo (u1, u2);
            collect (u1, u2);
        }
        else
        {
            overFilter[0].processStereo (u1, u2);
            u1 *= 2.0;
            u2 *= 2.0;
            overFilter[4].processStereo (u1, u2);
            collect (u1, u2);

            double zero1 = 0.0, zero2 = 0.0;
            overFilter[4].processStereo (zero1, zero2);
            collect (zero1, zero2);
        }
    }

    lowCascade1.processMonoBlock (s.s1L.data(), reduced);
    lowCascade2.processMonoBlock (s.s2L.data(), reduced);

    int counter = lowCounterAtStart;
    reduced = 0;

    const auto expand = [&] (double& u1, double& u2) {
        if (counter == 0)
        {
            u1 = s.s1L[(size_t) reduced] * (double) lowFactor;
            u2 = s.s2L[(size_t) reduced] * (double) lowFactor;
            ++reduced;
        }
        else
        {
            u1 = u2 = 0.0;
        }

        counter = counter < lowLimit ? counter + 1 : 0;
    };

    for (int i = 0; i < count; ++i)
    {
        double u1, u2;

        if constexpr (! oversampledBand)
        {
            expand (u1, u2);
            decimFilter3.processStereo (u1, u2);
        }
        else
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                expand (u1, u2);
                overFilter[6].processStereo (u1, u2);
            }

            overFilter[2].processStereo (u1, u2);
        }

        s.q1L[(size_t) i] = u1;
        s.q2L[(size_t) i] = u2;

        double o = u1 + u2;
        chirpEq.processMono (o);
        outputLowPass.processMono (o);

        double y = ((s.h1L[(size_t) i] + s.h2L[(size_t) i]) * highShare + o) * k;
        double dry = samples[i];
        wetRamp.processMono (y);
        dryRamp.processMono (dry);
        samples[i] = (float) (y + dry);
    }

    lowLine1.writeAheadMono (s.q1L.data(), count);
    lowLine2.writeAheadMono (s.q2L.data(), count);
    inputIndex = (inputIndex + count) & inputMask;
}

void SpringReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    if (stereoOn)
    {
        if (oversampled)
            stereoLoop<true, true> (left, right, numSamples);
        else
            stereoLoop<true, false> (left, right, numSamples);
    }
    else
    {
        if (oversampled)
            stereoLoop<false, true> (left, right, numSamples);
        else
            stereoLoop<false, false> (left, right, numSamples);
    }
}

void SpringReverb::processMonoSamples (float* samples, int numSamples)
{
    if (oversampled)
        monoLoop<true> (samples, numSamples);
    else
        monoLoop<false> (samples, numSamples);
}
