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

template <typename F>
void RoomReverb::forEachBlock (F&& f)
{
    f (inputHighPass);
    f (inputLowPass);

    for (auto* chain : { &diffuserA, &diffuserB, &loopAllpass })
        for (auto& b : *chain)
            f (b);

    for (auto& b : loopModAllpass) f (b);

    f (tapLineA);
    f (tapLineB);

    for (auto& b : loopDelay) f (b);
    for (auto& b : loopLowPass) f (b);
    for (auto& b : loopHighPass) f (b);

    f (controls);
}

RoomReverb::RoomReverb() : ModuleModel ("RoomReverb", standardSlots)
{
    forEachBlock ([this] (auto& b) {
        if constexpr (UsesMemory<std::decay_t<decltype (b)>>::value)
            b.useMemory (memory);
    });

    finishConstruction();
}

void RoomReverb::setSampleRate (float newSampleRate)
{
    ModuleModel::setSampleRate (newSampleRate);
    forEachBlock ([newSampleRate] (DspBase& b) { b.setSampleRate (newSampleRate); });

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

    // A run is no longer than the lines it reads ahead or taps.
    runLength = std::min ({ maxRunLength, layout.tapLineA, layout.tapLineB });

    for (int length : layout.loopDelay)
        runLength = std::min (runLength, length);

    runLength = std::max (runLength, 1);
    memory.finishLayout();
}

void RoomReverb::clear()
{
    forEachBlock ([] (DspBase& b) { b.clear(); });
    ring.clear();

    ModuleModel::clear();
}

void RoomReverb::initialise()
{
    forEachBlock ([] (DspBase& b) { b.initialise(); });
    ModuleModel::initialise();
}

void RoomReverb::update()
{
    forEachBlock ([] (DspBase& b) { b.update(); });
    ModuleModel::update();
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

    controls.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);
}

void RoomReverb::setReverbAmount (float value)
{
    decay = ModelCurves::feedbackFor (value);
}

void RoomReverb::setToneAmount (float value)
{
    controls.setTarget (ModelCurves::reverbCurve (value));
}

void RoomReverb::restFor (int numSamples) noexcept
{
    ModuleModel::restFor (numSamples);
    forEachBlock ([numSamples] (auto& b) { skipBlock (b, numSamples); });
}

//==============================================================================
void RoomReverb::processStereoSamples (float* left, float* right, int numSamples)
{
    runNetworks (*this, left, right, numSamples);
}

void RoomReverb::processMonoSamples (float* samples, int numSamples)
{
    runNetworks (*this, samples, nullptr, numSamples);
}

template <typename Isa, typename V, ModuleModel::NetworkInput input>
void RoomReverb::processRun (float* left, float* right, int count) noexcept
{
    constexpr bool wide = input == NetworkInput::wide;
    constexpr int outputs = input == NetworkInput::mono ? 1 : 2;
    double* a = work.inputA.data();
    double* b = work.inputB.data();
    double* wet = work.wet.data();

    takeInput<input> (left, right, a, count);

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
            for (size_t k = 0; k < 4; ++k)
            {
                tapLine.addTap<V, outputs> (layout.tapLeftA[k], x, tapWeight[k], 0, wet, count);

                if constexpr (wide)
                    tapLine.addTap<V, outputs> (layout.tapRightA[k], x, tapWeight[k], 1, wet, count);
            }
        }

        tapLine.write<V> (x, count);
        chain[2].process<V> (x, count);
        chain[3].process<V> (x, count);
    };

    diffuse (diffuserA, tapLineA, a, true);

    if constexpr (wide)
        diffuse (diffuserB, tapLineB, b, false);

    auto& run = work.controls;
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
            return l + (v - l) * (double) run.smoothed[(size_t) n];
        });
    }

    for (size_t k = 0; k < 4; ++k)
    {
        ring.addTap<V, outputs> (k, layout.tapLeftLoop[k], tapWeight[k], 0, wet, count);

        if constexpr (wide)
            ring.addTap<V, outputs> (k, layout.tapRightLoop[k], tapWeight[k], 1, wet, count);
    }

    ring.finish<V> (count);

    finishWet<input> (wet, wetScale, left, right, count);
}
