#include "PlateReverb3.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
constexpr double wetScale = (double) 0.312f;
constexpr double leftWeights[4] = { (double) 1.5f, (double) 1.2f, (double) 0.8f, (double) 1.0f };
constexpr double rightWeights[4] = { (double) 0.8f, (double) 1.2f, (double) 1.5f, (double) 1.0f };

// The dispersion's allpass coefficient, which the delay of the band above 10 kHz follows.
constexpr float highBandCoefficient = -0.85f;
} // namespace

PlateReverb3::Layout PlateReverb3::layoutFor (float sampleRate)
{
    const float r = sampleRate / 46000.0f;
    const auto P = [r] (int n) { return scaledPrime (r, n); };

    Layout l;
    l.diffuser = { P (156), P (223), P (332), P (448) };
    l.loopModAllpass = { P (783), P (643), P (582), P (374) };
    l.loopAllpass = { P (1231), P (943), P (781), P (582), P (1451), P (1143), P (981), P (1182) };
    l.loopDelay = { P (1559), P (1945), P (1676), P (2445) };
    l.modDepth = (int) (35.0f * r);
    l.tapLeft = { 0, P (334), P (293), P (1793) };
    l.tapRight = { 0, P (923), 0, P (2267) };
    return l;
}

PlateReverb3::PlateReverb3() : ModuleModel ("PlateReverb3", standardSlots)
{
    for (auto& b : diffuser) b.useMemory (memory);
    for (auto& b : loopModAllpass) b.useMemory (memory);
    for (auto& b : loopAllpass) b.useMemory (memory);
    for (auto& b : loopDelay) b.useMemory (memory);
    highBandDelay.useMemory (memory);
    finishConstruction();
}

void PlateReverb3::setSampleRate (float fs)
{
    ModuleModel::setSampleRate (fs);

    inputHighPass.setSampleRate (fs);

    for (auto& b : diffuser) b.setSampleRate (fs);
    for (auto& b : loopModAllpass) b.setSampleRate (fs);
    for (auto& b : loopAllpass) b.setSampleRate (fs);
    for (auto& b : loopDelay) b.setSampleRate (fs);
    for (auto& b : loopLowPass) b.setSampleRate (fs);

    modulator1.setSampleRate (fs);
    modulator2.setSampleRate (fs);
    modulator3.setSampleRate (fs);
    modulator4.setSampleRate (fs);

    for (auto* b : std::initializer_list<ModuleBase*> { &dispersion, &highSplit1, &highSplit2, &lowSplit1, &lowSplit2, &highBandDelay })
        b->setSampleRate (fs);

    toneSmoothing = ModelCurves::smoothingPoleFor (fs);

    // The dispersion runs on one sample in decimationMask + 1, scaled by decimation.
    // Below 34050 Hz it still skips every second sample, without gain.
    if (fs < 34050.0f)
    {
        decimation = 1;
        decimationMask = 1;
    }
    else if (fs < 68000.0f)
    {
        decimation = 2;
        decimationMask = 1;
    }
    else if (fs < 136200.0f)
    {
        decimation = 4;
        decimationMask = 3;
    }
    else
    {
        decimation = 8;
        decimationMask = 7;
    }

    memory.beginLayout();
    const int designed = ChirpFractionalDelay::designedDelay (100.0f, (float) decimation, highBandCoefficient, 10000.0f, fs);
    highBandDelay.setCapacity (designed + 1);
    layout = layoutFor (fs);

    for (size_t k = 0; k < 4; ++k)
    {
        diffuser[k].setLength (layout.diffuser[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopDelay[k].setLength (layout.loopDelay[k]);
    }

    for (size_t k = 0; k < 8; ++k)
        loopAllpass[k].setLength (layout.loopAllpass[k]);

    memory.finishLayout();
}

void PlateReverb3::clear()
{
    inputHighPass.clear();

    for (auto& b : diffuser) b.clear();
    for (auto& b : loopModAllpass) b.clear();
    for (auto& b : loopAllpass) b.clear();
    for (auto& b : loopDelay) b.clear();
    for (auto& b : loopLowPass) b.clear();

    for (auto* b : std::initializer_list<DspBase*> { &modulator1, &modulator2, &modulator3, &modulator4, &dispersion,
                                                     &highSplit1, &highSplit2, &lowSplit1, &lowSplit2, &highBandDelay })
        b->clear();

    toneSmoothed = 0.0f;
    loopMemoryLeft = loopMemoryRight = 0.0;

    // The first sample after a clear always runs the dispersion.
    decimationCounter = 0;

    ModuleModel::clear();
}

void PlateReverb3::initialise()
{
    inputHighPass.initialise();

    for (auto& b : diffuser) b.initialise();
    for (auto& b : loopModAllpass) b.initialise();
    for (auto& b : loopAllpass) b.initialise();
    for (auto& b : loopDelay) b.initialise();
    for (auto& b : loopLowPass) b.initialise();

    for (auto* b : std::initializer_list<DspBase*> { &modulator1, &modulator2, &modulator3, &modulator4, &dispersion,
                                                     &highSplit1, &highSplit2, &lowSplit1, &lowSplit2, &highBandDelay })
        b->initialise();

    ModuleModel::initialise();
}

void PlateReverb3::update()
{
    for (auto& b : diffuser) b.update();
    for (auto& b : loopModAllpass) b.update();
    for (auto& b : loopAllpass) b.update();
    inputHighPass.update();
    for (auto& b : loopLowPass) b.update();

    ModuleModel::update();

    for (auto* b : std::initializer_list<DspBase*> { &modulator1, &modulator2, &modulator3, &modulator4, &dispersion,
                                                     &highSplit1, &highSplit2, &lowSplit1, &lowSplit2, &highBandDelay })
        b->update();
}

void PlateReverb3::applyFixedSettings()
{
    inputHighPass.setCutoff (50.0f);

    for (auto& b : diffuser) b.setGain (0.65f);
    for (auto& b : loopModAllpass) b.setGain (0.6f);
    for (auto& b : loopAllpass) b.setGain (0.6f);
    for (auto& b : loopLowPass) b.setCutoff (1000.0f);

    modulator1.setFrequency (0.4f);
    modulator2.setFrequency (0.4f);
    modulator3.setFrequency (0.5f);
    modulator4.setFrequency (0.5f);
}

void PlateReverb3::snapSmoothedValues()
{
    toneSmoothed = toneTarget;
    dispersion.setStages (100.0f);
    dispersion.setCoefficient (highBandCoefficient);
    highBandDelay.design (100.0f, (float) decimation, highBandCoefficient, 10000.0f);
}

void PlateReverb3::setReverbAmount (float value)
{
    decay = ModelCurves::feedbackFor (value);
}

void PlateReverb3::setToneAmount (float value)
{
    toneTarget = ModelCurves::reverbCurve (value);
}

//==============================================================================
void PlateReverb3::stepControls (float (&modulation)[4]) noexcept
{
    toneSmoothed = (toneSmoothed - toneTarget) * toneSmoothing + toneTarget;
    modulation[0] = modulator1.processSample();
    modulation[1] = modulator2.processSample();
    modulation[2] = modulator3.processSample();
    modulation[3] = modulator4.processSample();
}

void PlateReverb3::processStereoSamples (float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);

        if (stereoOn)
            stereoLoop<true> (left + start, right + start, length);
        else
            stereoLoop<false> (left + start, right + start, length);
    }
}

