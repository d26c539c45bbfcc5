#include "ShimmerReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
constexpr double wetScale = (double) 0.27f;
constexpr double tapWeight[4] = { (double) 0.8f, (double) 1.5f, (double) 1.1f, 1.0 };
} // namespace

ShimmerReverb::Layout ShimmerReverb::layoutFor (float sampleRate)
{
    const float r = sampleRate * 2.0f / 46000.0f;
    const auto P = [r] (int n) { return scaledPrime (r, n); };

    Layout l;
    l.diffuser = { P (156), P (223), P (332), P (448) };
    l.loopModAllpass = { P (1251), P (1443), P (1582), P (1274) };
    l.loopAllpass = { P (1751), P (1343), P (1981), P (1382) };
    l.loopDelay = { P (3559), P (2945), P (3976), P (4445) };
    l.modDepth = (int) (r * 50.0f);
    l.outTap = { 0, P (1876), P (2093), P (2793), 0, P (923), P (1234), P (2267) };
    return l;
}

ShimmerReverb::ShimmerReverb() : ModuleModel ("ShimmerReverb", standardSlots)
{
    // prepare() starts from the memory as it is: the processor resets first anyway.
    clearsOnPrepare = false;

    for (auto& b : diffuser) b.useMemory (memory);
    for (auto& b : loopModAllpass) b.useMemory (memory);
    for (auto& b : loopAllpass) b.useMemory (memory);
    for (auto& b : loopDelay) b.useMemory (memory);
    shifter.useMemory (memory);
    finishConstruction();
}

