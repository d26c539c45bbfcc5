#include "RoomReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
// Output weights: single-precision constants widened, as the model was voiced with them.
constexpr double wetScale = (double) 0.475f;
constexpr double tapWeight[4] = { (double) 0.8f, (double) 0.7f, (double) 0.6f, (double) 0.5f };
} // namespace

RoomReverb::Layout RoomReverb::layoutFor (float sampleRate)
{
    const float r = sampleRate / 44100.0f;
    const auto P = [r] (int n) { return scaledPrime (r, n); };

    Layout l;
    l.diffuserA = { P (156), P (223), P (332), P (548) };
    l.diffuserB = { P (186), P (253), P (302), P (498) };
    l.loopModAllpass = { P (1251), P (943), P (1282), P (1174) };
    l.loopAllpass = { P (1551), P (1343), P (1381), P (1382) };
    l.loopDelay = { P (2859), P (3145), P (2476), P (3568) };
    l.tapLineA = P (3000);
    l.tapLineB = P (3000);
    l.modDepth = (int) (40.0f * r);
    l.tapLeftLoop = { P (2420), P (1631), P (1163), P (2330) };
    l.tapRightLoop = { P (2630), P (1943), P (1200), P (2016) };
    l.tapLeftA = { P (180), P (1194), P (2567), P (2945) };
    l.tapRightA = { P (265), P (1265), P (2265), P (2955) };
    return l;
}

RoomReverb::RoomReverb() : ModuleModel ("RoomReverb", standardSlots)
{
    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].useMemory (memory);
        diffuserB[k].useMemory (memory);
        loopModAllpass[k].useMemory (memory);
        loopAllpass[k].useMemory (memory);
        loopDelay[k].useMemory (memory);
    }

    tapLineA.useMemory (memory);
    tapLineB.useMemory (memory);
    finishConstruction();
}

void RoomReverb::setSampleRate (float newSampleRate)
{
    ModuleModel::setSampleRate (newSampleRate);

    inputHighPass.setSampleRate (newSampleRate);
    inputLowPass.setSampleRate (newSampleRate);

    for (int k = 0; k < 4; ++k)
    {
        diffuserA[(size_t) k].setSampleRate (newSampleRate);
        diffuserB[(size_t) k].setSampleRate (newSampleRate);
        loopModAllpass[(size_t) k].setSampleRate (newSampleRate);
        loopAllpass[(size_t) k].setSampleRate (newSampleRate);
        loopDelay[(size_t) k].setSampleRate (newSampleRate);
        loopLowPass[(size_t) k].setSampleRate (newSampleRate);
        loopHighPass[(size_t) k].setSampleRate (newSampleRate);
    }

    tapLineA.setSampleRate (newSampleRate);
    tapLineB.setSampleRate (newSampleRate);
    modulator1.setSampleRate (newSampleRate);
    modulator2.setSampleRate (newSampleRate);
    modulator3.setSampleRate (newSampleRate);
    modulator4.setSampleRate (newSampleRate);

    toneSmoothing = ModelCurves::smoothingPoleFor (newSampleRate);

    memory.beginLayout();
    layout = layoutFor (newSampleRate);

    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].setLength (layout.diffuserA[k]);
        diffuserB[k].setLength (layout.diffuserB[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopAllpass[k].setLength (layout.loopAllpass[k]);
        loopDelay[k].setLength (layout.loopDelay[k]);
    }

    tapLineA.setLength (layout.tapLineA);
    tapLineB.setLength (layout.tapLineB);

    memory.finishLayout();
}

void RoomReverb::clear()
{
    inputHighPass.clear();
    inputLowPass.clear();

    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].clear();
        diffuserB[k].clear();
        loopModAllpass[k].clear();
        loopAllpass[k].clear();
        loopDelay[k].clear();
        loopLowPass[k].clear();
        loopHighPass[k].clear();
    }

    tapLineA.clear();
    tapLineB.clear();
    modulator1.clear();
    modulator2.clear();
    modulator3.clear();
    modulator4.clear();

    toneSmoothed = 0.0f;
    loopMemoryLeft = 0.0;
    loopMemoryRight = 0.0;

    ModuleModel::clear();
}

