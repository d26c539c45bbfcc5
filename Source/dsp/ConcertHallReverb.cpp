#include "ConcertHallReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
// Output weights and scale: single-precision constants widened.
constexpr double outputScale = (double) 0.575f;
constexpr double sideWeight = (double) 0.438f;
constexpr double mainWeight = (double) 0.938f;
constexpr double tailWeight = (double) 0.225f;

// The feedback mix passes 1.01 of the signal at low frequencies (0.322 + 0.688).
constexpr double plainFeedback = 0.322;
constexpr double lowPassedFeedback = 0.688;

// Tank delay lines by position in the tank.
enum Delay
{
    delay1,
    delay2,
    delay3,
    delay4,
    delay5,
    delay6
};
} // namespace

ConcertHallReverb::Layout ConcertHallReverb::layoutFor (float sampleRate)
{
    const float r = sampleRate / 34125.0f;
    const auto P = [r] (int n) { return scaledPrime (r, n); };

    Layout l;
    l.allpass = { P (239), P (392), P (1944), P (816), P (1333), P (205), P (329), P (2032), P (688), P (1457) };
    l.delay = { P (1055), P (344), P (1572), P (625), P (500), P (1572) };
    l.modAllpass = { P (612), P (1264), P (368), P (1340) };
    l.modDepth = (int) (37.0f * r);
    l.tapLeft = { P (468), P (625), P (312), P (8) };
    l.tapRight = { P (40), 0, P (192), P (1572) };
    return l;
}

ConcertHallReverb::ConcertHallReverb() : ModuleModel ("ConcertHallReverb", hallSlots)
{
    for (auto& b : tankAllpass) b.useMemory (memory);
    for (auto& b : tankDelay) b.useMemory (memory);
    for (auto& b : tankModAllpass) b.useMemory (memory);
    finishConstruction();
}

void ConcertHallReverb::setSampleRate (float fs)
{
    ModuleModel::setSampleRate (fs);

    for (auto* f : { &inputHighPass1, &inputHighPass2, &toneLowPass1, &toneLowPass2, &feedbackLowPass1, &feedbackLowPass2 })
        f->setSampleRate (fs);

    for (auto& b : tankAllpass) b.setSampleRate (fs);
    for (auto& b : tankDelay) b.setSampleRate (fs);
    for (auto& b : tankModAllpass) b.setSampleRate (fs);

    modulator1.setSampleRate (fs);
    modulator2.setSampleRate (fs);
    modulator3.setSampleRate (fs);
    modulator4.setSampleRate (fs);

    decaySmoothing = ModelCurves::smoothingPoleFor (fs);

    memory.beginLayout();
    layout = layoutFor (fs);

    for (size_t k = 0; k < tankAllpass.size(); ++k)
        tankAllpass[k].setLength (layout.allpass[k]);

    for (size_t k = 0; k < tankDelay.size(); ++k)
        tankDelay[k].setLength (layout.delay[k]);

    for (size_t k = 0; k < tankModAllpass.size(); ++k)
        tankModAllpass[k].setLength (layout.modAllpass[k], layout.modDepth);

    memory.finishLayout();
}

void ConcertHallReverb::clear()
{
    for (auto* f : { &inputHighPass1, &inputHighPass2, &toneLowPass1, &toneLowPass2, &feedbackLowPass1, &feedbackLowPass2 })
        f->clear();

    for (auto& b : tankAllpass) b.clear();
    for (auto& b : tankDelay) b.clear();
    for (auto& b : tankModAllpass) b.clear();

    modulator1.clear();
    modulator2.clear();
    modulator3.clear();
    modulator4.clear();

    // The decay glides back from 0 to its target after a clear.
    decaySmoothed = 0.0f;
    loopMemory[0] = loopMemory[1] = 0.0;

    ModuleModel::clear();
}

void ConcertHallReverb::initialise()
{
    for (auto* f : { &inputHighPass1, &inputHighPass2, &toneLowPass1, &toneLowPass2, &feedbackLowPass1, &feedbackLowPass2 })
        f->initialise();

    for (auto& b : tankAllpass) b.initialise();
    for (auto& b : tankDelay) b.initialise();
    for (auto& b : tankModAllpass) b.initialise();

    modulator1.initialise();
    modulator2.initialise();
    modulator3.initialise();
    modulator4.initialise();

    ModuleModel::initialise();
}