void ShimmerReverb::setSampleRate (float fs)
{
    ModuleModel::setSampleRate (fs);
    memory.beginLayout();

    for (auto& b : diffuser) b.setSampleRate (fs);
    for (auto& b : loopModAllpass) b.setSampleRate (fs);
    for (auto& b : loopAllpass) b.setSampleRate (fs);
    for (auto& b : loopDelay) b.setSampleRate (fs);
    for (auto& b : toneHighPass) b.setSampleRate (fs);
    for (auto& b : toneLowPass) b.setSampleRate (fs);

    modulator1.setSampleRate (fs);
    modulator2.setSampleRate (fs);
    modulator3.setSampleRate (fs);
    modulator4.setSampleRate (fs);
    shifter.setSampleRate (fs);
    dcBlocker.setSampleRate (fs);

    toneSmoothing = ModelCurves::smoothingPoleFor (fs);

    layout = layoutFor (fs);

    for (size_t k = 0; k < 4; ++k)
    {
        diffuser[k].setLength (layout.diffuser[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopAllpass[k].setLength (layout.loopAllpass[k]);
        loopDelay[k].setLength (layout.loopDelay[k]);
    }

    memory.finishLayout();
}

void ShimmerReverb::clear()
{
    for (auto& b : diffuser) b.clear();
    for (auto& b : loopModAllpass) b.clear();
    for (auto& b : loopAllpass) b.clear();
    for (auto& b : loopDelay) b.clear();
    for (auto& b : toneHighPass) b.clear();
    for (auto& b : toneLowPass) b.clear();

    shifter.clear();
    dcBlocker.clear();
    modulator1.clear();
    modulator2.clear();
    modulator3.clear();
    modulator4.clear();

    toneSmoothed = 0.0f;
    ringReturnLeft = ringReturnRight = 0.0;

    ModuleModel::clear();
}

void ShimmerReverb::initialise()
{
    for (auto& b : diffuser) b.initialise();
    for (auto& b : loopModAllpass) b.initialise();
    for (auto& b : loopAllpass) b.initialise();
    for (auto& b : loopDelay) b.initialise();
    for (auto& b : toneHighPass) b.initialise();
    for (auto& b : toneLowPass) b.initialise();

    shifter.initialise();
    dcBlocker.initialise();
    modulator1.initialise();
    modulator2.initialise();
    modulator3.initialise();
    modulator4.initialise();

    ModuleModel::initialise();
}

void ShimmerReverb::update()
{
    for (auto& b : diffuser) b.update();
    for (auto& b : loopModAllpass) b.update();
    for (auto& b : loopAllpass) b.update();
    for (auto& b : toneHighPass) b.update();
    for (auto& b : toneLowPass) b.update();

    modulator1.update();
    modulator2.update();
    modulator3.update();
    modulator4.update();
    shifter.update();
    dcBlocker.update();

    ModuleModel::update();
}

void ShimmerReverb::applyFixedSettings()
{
    for (auto& b : diffuser) b.setGain (0.5f);
    for (auto& b : loopModAllpass) b.setGain (0.6f);
    for (auto& b : loopAllpass) b.setGain (0.6f);
    for (auto& b : toneHighPass) b.setCutoff (70.0f);
    for (auto& b : toneLowPass) b.setCutoff (4000.0f);

    modulator1.setFrequency (0.4f);
    modulator2.setFrequency (0.4f);
    modulator3.setFrequency (0.5f);
    modulator4.setFrequency (0.5f);

    shifter.setSemitones (12.0f);
    shifter.setFineTune (0.5f);
    shifter.setDelayTime (0.075f);
    shifter.setFeedback (0.25f);
    dcBlocker.setCutoff (dcBlockHz);
}

void ShimmerReverb::setReverbAmount (float value)
{
    feedback = ModelCurves::feedbackFor (value);
}

//==============================================================================
void ShimmerReverb::stepControls (float (&modulation)[4]) noexcept
{
    toneSmoothed = (toneSmoothed - toneTarget) * toneSmoothing + toneTarget;
    modulation[0] = modulator1.processSample();
    modulation[1] = modulator2.processSample();
    modulation[2] = modulator3.processSample();
    modulation[3] = modulator4.processSample();
}

void ShimmerReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    if (stereoOn)
        stereoLoop<true> (left, right, numSamples);
    else
        stereoLoop<false> (left, right, numSamples);
}

template <bool wide>
void ShimmerReverb::stereoLoop (float* left, float* right, int numSamples) noexcept
{
    const double g = (double) feedback;
    Lanes ringReturn { ringReturnLeft, ringReturnRight };

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;
        const double inLeft = left[i], inRight = right[i];
        double wetLeft = 0.0, wetRight = 0.0;

        if constexpr (wide)
        {
            const double x = (inLeft + inRight) * 0.5;
            double shifted = x;
            shifter.processMono (shifted);
            double s = dcBlocker.highPassMono (x + shifted);

            for (auto& b : diffuser)
                b.processMono (s);

            double v = ringReturnLeft;

            for (size_t k = 0; k < 4; ++k)
            {
                v = g * v + s;
                loopModAllpass[k].processMono (v, m[k]);
                loopAllpass[k].processMono (v);

                // Tone stage: the 70 Hz to 4 kHz band, blended back towards the whole.
                const double e = toneLowPass[k].lowPassMono (v);
                const double band = e - toneHighPass[k].lowPassMono (e);
                v = band + t * (v - band);

                loopDelay[k].processMono (v);
            }

            ringReturnLeft = v;

            for (size_t k = 0; k < 4; ++k)
            {
                wetLeft += tapWeight[k] * loopDelay[k].tap (layout.outTap[k]);
                wetRight += tapWeight[k] * loopDelay[k].tap (layout.outTap[k + 4]);
            }
        }
        else
        {
            double shiftedLeft = inLeft, shiftedRight = inRight;
            shifter.processStereo (shiftedLeft, shiftedRight);
            // The two networks share every length, coefficient and modulation
            // value, so they run as the two lanes of one.
            Lanes s = dcBlocker.highPassLanes (Lanes { inLeft + shiftedLeft, inRight + shiftedRight });

            for (auto& b : diffuser)
                b.processLanes (s);

            Lanes v = ringReturn;

            for (size_t k = 0; k < 4; ++k)
            {
                v = g * v + s;
                loopModAllpass[k].processLanes (v, m[k]);
                loopAllpass[k].processLanes (v);

                const Lanes e = toneLowPass[k].lowPassLanes (v);
                const Lanes band = e - toneHighPass[k].lowPassLanes (e);
                v = band + t * (v - band);

                loopDelay[k].processLanes (v);
            }

            ringReturn = v;
            Lanes wet {};

            for (size_t k = 0; k < 4; ++k)
                wet += tapWeight[k] * loopDelay[k].tapLanes (layout.outTap[k]);

            wetLeft = wet[0];
            wetRight = wet[1];
        }

        wetLeft *= wetScale;
        wetRight *= wetScale;

        double dryLeft = inLeft, dryRight = inRight;
        dryRamp.processStereo (dryLeft, dryRight);
        wetRamp.processStereo (wetLeft, wetRight);
        left[i] = (float) (wetLeft + dryLeft);
        right[i] = (float) (wetRight + dryRight);
    }

    if constexpr (! wide)
    {
        ringReturnLeft = ringReturn[0];
        ringReturnRight = ringReturn[1];
    }
}

void ShimmerReverb::processMonoSamples (float* samples, int numSamples)
{
    const double g = (double) feedback;

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;
        const double x = samples[i];

        double shifted = x;
        shifter.processMono (shifted);
        double s = dcBlocker.highPassMono (x + shifted);

        for (auto& b : diffuser)
            b.processMono (s);

        double v = ringReturnLeft;

        for (size_t k = 0; k < 4; ++k)
        {
            v = g * v + s;
            loopModAllpass[k].processMono (v, m[k]);
            loopAllpass[k].processMono (v);
            const double e = toneLowPass[k].lowPassMono (v);
            const double band = e - toneHighPass[k].lowPassMono (e);
            v = band + t * (v - band);
            loopDelay[k].processMono (v);
        }

        ringReturnLeft = v;

        double wet = 0.0;
        for (size_t k = 0; k < 4; ++k)
            wet += tapWeight[k] * loopDelay[k].tap (layout.outTap[k]);

        wet *= wetScale;
        double dry = x;
        wetRamp.processMono (wet);
        dryRamp.processMono (dry);
        samples[i] = (float) (wet + dry);
    }
}