void RoomReverb::initialise()
{
    inputHighPass.initialise();
    inputLowPass.initialise();

    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].initialise();
        diffuserB[k].initialise();
        loopModAllpass[k].initialise();
        loopAllpass[k].initialise();
        loopDelay[k].initialise();
        loopLowPass[k].initialise();
        loopHighPass[k].initialise();
    }

    tapLineA.initialise();
    tapLineB.initialise();
    modulator1.initialise();
    modulator2.initialise();
    modulator3.initialise();
    modulator4.initialise();

    ModuleModel::initialise();
}

void RoomReverb::update()
{
    inputHighPass.update();
    inputLowPass.update();

    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].update();
        diffuserB[k].update();
        loopModAllpass[k].update();
        loopAllpass[k].update();
        loopLowPass[k].update();
        loopHighPass[k].update();
    }

    ModuleModel::update();

    modulator1.update();
    modulator2.update();
    modulator3.update();
    modulator4.update();
}

void RoomReverb::applyFixedSettings()
{
    inputHighPass.setCutoff (100.0f);
    inputLowPass.setCutoff (6000.0f);

    for (size_t k = 0; k < 4; ++k)
    {
        diffuserA[k].setGain (0.6f);
        diffuserB[k].setGain (0.6f);
        loopModAllpass[k].setGain (0.6f);
        loopAllpass[k].setGain (0.5f);
        loopLowPass[k].setCutoff (1000.0f);
        loopHighPass[k].setCutoff (40.0f);
    }

    modulator1.setFrequency (0.4f);
    modulator2.setFrequency (0.4f);
    modulator3.setFrequency (0.5f);
    modulator4.setFrequency (0.5f);
}

void RoomReverb::setReverbAmount (float value)
{
    decay = ModelCurves::feedbackFor (value);
}

void RoomReverb::setToneAmount (float value)
{
    toneTarget = ModelCurves::reverbCurve (value);
}

//==============================================================================
void RoomReverb::stepControls (float (&modulation)[4]) noexcept
{
    toneSmoothed = (toneSmoothed - toneTarget) * toneSmoothing + toneTarget;
    modulation[0] = modulator1.processSample();
    modulation[1] = modulator2.processSample();
    modulation[2] = modulator3.processSample();
    modulation[3] = modulator4.processSample();
}

void RoomReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    if (stereoOn)
        processStereoOn (left, right, numSamples);
    else
        processStereoOff (left, right, numSamples);
}

void RoomReverb::processStereoOn (float* left, float* right, int numSamples) noexcept
{
    const double g = (double) decay;

    // Stage k on its left state: modulated allpass, allpass, damping with tone, delay.
    const auto stage = [this] (size_t k, double x, float m, double t) {
        loopModAllpass[k].processMono (x, m);
        loopAllpass[k].processMono (x);
        const double l = loopLowPass[k].lowPassMono (loopHighPass[k].highPassMono (x));
        x = l + (x - l) * t;
        loopDelay[k].processMono (x);
        return x;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;

        const double inLeft = left[i], inRight = right[i];
        const double x = (inLeft + inRight) * 0.5;

        double a = x, b = x;
        inputHighPass.highPassStereo (a, b);
        inputLowPass.lowPassStereo (a, b);

        diffuserA[0].processMono (a);
        diffuserA[1].processMono (a);
        double written = a;
        tapLineA.processMono (written);
        diffuserA[2].processMono (a);
        diffuserA[3].processMono (a);

        diffuserB[0].processMono (b);
        diffuserB[1].processMono (b);
        written = b;
        tapLineB.processMono (written);
        diffuserB[2].processMono (b);
        diffuserB[3].processMono (b);

        double y = stage (0, loopMemoryLeft * g + a, m[0], t);
        y = stage (1, y * g + b, m[1], t);
        y = stage (2, y * g + a, m[2], t);
        y = stage (3, y * g + b, m[3], t);
        loopMemoryLeft = y;

        double wetLeft = 0.0, wetRight = 0.0;

        for (size_t k = 0; k < 4; ++k)
        {
            wetLeft += tapWeight[k] * tapLineA.tap (layout.tapLeftA[k]);
            wetRight += tapWeight[k] * tapLineA.tap (layout.tapRightA[k]);
        }

        for (size_t k = 0; k < 4; ++k)
        {
            wetLeft += tapWeight[k] * loopDelay[k].tap (layout.tapLeftLoop[k]);
            wetRight += tapWeight[k] * loopDelay[k].tap (layout.tapRightLoop[k]);
        }

        wetLeft *= wetScale;
        wetRight *= wetScale;

        double dryLeft = inLeft, dryRight = inRight;
        dryRamp.processStereo (dryLeft, dryRight);
        wetRamp.processStereo (wetLeft, wetRight);

        left[i] = (float) (wetLeft + dryLeft);
        right[i] = (float) (wetRight + dryRight);
    }
}

