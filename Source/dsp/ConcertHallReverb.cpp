#include "ConcertHallReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

#include <tuple>
#include <utility>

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
enum Delay : size_t
{
    delay1,
    delay2,
    delay3,
    delay4,
    delay5,
    delay6
};

// The terms of the output taps in the order they are summed: the left output's
// four, then the right output's (StereoOn only).
enum Term : size_t
{
    leftSide,
    leftMain,
    leftOtherSide,
    leftTail,
    rightSide,
    rightMain,
    rightOtherSide,
    rightTail
};
} // namespace

HallNetwork::Layout HallNetwork::layoutFor (float sampleRate)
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

ConcertHallReverb::ConcertHallReverb() : NetworkModel ("ConcertHallReverb", hallSlots)
{
    finishConstruction();
}

int HallNetwork::layOut (float sampleRate)
{
    layout = layoutFor (sampleRate);
    int longest = maxRunLength;

    for (size_t k = 0; k < tankAllpass.size(); ++k)
        tankAllpass[k].setLength (layout.allpass[k]);

    // A run is no longer than the tank's lines, whose outputs it reads ahead.
    for (size_t k = 0; k < tankDelay.size(); ++k)
    {
        tankDelay[k].setLength (layout.delay[k]);
        longest = std::min (longest, layout.delay[k]);
    }

    for (size_t k = 0; k < tankModAllpass.size(); ++k)
        tankModAllpass[k].setLength (layout.modAllpass[k], layout.modDepth);

    return longest;
}

void ConcertHallReverb::update()
{
    NetworkModel::update();
    applyToneCutoff();
}

void ConcertHallReverb::applyFixedSettings()
{
    auto& n = network;

    for (auto& b : n.tankAllpass) b.setGain (0.75f);
    for (auto& b : n.tankModAllpass) b.setGain (0.75f);

    n.feedbackLowPass1.setCutoff (7500.0f);
    n.feedbackLowPass2.setCutoff (7500.0f);
    n.inputHighPass1.setCutoff (40.0f);
    n.inputHighPass2.setCutoff (40.0f);

    n.controls.setFrequencies (0.3f, 0.3f, 0.3f, 0.3f);
}

void ConcertHallReverb::setReverbAmount (float value)
{
    network.controls.setTarget (ModelCurves::feedbackFor (value));
}

void ConcertHallReverb::applyToneCutoff() noexcept
{
    // 1000 Hz at 0, 4250 Hz at 0.5, 7500 Hz at 1.
    const float cutoff = 1000.0f + 6500.0f * toneValue;
    network.toneLowPass1.setCutoff (cutoff);
    network.toneLowPass2.setCutoff (cutoff);
    network.toneLowPass1.update();
    network.toneLowPass2.update();
}

void ConcertHallReverb::toneChanged()
{
    applyToneCutoff();
}

//==============================================================================
template <ChannelShape shape>
void HallNetwork::takeInput (const float* left, const float* right, int count) noexcept
{
    double* h1 = work.firstInput.data();
    double* h2 = work.secondInput.data();

    for (int n = 0; n < count; ++n)
    {
        if constexpr (shape == ChannelShape::shared)
        {
            h1[n] = (double) left[n];
            h2[n] = (double) right[n];
        }
        else if constexpr (shape == ChannelShape::perChannel)
        {
            h1[2 * n] = h2[2 * n] = (double) left[n];
            h1[2 * n + 1] = h2[2 * n + 1] = (double) right[n];
        }
        else
        {
            h1[n] = h2[n] = (double) left[n];
        }
    }
}

