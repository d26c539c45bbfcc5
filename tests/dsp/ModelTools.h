#pragma once

#include "dsp/ModuleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/** Drives a reverb model the way the processor does, for the model tests. */
namespace ModelTools
{
/** A model on the heap (some hold megabytes of delay memory), prepared at a rate
    with the processor's calling order. */
template <typename Model>
std::unique_ptr<Model> prepared (float sampleRate, ModelControls s = {}, int blockSize = 16384)
{
    auto model = std::make_unique<Model>();
    model->setSampleRate (sampleRate);
    model->setBufferSize (blockSize);
    model->reset();

    model->setControls (s);
    model->prepare();
    return model;
}

/** A model's three ways through a block: StereoOn on and off with a stereo block, or
    a mono block. */
enum class Path
{
    stereoOn,
    stereoOff,
    mono
};

inline const char* pathName (Path path)
{
    switch (path)
    {
        case Path::stereoOn: return "stereo_on";
        case Path::stereoOff: return "stereo_off";
        case Path::mono: return "mono";
    }

    return "";
}

/** Makes a model of one kind, prepared at a rate with settings. */
using Maker = std::function<std::unique_ptr<ModuleModel> (float rate, ModelControls)>;

template <typename Model>
Maker maker()
{
    return [] (float rate, ModelControls s) -> std::unique_ptr<ModuleModel> { return prepared<Model> (rate, s); };
}

struct NamedModel
{
    const char* name;
    Maker make;
};

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs a stereo signal through in blocks, with denormals flushed as the processor
    runs every model. */
inline Stereo runStereo (ModuleModel& model, Stereo signal, int blockSize = 512)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = (int) signal.left.size();

    for (int start = 0; start < n; start += blockSize)
    {
        const int length = std::min (blockSize, n - start);
        model.processStereo (signal.left.data() + start, signal.right.data() + start, length);
    }

    return signal;
}

inline std::vector<float> runMono (ModuleModel& model, std::vector<float> signal, int blockSize = 512)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = (int) signal.size();

    for (int start = 0; start < n; start += blockSize)
        model.processMono (signal.data() + start, std::min (blockSize, n - start));

    return signal;
}

inline std::vector<float> impulse (int length, float amplitude = 1.0f)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    signal[0] = amplitude;
    return signal;
}

/** Energy of samples [from, to). */
inline double energy (const std::vector<float>& signal, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, signal.size()); ++i)
        e += (double) signal[i] * (double) signal[i];
    return e;
}

/** Level in dB of the window [from, to) relative to the whole signal's energy. */
inline double windowDb (const std::vector<float>& signal, size_t from, size_t to)
{
    return 10.0 * std::log10 (energy (signal, from, to) / energy (signal, 0, signal.size()) + 1.0e-300);
}

/** Time in samples at which the backward-integrated energy has fallen by `db`. */
inline size_t decayTime (const std::vector<float>& signal, double db)
{
    const double total = energy (signal, 0, signal.size());
    const double threshold = total * std::pow (10.0, -db / 10.0);
    double remaining = total;

    for (size_t i = 0; i < signal.size(); ++i)
    {
        remaining -= (double) signal[i] * (double) signal[i];
        if (remaining < threshold)
            return i;
    }

    return signal.size();
}

inline bool allFiniteAndNormal (const std::vector<float>& signal)
{
    for (auto s : signal)
        if (! std::isfinite (s) || std::fpclassify (s) == FP_SUBNORMAL)
            return false;

    return true;
}
} // namespace ModelTools