void RoomReverb::processStereoOff (float* left, float* right, int numSamples) noexcept
{
    const double g = (double) decay;

    // Both networks share every length, coefficient and modulation value, so the
    // left and right channels run as the two lanes of one network.
    const auto stage = [this] (size_t k, Lanes& y, float m, double t) {
        loopModAllpass[k].processLanes (y, m);
        loopAllpass[k].processLanes (y);
        const Lanes l = loopLowPass[k].lowPassLanes (loopHighPass[k].highPassLanes (y));
        y = l + (y - l) * t;
        loopDelay[k].processLanes (y);
    };

    Lanes loopMemory { loopMemoryLeft, loopMemoryRight };

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;

        const double inLeft = left[i], inRight = right[i];

        Lanes a = inputLowPass.lowPassLanes (inputHighPass.highPassLanes (Lanes { inLeft, inRight }));

        diffuserA[0].processLanes (a);
        diffuserA[1].processLanes (a);
        Lanes written = a;
        tapLineA.processLanes (written);
        diffuserA[2].processLanes (a);
        diffuserA[3].processLanes (a);

        Lanes y = loopMemory * g + a;
        stage (0, y, m[0], t);

        for (size_t k = 1; k < 4; ++k)
        {
            y = y * g + a;
            stage (k, y, m[k], t);
        }

        loopMemory = y;

        Lanes wet {};

        for (size_t k = 0; k < 4; ++k)
            wet += tapWeight[k] * tapLineA.tapLanes (layout.tapLeftA[k]);

        for (size_t k = 0; k < 4; ++k)
            wet += tapWeight[k] * loopDelay[k].tapLanes (layout.tapLeftLoop[k]);

        wet *= wetScale;

        double wetLeft = wet[0], wetRight = wet[1];
        double dryLeft = inLeft, dryRight = inRight;
        dryRamp.processStereo (dryLeft, dryRight);
        wetRamp.processStereo (wetLeft, wetRight);

        left[i] = (float) (wetLeft + dryLeft);
        right[i] = (float) (wetRight + dryRight);
    }

    loopMemoryLeft = loopMemory[0];
    loopMemoryRight = loopMemory[1];
}

void RoomReverb::processMonoSamples (float* samples, int numSamples)
{
    const double g = (double) decay;

    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double t = (double) toneSmoothed;

        const double in = samples[i];

        double a = inputHighPass.highPassMono (in);
        a = inputLowPass.lowPassMono (a);

        diffuserA[0].processMono (a);
        diffuserA[1].processMono (a);
        double written = a;
        tapLineA.processMono (written);
        diffuserA[2].processMono (a);
        diffuserA[3].processMono (a);

        double y = loopMemoryLeft;

        for (size_t k = 0; k < 4; ++k)
        {
            y = y * g + a;
            loopModAllpass[k].processMono (y, m[k]);
            loopAllpass[k].processMono (y);
            const double l = loopLowPass[k].lowPassMono (loopHighPass[k].highPassMono (y));
            y = l + (y - l) * t;
            loopDelay[k].processMono (y);
        }

        loopMemoryLeft = y;

        double wet = 0.0;

        for (size_t k = 0; k < 4; ++k)
            wet += tapWeight[k] * tapLineA.tap (layout.tapLeftA[k]);

        for (size_t k = 0; k < 4; ++k)
            wet += tapWeight[k] * loopDelay[k].tap (layout.tapLeftLoop[k]);

        wet *= wetScale;

        double dry = in;
        dryRamp.processMono (dry);
        wetRamp.processMono (wet);

        samples[i] = (float) (wet + dry);
    }
}