void ConcertHallReverb::update()
{
    for (auto* f : { &inputHighPass1, &inputHighPass2, &toneLowPass1, &toneLowPass2, &feedbackLowPass1, &feedbackLowPass2 })
        f->update();

    for (auto& b : tankAllpass) b.update();
    for (auto& b : tankModAllpass) b.update();

    ModuleModel::update();

    modulator1.update();
    modulator2.update();
    modulator3.update();
    modulator4.update();

    applyToneCutoff();

    // An update after a change of "Bypass" also starts the engage crossfade.
    engageStep();
}

void ConcertHallReverb::applyFixedSettings()
{
    for (auto& b : tankAllpass) b.setGain (0.75f);
    for (auto& b : tankModAllpass) b.setGain (0.75f);

    feedbackLowPass1.setCutoff (7500.0f);
    feedbackLowPass2.setCutoff (7500.0f);
    inputHighPass1.setCutoff (40.0f);
    inputHighPass2.setCutoff (40.0f);

    for (auto* m : std::initializer_list<OscBaseClass*> { &modulator1, &modulator2, &modulator3, &modulator4 })
        m->setFrequency (0.3f);
}

void ConcertHallReverb::setReverbAmount (float value)
{
    decayTarget = ModelCurves::feedbackFor (value);
}

void ConcertHallReverb::applyToneCutoff() noexcept
{
    // 1000 Hz at 0, 4250 Hz at 0.5, 7500 Hz at 1.
    const float cutoff = 1000.0f + 6500.0f * toneValue;
    toneLowPass1.setCutoff (cutoff);
    toneLowPass2.setCutoff (cutoff);
    toneLowPass1.update();
    toneLowPass2.update();
}

void ConcertHallReverb::toneChanged()
{
    applyToneCutoff();
}

//==============================================================================
void ConcertHallReverb::stepControls (float (&modulation)[4]) noexcept
{
    decaySmoothed = (decaySmoothed - decayTarget) * decaySmoothing + decayTarget;
    modulation[0] = modulator1.processSample();
    modulation[1] = modulator2.processSample();
    modulation[2] = modulator3.processSample();
    modulation[3] = modulator4.processSample();
}

void ConcertHallReverb::runTank (double a, double b, double g, const float (&m)[4]) noexcept
{
    const double h1 = inputHighPass1.highPassMono (a);
    const double returned = loopMemory[0];
    const double q1 = feedbackLowPass1.lowPassMono (returned);

    double s = toneLowPass1.lowPassMono (h1 + plainFeedback * returned + lowPassedFeedback * q1);
    tankAllpass[0].processMono (s);
    tankAllpass[1].processMono (s);
    tankDelay[delay1].processMono (s);

    s = s * g + h1;
    tankModAllpass[0].processMono (s, m[0]);
    tankAllpass[2].processMono (s);
    tankDelay[delay2].processMono (s);

    s = s * g + h1;
    tankModAllpass[1].processMono (s, m[1]);
    tankAllpass[3].processMono (s);
    tankAllpass[4].processMono (s);
    tankDelay[delay3].processMono (s);

    const double h2 = inputHighPass2.highPassMono (b);
    const double u = s * g;
    const double q2 = feedbackLowPass2.lowPassMono (u);

    s = toneLowPass2.lowPassMono (h2 + plainFeedback * u + lowPassedFeedback * q2);
    tankAllpass[5].processMono (s);
    tankAllpass[6].processMono (s);
    tankDelay[delay4].processMono (s);

    s = s * g + h2;
    tankModAllpass[2].processMono (s, m[2]);
    tankAllpass[7].processMono (s);
    tankDelay[delay5].processMono (s);

    s = s * g + h2;
    tankModAllpass[3].processMono (s, m[3]);
    tankAllpass[8].processMono (s);
    tankAllpass[9].processMono (s);
    tankDelay[delay6].processMono (s);

    loopMemory[0] = s * g;
}

