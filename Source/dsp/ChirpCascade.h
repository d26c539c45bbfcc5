#pragma once

#include "ModuleBase.h"

#include <algorithm>
#include <array>
#include <cstddef>

/** A cascade of identical first-order allpass sections (a + z^-1) / (1 + a z^-1):
    the dispersion that smears each echo into a chirp. Neighbouring sections share
    one node, so a section costs one multiplication. */
template <int MaxStages>
class ChirpCascade : public ModuleBase
{
public:
    static constexpr int maxStages = MaxStages;

    ChirpCascade()
    {
        ChirpCascade::clear();
        ChirpCascade::initialise();
    }

    void initialise() override
    {
        stages = 100;
        coefficient = 0.6;
    }

    void clear() override
    {
        phase = 0;
        left = {};
        right = {};
    }

    /** Whole sections, at most MaxStages. */
    void setStages (float n) noexcept { stages = std::min ((int) n, MaxStages); }
    void setCoefficient (float a) noexcept { coefficient = (double) a; }
    int getStages() const noexcept { return stages; }

    void processStereo (double& l, double& r) override
    {
        l = step (left, l);
        r = step (right, r);
        phase = 1 - phase;
    }

    void processMono (double& sample) override
    {
        sample = step (left, sample);
        phase = 1 - phase;
    }

private:
    /** Each node holds this sample's and the previous sample's value; `phase` says
        which slot is which, so nothing is copied from one sample to the next. */
    using Nodes = std::array<std::array<double, 2>, (size_t) MaxStages + 1>;

    double step (Nodes& node, double x) const noexcept
    {
        const int b = phase, p = 1 - phase;
        const double a = coefficient;

        node[0][(size_t) b] = x - a * node[0][(size_t) p];

        for (int i = 1; i < stages; ++i)
            node[(size_t) i][(size_t) b] = (node[(size_t) i - 1][(size_t) b] - node[(size_t) i][(size_t) p]) * a
                                         + node[(size_t) i - 1][(size_t) p];

        const size_t last = (size_t) stages;
        node[last][(size_t) b] = a * node[last - 1][(size_t) b] + node[last - 1][(size_t) p];
        return node[last][(size_t) b];
    }

    int stages = 100;
    double coefficient = 0.6;
    int phase = 0;
    Nodes left {}, right {};
};
