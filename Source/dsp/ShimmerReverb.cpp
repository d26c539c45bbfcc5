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

template <typename F>
void ShimmerReverb::forEachBlock (F&& f)
{
    for (auto& b : diffuser) f (b);
    for (auto& b : loopModAllpass) f (b);
    for (auto& b : loopAllpass) f (b);
    for (auto& b : loopDelay) f (b);
    for (auto& b : toneHighPass) f (b);
    for (auto& b : toneLowPass) f (b);

    f (shifter);
    f (dcBlocker);
    f (controls);
}

ShimmerReverb::ShimmerReverb() : ModuleModel ("ShimmerReverb", standardSlots)
{
    // prepare() starts from the memory as it is: the processor resets first anyway.
    clearsOnPrepare = false;

    forEachBlock ([this] (auto& b) {
        if constexpr (UsesMemory<std::decay_t<decltype (b)>>::value)
            b.useMemory (memory);
    });

    finishConstruction();
}

void ShimmerReverb::setSampleRate (float fs)
{
    ModuleModel::setSampleRate (fs);

    // The shifter lays out its memory with its rate.
    memory.beginLayout();
    forEachBlock ([fs] (DspBase& b) { b.setSampleRate (fs); });
    layout = layoutFor (fs);
    runLength = maxRunLength;

    for (size_t k = 0; k < 4; ++k)
    {
        diffuser[k].setLength (layout.diffuser[k]);
        loopModAllpass[k].setLength (layout.loopModAllpass[k], layout.modDepth);
        loopAllpass[k].setLength (layout.loopAllpass[k]);
        loopDelay[k].setLength (layout.loopDelay[k]);
        runLength = std::min (runLength, layout.loopDelay[k]); // whose outputs a run reads ahead
    }

    runLength = std::max (runLength, 1);
    memory.finishLayout();
}

void ShimmerReverb::clear()
{
    forEachBlock ([] (DspBase& b) { b.clear(); });
    ring.clear();

    ModuleModel::clear();
}

void ShimmerReverb::initialise()
{
    forEachBlock ([] (DspBase& b) { b.initialise(); });
    ModuleModel::initialise();
}

void ShimmerReverb::update()
{
    forEachBlock ([] (DspBase& b) { b.update(); });
    ModuleModel::update();
}

void ShimmerReverb::applyFixedSettings()
{
    for (auto& b : diffuser) b.setGain (0.5f);
    for (auto& b : loopModAllpass) b.setGain (0.6f);
    for (auto& b : loopAllpass) b.setGain (0.6f);
    for (auto& b : toneHighPass) b.setCutoff (70.0f);
    for (auto& b : toneLowPass) b.setCutoff (4000.0f);

    controls.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);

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

void ShimmerReverb::restFor (int numSamples) noexcept
{
    ModuleModel::restFor (numSamples);
    forEachBlock ([numSamples] (auto& b) { skipBlock (b, numSamples); });
}

//==============================================================================
void ShimmerReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    runNetworks (*this, left, right, numSamples);
}

void ShimmerReverb::processMonoSamples (float* samples, int numSamples)
{
    runNetworks (*this, samples, nullptr, numSamples);
}

template <typename Isa, typename V, ModuleModel::NetworkInput input>
void ShimmerReverb::processRun (float* left, float* right, int count) noexcept
{
    constexpr int W = laneCount<V>;
    constexpr int outputs = input == NetworkInput::mono ? 1 : 2;
    double* x = work.input.data();
    double* s = work.shifted.data();
    double* wet = work.wet.data();

    takeInput<input> (left, right, x, count);

    // The input joined by its copy an octave up, freed of DC.
    shifter.process<V> (x, s, count);

    for (int i = 0; i < count * W; ++i)
        s[i] = x[i] + s[i];

    dcBlocker.highPass<V> (s, count);

    for (auto& b : diffuser)
        b.process<V> (s, count);

    auto& run = work.controls;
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
            return band + (double) run.smoothed[(size_t) n] * (whole - band);
        });
    }

    std::fill_n (wet, outputs * count, 0.0);

    for (size_t k = 0; k < 4; ++k)
    {
        ring.addTap<V, outputs> (k, layout.outTap[k], tapWeight[k], 0, wet, count);

        if constexpr (input == NetworkInput::wide)
            ring.addTap<V, outputs> (k, layout.outTap[k + 4], tapWeight[k], 1, wet, count);
    }

    ring.finish<V> (count);

    finishWet<input> (wet, wetScale, left, right, count);
}