void ConcertHallReverb::runTanks (double left, double right, double g, const float (&m)[4]) noexcept
{
    // The two tanks share every length, coefficient and modulation value, so the left
    // and right channels run as the two lanes of one tank.
    const Lanes in { left, right };
    const Lanes returned = LaneAccess::load (loopMemory);

    const Lanes h1 = inputHighPass1.highPassLanes (in);
    const Lanes q1 = feedbackLowPass1.lowPassLanes (returned);

    Lanes s = toneLowPass1.lowPassLanes (h1 + plainFeedback * returned + lowPassedFeedback * q1);
    tankAllpass[0].processLanes (s);
    tankAllpass[1].processLanes (s);
    tankDelay[delay1].processLanes (s);

    s = s * g + h1;
    tankModAllpass[0].processLanes (s, m[0]);
    tankAllpass[2].processLanes (s);
    tankDelay[delay2].processLanes (s);

    s = s * g + h1;
    tankModAllpass[1].processLanes (s, m[1]);
    tankAllpass[3].processLanes (s);
    tankAllpass[4].processLanes (s);
    tankDelay[delay3].processLanes (s);

    const Lanes h2 = inputHighPass2.highPassLanes (in);
    const Lanes u = s * g;
    const Lanes q2 = feedbackLowPass2.lowPassLanes (u);

    s = toneLowPass2.lowPassLanes (h2 + plainFeedback * u + lowPassedFeedback * q2);
    tankAllpass[5].processLanes (s);
    tankAllpass[6].processLanes (s);
    tankDelay[delay4].processLanes (s);

    s = s * g + h2;
    tankModAllpass[2].processLanes (s, m[2]);
    tankAllpass[7].processLanes (s);
    tankDelay[delay5].processLanes (s);

    s = s * g + h2;
    tankModAllpass[3].processLanes (s, m[3]);
    tankAllpass[8].processLanes (s);
    tankAllpass[9].processLanes (s);
    tankDelay[delay6].processLanes (s);

    LaneAccess::store (loopMemory, s * g);
}

Lanes ConcertHallReverb::bothTaps() const noexcept
{
    const auto tap = [&] (Delay line, int distance) { return tankDelay[line].tapLanes (distance); };

    // clang-format off
    return outputScale * (sideWeight * tap (delay5, layout.tapLeft[0]) + mainWeight * tap (delay4, layout.tapLeft[1])
                          - sideWeight * tap (delay2, layout.tapLeft[2]) - tailWeight * tap (delay6, layout.tapLeft[3]));
    // clang-format on
}

double ConcertHallReverb::leftTaps() const noexcept
{
    const auto tap = [&] (Delay line, int distance) { return tankDelay[line].tap (distance); };

    // clang-format off
    return outputScale * (sideWeight * tap (delay5, layout.tapLeft[0]) + mainWeight * tap (delay4, layout.tapLeft[1])
                          - sideWeight * tap (delay2, layout.tapLeft[2]) - tailWeight * tap (delay6, layout.tapLeft[3]));
    // clang-format on
}

void ConcertHallReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    if (stereoOn)
        stereoLoop<false> (left, right, numSamples);
    else
        stereoLoop<true> (left, right, numSamples);
}

template <bool twoTanks>
void ConcertHallReverb::stereoLoop (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double g = (double) decaySmoothed;
        const double inLeft = left[i], inRight = right[i];
        double wetLeft, wetRight;

        if constexpr (twoTanks)
        {
            runTanks (inLeft, inRight, g, m);
            const Lanes wet = bothTaps();
            wetLeft = wet[0];
            wetRight = wet[1];
        }
        else
        {
            // One tank: the left input enters its first half, the right input its second.
            runTank (inLeft, inRight, g, m);
            wetLeft = leftTaps();

            const auto& d = tankDelay;
            // clang-format off
            wetRight = outputScale * (sideWeight * d[delay2].tap (layout.tapRight[0]) + mainWeight * d[delay1].tap (layout.tapRight[1])
                                      - sideWeight * d[delay5].tap (layout.tapRight[2]) - tailWeight * d[delay6].tap (layout.tapRight[3]));
            // clang-format on
        }

        double dryLeft = inLeft, dryRight = inRight;
        dryRamp.processStereo (dryLeft, dryRight);
        wetRamp.processStereo (wetLeft, wetRight);
        left[i] = (float) (wetLeft + dryLeft);
        right[i] = (float) (wetRight + dryRight);
    }
}

void ConcertHallReverb::processMonoSamples (float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        float m[4];
        stepControls (m);
        const double x = samples[i];
        runTank (x, x, (double) decaySmoothed, m);

        double wet = leftTaps();
        double dry = x;
        dryRamp.processMono (dry);
        wetRamp.processMono (wet);
        samples[i] = (float) (wet + dry);
    }
}