void PlateReverb3::processMonoSamples (float* samples, int numSamples)
{
    for (int start = 0; start < numSamples; start += chunkLength)
        monoLoop (samples + start, std::min (chunkLength, numSamples - start));
}

void PlateReverb3::splitBands (const float* left, const float* right, int numSamples, Split split) noexcept
{
    const bool twoChannels = split == Split::stereo;
    const double reducedGain = (double) decimation;
    int reduced = 0;

    // The low band, and which samples the reduced-rate section takes.
    for (int i = 0; i < numSamples; ++i)
    {
        if (twoChannels)
        {
            double loL = left[i], loR = right[i];
            lowSplit1.processStereo (loL, loR);
            bandLeft[(size_t) i] = loL;
            bandRight[(size_t) i] = loR;
        }
        else
        {
            double lo = split == Split::wide ? ((double) left[i] + (double) right[i]) * 0.5 : (double) left[i];
            lowSplit1.processMono (lo);
            bandLeft[(size_t) i] = lo;
        }

        decimationCounter &= decimationMask;
        reducedStep[(size_t) i] = decimationCounter == 0;
        ++decimationCounter;

        if (reducedStep[(size_t) i])
        {
            reducedLeft[(size_t) reduced] = bandLeft[(size_t) i];

            if (twoChannels)
                reducedRight[(size_t) reduced] = bandRight[(size_t) i];

            ++reduced;
        }
    }

    if (twoChannels)
        dispersion.processStereoBlock (reducedLeft.data(), reducedRight.data(), reduced);
    else
        dispersion.processMonoBlock (reducedLeft.data(), reduced);

    reduced = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        double loL = 0.0, loR = 0.0;

        if (reducedStep[(size_t) i])
        {
            loL = reducedLeft[(size_t) reduced] * reducedGain;
            loR = reducedRight[(size_t) reduced] * reducedGain;
            ++reduced;
        }

        if (twoChannels)
        {
            lowSplit2.processStereo (loL, loR);

            double hiL = left[i], hiR = right[i];
            highSplit1.processStereo (hiL, hiR);
            highSplit2.processStereo (hiL, hiR);
            highBandDelay.processStereo (hiL, hiR);
            bandLeft[(size_t) i] = hiL + loL;
            bandRight[(size_t) i] = hiR + loR;
        }
        else
        {
            lowSplit2.processMono (loL);

            double hi = split == Split::wide ? ((double) left[i] + (double) right[i]) * 0.5 : (double) left[i];
            highSplit1.processMono (hi);
            highSplit2.processMono (hi);
            highBandDelay.processMono (hi);
            bandLeft[(size_t) i] = hi + loL;
        }
    }
}

