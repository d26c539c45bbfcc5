#include "PlateReverb3.h"

#include "LengthRounding.h"
#include "ModelCurves.h"
#include "RateBands.h"

namespace
{
constexpr double wetScale = (double) 0.312f;
// Indexed by ring stage. Left and right swap the weights of stages 0 and 2 (1.5 against 0.8) and
// share those of 1 and 3.
constexpr double leftWeights[4] = { (double) 1.5f, (double) 1.2f, (double) 0.8f, (double) 1.0f };
constexpr double rightWeights[4] = { (double) 0.8f, (double) 1.2f, (double) 1.5f, (double) 1.0f };

// The dispersion's allpass coefficient, which the delay of the band above 10 kHz follows.
constexpr float highBandCoefficient = -0.85f;
} // namespace

PlateNetwork::Layout PlateNetwork::layoutFor (float sampleRate)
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

PlateReverb3::PlateReverb3() : NetworkModel ("PlateReverb3", standardSlots)
{
    finishConstruction();
}

int PlateNetwork::layOut (float fs)
{
    // The dispersion runs on one sample in decimationMask + 1, scaled by decimation:
    // one step per doubling of the rate. In the lowest family it still skips every
    // second sample, without gain.
    const int family = RateBands::tableFamily (fs);
    decimation = 1 << family;
    decimationMask = family == 0 ? 1 : decimation - 1;

    const int designed = ChirpFractionalDelay::designedDelay (100.0f, (float) decimation, highBandCoefficient, 10000.0f, fs);
    highBandDelay.setCapacity (designed + 1);
    layout = layoutFor (fs);
    int longest = maxRunLength;

    // A run is no longer than the ring's lines, whose outputs it reads ahead.
    for (size_t k = 0; k < 4; ++k)
    {
        diffuser[k].setLength (layout.diffuser[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopDelay[k].setLength (layout.loopDelay[k]);
        longest = std::min (longest, layout.loopDelay[k]);
    }

    for (size_t k = 0; k < 8; ++k)
        loopAllpass[k].setLength (layout.loopAllpass[k]);

    return longest;
}

void PlateReverb3::applyFixedSettings()
{
    auto& n = network;
    n.inputHighPass.setCutoff (50.0f);

    for (auto& b : n.diffuser) b.setGain (0.65f);
    for (auto& b : n.loopModAllpass) b.setGain (0.6f);
    for (auto& b : n.loopAllpass) b.setGain (0.6f);
    for (auto& b : n.loopLowPass) b.setCutoff (1000.0f);

    n.controls.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);
}

void PlateReverb3::snapSmoothedValues()
{
    auto& n = network;
    n.controls.snap();
    n.dispersion.setStages (100.0f);
    n.dispersion.setCoefficient (highBandCoefficient);
    n.highBandDelay.design (100.0f, (float) n.decimation, highBandCoefficient, 10000.0f);
}

void PlateReverb3::setReverbAmount (float value)
{
    network.decay = ModelCurves::feedbackFor (value);
}

void PlateReverb3::setToneAmount (float value)
{
    network.controls.setTarget (ModelCurves::reverbCurve (value));
}

//==============================================================================
template <typename Isa, typename V>
void PlateNetwork::splitBands (double* frames, int count) noexcept
{
    constexpr int W = laneCount<V>;
    using Pair = HalfFrame<DoubleFrame<V>>;
    double* reduced = work.reduced.data();
    double* high = work.highBand.data();
    auto& reducedStep = work.reducedStep;
    const double reducedGain = (double) decimation;
    int r = 0;

    // Both bands' first filters side by side on the input, and which samples the
    // reduced-rate section takes.
    {
        typename SymmetricIirFilter<4>::template RunningPair<V> first (lowSplit1, highSplit1);

        for (int n = 0; n < count; ++n)
        {
            const V x = LaneAccess::load<V> (frames + n * W);
            const auto both = first.step (x, x);

            decimationCounter &= decimationMask;
            reducedStep[(size_t) n] = decimationCounter == 0;
            ++decimationCounter;

            if (reducedStep[(size_t) n])
                LaneAccess::store (reduced + W * r++, Pair::first (both));

            LaneAccess::store (high + n * W, Pair::second (both));
        }
    } // the Running filters hand their state back here

    dispersion.processBlock<V, Isa> (reduced, r);
    r = 0;

    // Both bands' second filters side by side, the band above 10 kHz delayed to stay
    // with the dispersed one, and the sum high-passed.
    {
        typename SymmetricIirFilter<4>::template RunningPair<V> second (lowSplit2, highSplit2);
        ChirpFractionalDelay::Running<V> delay (highBandDelay);
        OnePole::Running<V> highPass (inputHighPass);

        for (int n = 0; n < count; ++n)
        {
            V band {};

            if (reducedStep[(size_t) n])
                band = LaneAccess::load<V> (reduced + W * r++) * reducedGain;

            const auto both = second.step (band, LaneAccess::load<V> (high + n * W));
            LaneAccess::store (frames + n * W, highPass.highPass (delay.step (Pair::second (both)) + Pair::first (both)));
        }
    } // the Running filters hand their state back here
}

template <typename Isa, ChannelShape shape>
void PlateNetwork::run (const float* left, const float* right, double* wet, int count) noexcept
{
    using V = Shapes::Frame<shape>;
    constexpr int outputs = Shapes::outputs<shape>;
    double* x = work.input.data();

    Shapes::takeInput<shape> (left, right, x, count);

    splitBands<Isa, V> (x, count);

    for (auto& b : diffuser)
        b.process<V> (x, count);

    auto& run = work.controls;
    controls.fill (run, count);
    ring.start<V> ({ x, x, x, x }, (double) decay, run, count);

    for (size_t k = 0; k < 4; ++k)
    {
        loopAllpass[k].process<V> (ring.stage (k), count);
        loopAllpass[k + 4].process<V> (ring.stage (k), count);
    }

    // Tone: the low-passed signal blended back towards the whole.
    {
        OnePole::RunningEach<V, 4> tone (loopLowPass);

        ring.eachFrame<V> (count, [&] (size_t k, V v, int n) {
            const V l = tone[k].lowPass (v);
            return l + (v - l) * (double) run.smoothed[(size_t) n];
        });
    } // the Running filters hand their state back here

    std::fill_n (wet, outputs * count, 0.0);

    for (size_t k = 0; k < 4; ++k)
    {
        ring.addTap<V, outputs> (k, layout.tapLeft[k], leftWeights[k], 0, wet, count);

        if constexpr (shape == ChannelShape::shared)
            ring.addTap<V, outputs> (k, layout.tapRight[k], rightWeights[k], 1, wet, count);
    }

    ring.finish<V> (count);

    for (int i = 0; i < outputs * count; ++i)
        wet[i] *= wetScale;
}

template class NetworkModel<PlateNetwork>;
