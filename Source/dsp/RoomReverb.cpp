/*
 * Band-limits the input, smears it through chains of four allpasses and feeds the result to a ring
 * of four delay stages. layOut fixes the lengths for a sample rate, applyFixedSettings the gains
 * and cutoffs, and run turns a stretch of input into wet output. The wet signal is a sum of taps
 * on the first chain's line and on the ring's four lines. Within a run the order matters: the
 * modulators are filled before the ring starts, and each tapped line is read before it takes the
 * run's samples.
 */
#include "RoomReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
// Output weights: single-precision constants widened, as the model was voiced with them.
constexpr double wetScale = (double) 0.475f;
constexpr double tapWeight[4] = { (double) 0.8f, (double) 0.7f, (double) 0.6f, (double) 0.5f };
} // namespace

RoomNetwork::Layout RoomNetwork::layoutFor (float sampleRate)
{
    // Lengths are designed at 44.1 kHz: at 88.2 kHz r is 2 and P (3000) starts from 6000. The
    // modulation depth is truncated instead, so 48 kHz gives 43.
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
    // Each distance is designed shorter than the line it taps, such as 2630 on a line of 2859.
    // Keep that when changing either.
    l.tapLeftLoop = { P (2420), P (1631), P (1163), P (2330) };
    l.tapRightLoop = { P (2630), P (1943), P (1200), P (2016) };
    l.tapLeftA = { P (180), P (1194), P (2567), P (2945) };
    l.tapRightA = { P (265), P (1265), P (2265), P (2955) };
    return l;
}

RoomReverb::RoomReverb() : NetworkModel ("RoomReverb", standardSlots)
{
    finishConstruction();
}

// Returns the longest run allowed, by design the 2476 line's scaled length. A longer run would
// need line outputs that the same run has yet to write.
int RoomNetwork::layOut (float sampleRate)
{
    layout = layoutFor (sampleRate);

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

    // A run is no longer than the lines it reads ahead or taps.
    int longest = std::min (layout.tapLineA, layout.tapLineB);

    for (int length : layout.loopDelay)
        longest = std::min (longest, length);

    return longest;
}

void RoomReverb::applyFixedSettings()
{
    auto& n = network;
    n.inputHighPass.setCutoff (100.0f);
    n.inputLowPass.setCutoff (6000.0f);

    for (size_t k = 0; k < 4; ++k)
    {
        n.diffuserA[k].setGain (0.6f);
        n.diffuserB[k].setGain (0.6f);
        n.loopModAllpass[k].setGain (0.6f);
        n.loopAllpass[k].setGain (0.5f);
        // The tone control leaves both cutoffs alone and only changes how much of the filtered
        // signal is blended in.
        n.loopLowPass[k].setCutoff (1000.0f);
        n.loopHighPass[k].setCutoff (40.0f);
    }

    n.controls.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);
}

void RoomReverb::setReverbAmount (float value)
{
    // Not smoothed: each run reads it once, as the gain of the whole ring.
    network.decay = ModelCurves::feedbackFor (value);
}

void RoomReverb::setToneAmount (float value)
{
    network.controls.setTarget (ModelCurves::reverbCurve (value));
}

//==============================================================================
template <typename Isa, ChannelShape shape>
void RoomNetwork::run (const float* left, const float* right, double* wet, int count) noexcept
{
    using V = Shapes::Frame<shape>;
    constexpr bool wide = shape == ChannelShape::shared;
    constexpr int outputs = Shapes::outputs<shape>;
    double* a = work.inputA.data();
    double* b = work.inputB.data();

    Shapes::takeInput<shape> (left, right, a, count);

    inputHighPass.highPass<V> (a, count);
    inputLowPass.lowPass<V> (a, count);

    // With StereoOn both chains take the same band-limited mean.
    if constexpr (wide)
        std::copy_n (a, count, b);

    std::fill_n (wet, outputs * count, 0.0);

    // A diffuser chain, and its tap line after the second allpass.
    const auto diffuse = [&] (std::array<DelayingAllpassFilterS, 4>& chain, DelayLineS& tapLine, double* x, bool tapped) {
        chain[0].process<V> (x, count);
        chain[1].process<V> (x, count);

        if (tapped)
        {
            // The taps combine x with the line's older samples, so they come before the write
            // below.
            for (size_t k = 0; k < 4; ++k)
            {
                tapLine.addTap<V, outputs> (layout.tapLeftA[k], x, tapWeight[k], 0, wet, count);

                if constexpr (wide)
                    tapLine.addTap<V, outputs> (layout.tapRightA[k], x, tapWeight[k], 1, wet, count);
            }
        }

        // The allpasses work in place, so writing here stores the signal after two of them; the
        // ring gets it after all four.
        tapLine.write<V> (x, count);
        chain[2].process<V> (x, count);
        chain[3].process<V> (x, count);
    };

    diffuse (diffuserA, tapLineA, a, true);

    if constexpr (wide)
        diffuse (diffuserB, tapLineB, b, false);

    auto& run = work.controls;
    // Must precede the ring's start, which reads the modulation, and the damping, which reads the
    // smoothed tone.
    controls.fill (run, count);

    // With StereoOn the stages take the two chains in turn.
    const double* second = wide ? b : a;
    ring.start<V> ({ a, second, a, second }, (double) decay, run, count);

    for (size_t k = 0; k < 4; ++k)
        loopAllpass[k].process<V> (ring.stage (k), count);

    // Damping: band-limited, then blended back towards the whole by the tone.
    {
        OnePole::RunningEach<V, 4> lows (loopLowPass), highs (loopHighPass);

        ring.eachFrame<V> (count, [&] (size_t k, V v, int n) {
            const V l = lows[k].lowPass (highs[k].highPass (v));
            // A tone of 0 gives l and 1 gives v: with v = 1, l = 0.4 and a tone of 0.5 the result
            // is 0.7.
            return l + (v - l) * (double) run.smoothed[(size_t) n];
        });
    } // the Running filters hand their state back here

    for (size_t k = 0; k < 4; ++k)
    {
        // Taken after the damping, so the taps hear the filtered stages, and before finish()
        // stores them.
        ring.addTap<V, outputs> (k, layout.tapLeftLoop[k], tapWeight[k], 0, wet, count);

        if constexpr (wide)
            ring.addTap<V, outputs> (k, layout.tapRightLoop[k], tapWeight[k], 1, wet, count);
    }

    ring.finish<V> (count);

    for (int i = 0; i < outputs * count; ++i)
        wet[i] *= wetScale;
}

template class NetworkModel<RoomNetwork>;