template <bool wide>
void PlateReverb3::stereoLoop (float* left, float* right, int numSamples) noexcept
{
    const double g = (double) decay;
    splitBands (left, right, numSamples, wide ? Split::wide : Split::stereo);
    Lanes loopMemory { loopMemoryLeft, loopMemoryRight };

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;
        const double inLeft = left[i], inRight = right[i];

        if constexpr (wide)
        {
            // One network fed with the mean of both channels, two tap sets.
            const double a = inputHighPass.highPassMono (bandLeft[(size_t) i]);

            double d = a;
            for (auto& b : diffuser)
                b.processMono (d);

            double y = loopMemoryLeft;

            for (size_t k = 0; k < 4; ++k)
            {
                y = y * g + d;
                loopModAllpass[k].processMono (y, m[k]);
                loopAllpass[k].processMono (y);
                loopAllpass[k + 4].processMono (y);
                const double l = loopLowPass[k].lowPassMono (y);
                y = l + (y - l) * t;
                loopDelay[k].processMono (y);
            }

            loopMemoryLeft = y;

            double wetLeft = 0.0, wetRight = 0.0;

            for (size_t k = 0; k < 4; ++k)
            {
                wetLeft += leftWeights[k] * loopDelay[k].tap (layout.tapLeft[k]);
                wetRight += rightWeights[k] * loopDelay[k].tap (layout.tapRight[k]);
            }

            wetLeft *= wetScale;
            wetRight *= wetScale;

            double dryLeft = inLeft, dryRight = inRight;
            dryRamp.processStereo (dryLeft, dryRight);
            wetRamp.processStereo (wetLeft, wetRight);
            left[i] = (float) (wetLeft + dryLeft);
            right[i] = (float) (wetRight + dryRight);
        }
        else
        {
            // Each channel through its own network: the two networks share every
            // length, coefficient and modulation value, so they run as the two lanes
            // of one.
            Lanes a = inputHighPass.highPassLanes (Lanes { bandLeft[(size_t) i], bandRight[(size_t) i] });

            for (auto& b : diffuser)
                b.processLanes (a);

            Lanes y = loopMemory;

            for (size_t k = 0; k < 4; ++k)
            {
                y = y * g + a;
                loopModAllpass[k].processLanes (y, m[k]);
                loopAllpass[k].processLanes (y);
                loopAllpass[k + 4].processLanes (y);
                const Lanes l = loopLowPass[k].lowPassLanes (y);
                y = l + (y - l) * t;
                loopDelay[k].processLanes (y);
            }

            loopMemory = y;

            Lanes wet {};

            for (size_t k = 0; k < 4; ++k)
                wet += leftWeights[k] * loopDelay[k].tapLanes (layout.tapLeft[k]);

            wet *= wetScale;

            double wetLeft = wet[0], wetRight = wet[1];
            double dryLeft = inLeft, dryRight = inRight;
            dryRamp.processStereo (dryLeft, dryRight);
            wetRamp.processStereo (wetLeft, wetRight);
            left[i] = (float) (wetLeft + dryLeft);
            right[i] = (float) (wetRight + dryRight);
        }
    }

    if constexpr (! wide)
    {
        loopMemoryLeft = loopMemory[0];
        loopMemoryRight = loopMemory[1];
    }
}

void PlateReverb3::monoLoop (float* samples, int numSamples) noexcept
{
    const double g = (double) decay;
    splitBands (samples, samples, numSamples, Split::mono);

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;
        const double x = samples[i];

        double a = inputHighPass.highPassMono (bandLeft[(size_t) i]);

        for (auto& b : diffuser)
            b.processMono (a);

        double y = loopMemoryLeft;

        for (size_t k = 0; k < 4; ++k)
        {
            y = y * g + a;
            loopModAllpass[k].processMono (y, m[k]);
            loopAllpass[k].processMono (y);
            loopAllpass[k + 4].processMono (y);
            const double l = loopLowPass[k].lowPassMono (y);
            y = l + (y - l) * t;
            loopDelay[k].processMono (y);
        }

        loopMemoryLeft = y;

        double wet = 0.0;
        for (size_t k = 0; k < 4; ++k)
            wet += leftWeights[k] * loopDelay[k].tap (layout.tapLeft[k]);

        wet *= wetScale;

        double dry = x;
        dryRamp.processMono (dry);
        wetRamp.processMono (wet);
        samples[i] = (float) (wet + dry);
    }
}
