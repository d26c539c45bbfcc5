#pragma once

#include "ChannelShape.h"
#include "ModuleModel.h"

#include <algorithm>
#include <type_traits>

/** The part every reverb model shares, over the one thing each has of its own: its
    network. The base owns the lifecycle (the blocks' memory, their rate, clear,
    initialise, update, rest) and the run entry; a model's file holds its constants,
    its layout, its network and the conversions of its controls.

    A Network is a plain struct of the model's building blocks and what its runs keep
    between them, with:
    - `template <typename F> void forEachBlock (F&& f)`: f on every building block;
    - `int layOut (float sampleRate)`: lengths and settings of the rate, after every
      block has the rate, while the model's memory takes claims; returns the longest
      run the network can take (no longer than any delay whose output a run reads
      before its input is written);
    - `template <typename Isa, ChannelShape shape> void run (const float* left, const
      float* right, double* wet, int count)`: one run of `count` samples (`right` is
      nullptr for a mono block), writing a frame of scaled wet signal per sample
      (Shapes::OutputFrame) into `wet`; the base mixes it with the dry signal;
    and, where it has them:
    - `void clearState()`: its own signal state beyond the blocks, to silence;
    - `void skipState (juce::int64 numSamples)`: its own counters at rest (the blocks
      move on by themselves, through their skip);
    - `static constexpr bool keepsTailsAcrossShapes = true`: a change of channel shape
      keeps its tails (else its memory, which holds frames of the shape it runs, starts
      from silence);
    - `static constexpr bool laysOutAtConstruction = true`: it takes its memory at the
      default rate when it is made, so that it reads silence even before its owner
      sets a rate.

    Threads: as ModuleModel. */
template <typename Network>
class NetworkModel : public ModuleModel
{
public:
    void setSampleRate (float newSampleRate) override
    {
        ModuleModel::setSampleRate (newSampleRate);

        memory.beginLayout();
        network.forEachBlock ([newSampleRate] (DspBase& b) { b.setSampleRate (newSampleRate); });
        runLength = std::clamp (network.layOut (newSampleRate), 1, maxRunLength);
        memory.finishLayout();
    }

    void clear() override
    {
        network.forEachBlock ([] (DspBase& b) { b.clear(); });

        if constexpr (HasClearState<Network>::value)
            network.clearState();

        ModuleModel::clear();
    }

    void initialise() override
    {
        network.forEachBlock ([] (DspBase& b) { b.initialise(); });
        ModuleModel::initialise();
    }

    void update() override
    {
        network.forEachBlock ([] (DspBase& b) { b.update(); });
        ModuleModel::update();
    }

protected:
    NetworkModel (const char* modelLabel, ParameterSlots parameterSlots) : ModuleModel (modelLabel, parameterSlots)
    {
        clearsOnStereoChange = ! keepsTails;
    }

    /** The last step of the model's constructor, once its network exists: every block
        takes its buffers from the model's memory, then the parameters get their
        defaults and the model is cleared and initialised. */
    void finishConstruction()
    {
        network.forEachBlock ([this] (auto& b) {
            if constexpr (UsesMemory<std::decay_t<decltype (b)>>::value)
                b.useMemory (memory);
        });

        if constexpr (LaysOutAtConstruction<Network>::value)
            setSampleRate (sampleRate);

        ModuleModel::finishConstruction();
    }

    void processStereoSamples (float* left, float* right, int numSamples) override;
    void processMonoSamples (float* samples, int numSamples) override;

    void restFor (int numSamples) noexcept override
    {
        ModuleModel::restFor (numSamples);
        network.forEachBlock ([numSamples] (auto& b) { skipBlock (b, numSamples); });

        if constexpr (HasSkipState<Network>::value)
            network.skipState (numSamples);
    }

    Network network;

private:
    template <typename N, typename = void>
    struct HasClearState : std::false_type
    {
    };

    template <typename N>
    struct HasClearState<N, std::void_t<decltype (std::declval<N&>().clearState())>> : std::true_type
    {
    };

    template <typename N, typename = void>
    struct HasSkipState : std::false_type
    {
    };

    template <typename N>
    struct HasSkipState<N, std::void_t<decltype (std::declval<N&>().skipState (juce::int64 {}))>> : std::true_type
    {
    };

    template <typename N, typename = void>
    struct KeepsTails : std::false_type
    {
    };

    template <typename N>
    struct KeepsTails<N, std::enable_if_t<N::keepsTailsAcrossShapes>> : std::true_type
    {
    };

    static constexpr bool keepsTails = KeepsTails<Network>::value;

    template <typename N, typename = void>
    struct LaysOutAtConstruction : std::false_type
    {
    };

    template <typename N>
    struct LaysOutAtConstruction<N, std::enable_if_t<N::laysOutAtConstruction>> : std::true_type
    {
    };

    /** A block in runs of the shape it comes in: the network's wet frames, then the
        mix with the dry signal. */
    void runBlock (float* left, float* right, int numSamples);

    alignas (32) std::array<double, 2 * maxRunLength> wetRun {};
};

// The run entry is defined apart from the class: a model's file instantiates it
// (`template class NetworkModel<...>`) beside its network's run, so that the vector
// path's entry compiles the whole network inline, and every other file takes that one
// copy (`extern template class NetworkModel<...>` after the network).
template <typename Network>
void NetworkModel<Network>::processStereoSamples (float* left, float* right, int numSamples)
{
    runBlock (left, right, numSamples);
}

template <typename Network>
void NetworkModel<Network>::processMonoSamples (float* samples, int numSamples)
{
    runBlock (samples, nullptr, numSamples);
}

template <typename Network>
void NetworkModel<Network>::runBlock (float* left, float* right, int numSamples)
{
    const auto runAll = [&] (auto shapeConstant) {
        constexpr ChannelShape shape = decltype (shapeConstant)::value;

        if constexpr (! keepsTails)
            useNetworkWidth (laneCount<Shapes::Frame<shape>>);

        forEachRun (numSamples, [&] (auto isa, int start, int count) {
            float* l = left + start;
            float* r = right != nullptr ? right + start : nullptr;
            double* wet = wetRun.data();

            network.template run<decltype (isa), shape> (l, r, wet, count);
            mixOutput<Shapes::OutputFrame<shape>> (wet, l, r, count);
        });
    };

    switch (Shapes::of (right != nullptr, stereoOn))
    {
        case ChannelShape::shared: runAll (std::integral_constant<ChannelShape, ChannelShape::shared> {}); break;
        case ChannelShape::perChannel: runAll (std::integral_constant<ChannelShape, ChannelShape::perChannel> {}); break;
        case ChannelShape::mono: runAll (std::integral_constant<ChannelShape, ChannelShape::mono> {}); break;
    }
}
