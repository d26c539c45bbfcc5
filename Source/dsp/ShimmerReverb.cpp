/*
 * Sizes, tunes and runs a reverb that feeds its input and an octave-up copy into a ring of four
 * loops. layOut turns the sample rate into lengths and returns the run limit, applyFixedSettings
 * sets gains, corners and pitch, and setReverbAmount stores the feedback that run hands to the
 * ring. Within a run each block takes the whole buffer before the next one starts.
 */
#include "ShimmerReverb.h"

#include "LengthRounding.h"
#include "ModelCurves.h"

namespace
{
// Floats widened to double keep their single-precision rounding, so 0.27f is not quite the double
// 0.27.
constexpr double wetScale = (double) 0.27f;
constexpr double tapWeight[4] = { (double) 0.8f, (double) 1.5f, (double) 1.1f, 1.0 };
} // namespace

ShimmerNetwork::Layout ShimmerNetwork::layoutFor (float sampleRate)
{
    // Samples per unit length: at 44.1 kHz r is about 1.917, so 3559 becomes a prime near 6824 and
    // modDepth truncates to 95.
    const float r = sampleRate * 2.0f / 46000.0f;
    const auto P = [r] (int n) { return scaledPrime (r, n); };

    Layout l;
    l.diffuser = { P (156), P (223), P (332), P (448) };
    l.loopModAllpass = { P (1251), P (1443), P (1582), P (1274) };
    l.loopAllpass = { P (1751), P (1343), P (1981), P (1382) };
    l.loopDelay = { P (3559), P (2945), P (3976), P (4445) };
    l.modDepth = (int) (r * 50.0f);
    // Four distances for the first output, then four for the second; each stays below its own
    // loop's delay.
    l.outTap = { 0, P (1876), P (2093), P (2793), 0, P (923), P (1234), P (2267) };
    return l;
}

ShimmerReverb::ShimmerReverb() : NetworkModel ("ShimmerReverb", standardSlots)
{
    // prepare() starts from the memory as it is: the processor resets first anyway.
    clearsOnPrepare = false;

    finishConstruction();
}

int ShimmerNetwork::layOut (float sampleRate)
{
    layout = layoutFor (sampleRate);
    // Only a loop delay shorter than 256 samples would lower this; at 44.1 kHz the shortest is
    // near 5647.
    int longest = maxRunLength;

    for (size_t k = 0; k < 4; ++k)
    {
        diffuser[k].setLength (layout.diffuser[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopAllpass[k].setLength (layout.loopAllpass[k]);
        loopDelay[k].setLength (layout.loopDelay[k]);
        longest = std::min (longest, layout.loopDelay[k]); // whose outputs a run reads ahead
    }

    return longest;
}

void ShimmerReverb::applyFixedSettings()
{
    auto& n = network;

    for (auto& b : n.diffuser) b.setGain (0.5f);
    for (auto& b : n.loopModAllpass) b.setGain (0.6f);
    for (auto& b : n.loopAllpass) b.setGain (0.6f);
    for (auto& b : n.toneHighPass) b.setCutoff (70.0f);
    for (auto& b : n.toneLowPass) b.setCutoff (4000.0f);

    n.controls.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);

    n.shifter.setSemitones (12.0f);
    n.shifter.setFineTune (0.5f);
    n.shifter.setDelayTime (0.075f);
    n.shifter.setFeedback (0.25f);
    n.dcBlocker.setCutoff (dcBlockHz);
}

void ShimmerReverb::setReverbAmount (float value)
{
    network.feedback = ModelCurves::feedbackFor (value);
}

//==============================================================================
template <typename Isa, ChannelShape shape>
void ShimmerNetwork::run (const float* left, const float* right, double* wet, int count) noexcept
{
    using V = Shapes::Frame<shape>;
    constexpr int W = laneCount<V>;
    constexpr int outputs = Shapes::outputs<shape>;
    double* x = work.input.data();
    double* s = work.shifted.data();

    Shapes::takeInput<shape> (left, right, x, count);

    // The input joined by its copy an octave up, freed of DC.
    shifter.process<V> (x, s, count);

    for (int i = 0; i < count * W; ++i)
        s[i] = x[i] + s[i];

    // Filtering after the sum takes DC out of both the input and the shifted copy.
    dcBlocker.highPass<V> (s, count);

    for (auto& b : diffuser)
        b.process<V> (s, count);

    auto& run = work.controls;
    // Filled before the ring starts, since the ring takes these controls and the tone stage reads
    // them per sample.
    controls.fill (run, count);
    ring.start<V> ({ s, s, s, s }, (double) feedback, run, count);

    for (size_t k = 0; k < 4; ++k)
        loopAllpass[k].process<V> (ring.stage (k), count);

    // Tone stage: the 70 Hz to 4 kHz band, blended back towards the whole.
    {
        OnePole::RunningEach<V, 4> lows (toneLowPass), highs (toneHighPass);

        ring.eachFrame<V> (count, [&] (size_t k, V whole, int n) {
            const V e = lows[k].lowPass (whole);
            const V band = e - highs[k].lowPass (e);
            // Tone 0 leaves the band alone, 1 the whole: at 0.25, whole 1.0 and band 0.6 give 0.7.
            return band + (double) run.smoothed[(size_t) n] * (whole - band);
        });
    } // the Running filters hand their state back here

    std::fill_n (wet, outputs * count, 0.0);

    for (size_t k = 0; k < 4; ++k)
    {
        ring.addTap<V, outputs> (k, layout.outTap[k], tapWeight[k], 0, wet, count);

        // Only the shared shape needs the second set of taps, for its second output.
        if constexpr (shape == ChannelShape::shared)
            ring.addTap<V, outputs> (k, layout.outTap[k + 4], tapWeight[k], 1, wet, count);
    }

    ring.finish<V> (count);

    // The weights sum to 4.4, so this brings their total to about 1.19.
    for (int i = 0; i < outputs * count; ++i)
        wet[i] *= wetScale;
}

// Matches the header's extern declaration; run's template body is visible here.
template class NetworkModel<ShimmerNetwork>;