template <typename Isa, ChannelShape shape>
void HallNetwork::run (const float* left, const float* right, double* wet, int count) noexcept
{
    using V = Shapes::Frame<shape>;
    constexpr int W = laneCount<V>;
    constexpr bool wide = shape == ChannelShape::shared;
    double* h1 = work.firstInput.data();
    double* h2 = work.secondInput.data();

    takeInput<shape> (left, right, count);

    inputHighPass1.highPass<V> (h1, count);
    inputHighPass2.highPass<V> (h2, count);

    auto& run = work.controls;
    controls.fill (run, count);
    double* g = work.decay.data();

    for (int n = 0; n < count; ++n)
        g[n] = (double) run.smoothed[(size_t) n];

    // Every segment starts from a line's output (the first from the tank's end at
    // the sample before), and those come out before any segment of the run writes
    // one: the six segments are independent within a run. Their sample-by-sample
    // parts run side by side, their allpasses each over the whole run.
    for (size_t k = 0; k < tankDelay.size(); ++k)
        tankDelay[k].read<V> (work.lineOut[k].data(), count);

    const auto load = [] (const double* frames, int n) { return LaneAccess::load<V> (frames + n * W); };
    const auto segment = [&] (Delay line) { return work.segment[line].data(); };
    const auto lineOut = [&] (Delay line) { return work.lineOut[line].data(); };

    {
        OnePole::Running<V> feedback1 (feedbackLowPass1), tone1 (toneLowPass1), feedback2 (feedbackLowPass2), tone2 (toneLowPass2);

        // A half's start: what returns from the tank's end through the feedback mix
        // and the tone low-pass.
        const auto feedbackMix = [] (V in, V returned, OnePole::Running<V>& feedbackLowPass, OnePole::Running<V>& toneLowPass) {
            const V q = feedbackLowPass.lowPass (returned);
            return toneLowPass.lowPass (in + plainFeedback * returned + lowPassedFeedback * q);
        };

        // A later segment's start: the line before it, scaled by the decay, plus a
        // half's input, through the segment's modulated allpass.
        using Allpass = ModDelayingAllpassFilterS::Running<V>;
        Allpass modulatedAllpass[] { Allpass (tankModAllpass[0]), Allpass (tankModAllpass[1]), Allpass (tankModAllpass[2]),
                                     Allpass (tankModAllpass[3]) };

        const auto modulated = [&] (size_t allpass, Delay before, const double* in, int n) {
            const V v = load (lineOut (before), n) * g[n] + load (in, n);
            return modulatedAllpass[allpass].step (v, run.modulation[allpass][(size_t) n]);
        };

        V returned = LaneAccess::load<V> (loopMemory);

        for (int n = 0; n < count; ++n)
        {
            if (n > 0)
                returned = load (lineOut (delay6), n - 1) * g[n - 1];

            LaneAccess::store (segment (delay1) + n * W, feedbackMix (load (h1, n), returned, feedback1, tone1));
            LaneAccess::store (segment (delay2) + n * W, modulated (0, delay1, h1, n));
            LaneAccess::store (segment (delay3) + n * W, modulated (1, delay2, h1, n));
            LaneAccess::store (segment (delay4) + n * W, feedbackMix (load (h2, n), load (lineOut (delay3), n) * g[n], feedback2, tone2));
            LaneAccess::store (segment (delay5) + n * W, modulated (2, delay4, h2, n));
            LaneAccess::store (segment (delay6) + n * W, modulated (3, delay5, h2, n));
        }
    } // the Running filters hand their state back here

    LaneAccess::store (loopMemory, load (lineOut (delay6), count - 1) * g[count - 1]);

    // Each segment's allpasses after its start.
    constexpr std::pair<Delay, size_t> allpasses[] { { delay1, 0 }, { delay1, 1 }, { delay2, 2 }, { delay3, 3 }, { delay3, 4 }, { delay4, 5 }, { delay4, 6 }, { delay5, 7 }, { delay6, 8 }, { delay6, 9 } };

    for (auto [line, allpass] : allpasses)
        tankAllpass[allpass].template process<V> (segment (line), count);

    // The output taps each segment's line carries, as it stands after each sample,
    // then the lines take the segments.
    const std::tuple<Delay, Term, int> taps[] { { delay1, rightMain, layout.tapRight[1] }, { delay2, leftOtherSide, layout.tapLeft[2] }, { delay2, rightSide, layout.tapRight[0] }, { delay4, leftMain, layout.tapLeft[1] }, { delay5, leftSide, layout.tapLeft[0] }, { delay5, rightOtherSide, layout.tapRight[2] }, { delay6, leftTail, layout.tapLeft[3] }, { delay6, rightTail, layout.tapRight[3] } };

    for (auto [line, term, distance] : taps)
        if (wide || term <= leftTail)
            tankDelay[line].template tap<V> (distance, segment (line), work.taps[term].data(), count);

    for (size_t k = 0; k < tankDelay.size(); ++k)
        tankDelay[k].write<V> (work.segment[k].data(), count);

    const auto sum = [&] (Term first, int i) {
        const auto t = [&] (int term) { return work.taps[(size_t) first + (size_t) term][(size_t) i]; };
        return outputScale * (sideWeight * t (0) + mainWeight * t (1) - sideWeight * t (2) - tailWeight * t (3));
    };

    if constexpr (wide)
    {
        for (int n = 0; n < count; ++n)
        {
            wet[2 * n] = sum (leftSide, n);
            wet[2 * n + 1] = sum (rightSide, n);
        }
    }
    else
    {
        for (int i = 0; i < count * W; ++i)
            wet[i] = sum (leftSide, i);
    }
}

template class NetworkModel<HallNetwork>;
