#pragma once

#include "DelayLineS.h"
#include "Lanes.h"
#include "ModDelayingAllpassFilterS.h"
#include "ModulatorBundle.h"
#include "RunLength.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** A run through a ring of four stages, each beginning with a modulated allpass and
    ending in a delay line, the first stage fed by the last one: the ring that the
    room, the plate and the shimmer are built around.

    Every stage takes the output of the line before it (the first stage the last
    line's from the sample before), and those come out of the lines before any stage
    of the run writes one: within a run the four stages are independent. So their
    sample-by-sample parts (the modulated allpasses here, the tone filters in the
    models) run side by side, and everything else each over the whole run, with the
    arithmetic of a sample at a time.

    It holds the model's own modulated allpasses and lines by reference, and the
    run's signals: a frame (one double per channel) per sample. */
class RingStages
{
public:
    static constexpr size_t numStages = 4;

    RingStages (std::array<ModDelayingAllpassFilterS, numStages>& modAllpasses, std::array<DelayLineS, numStages>& delayLines) noexcept
        : modAllpass (modAllpasses), line (delayLines)
    {
    }

    void clear() noexcept { ringReturn = {}; }

    /** The stages' inputs for a run of `count` frames: the line before each, scaled
        by `g`, plus in[k], then the stage's modulated allpass. */
    template <typename V>
    void start (const std::array<const double*, numStages>& in, double g, const ModulatorBundle::Run& controls, int count) noexcept
    {
        constexpr int W = laneCount<V>;

        // Each line's outputs go one frame into its array, after the ring's return.
        for (size_t k = 0; k < numStages; ++k)
            line[k].template read<V> (lineOut[k].data() + W, count);

        LaneAccess::store (lineOut[numStages - 1].data(), LaneAccess::load<V> (ringReturn.data()));

        const double* back[numStages] { lineOut[3].data(), lineOut[0].data() + W, lineOut[1].data() + W, lineOut[2].data() + W };

        using Allpass = ModDelayingAllpassFilterS::Running<V>;
        Allpass allpass[] { Allpass (modAllpass[0]), Allpass (modAllpass[1]), Allpass (modAllpass[2]), Allpass (modAllpass[3]) };

        for (int n = 0; n < count; ++n)
        {
            for (size_t k = 0; k < numStages; ++k)
            {
                const V v = LaneAccess::load<V> (back[k] + n * W) * g + LaneAccess::load<V> (in[k] + n * W);
                LaneAccess::store (stage (k) + n * W, allpass[k].step (v, controls.modulation[k][(size_t) n]));
            }
        }
    }

    /** Calls frame (k, v, n) on every stage k's signal v at every sample n of the
        run, a sample at a time with the stages side by side, and puts back what it
        returns: for the stages' own filters, whose states recur sample by sample. */
    template <typename V, typename F>
    void eachFrame (int count, F&& frame) noexcept
    {
        constexpr int W = laneCount<V>;

        for (int n = 0; n < count; ++n)
        {
            for (size_t k = 0; k < numStages; ++k)
            {
                double* at = stage (k) + n * W;
                LaneAccess::store (at, frame (k, LaneAccess::load<V> (at), n));
            }
        }
    }

    /** Stage k's signal for the run. */
    double* stage (size_t k) noexcept { return stages[k].data(); }

    /** Adds weight x what tap (distance) of line k reads after each sample of the run
        to `wet` (see DelayLineS::addTap). Call it before finish(). */
    template <typename V, int outputs>
    void addTap (size_t k, int distance, double weight, int output, double* wet, int count) const noexcept
    {
        line[k].template addTap<V, outputs> (distance, stages[k].data(), weight, output, wet, count);
    }

    /** The lines take the stages' signals; the last line's latest output returns to
        the first stage at the next sample. */
    template <typename V>
    void finish (int count) noexcept
    {
        constexpr int W = laneCount<V>;

        for (size_t k = 0; k < numStages; ++k)
            line[k].template write<V> (stage (k), count);

        for (int i = 0; i < W; ++i)
            ringReturn[(size_t) i] = lineOut[numStages - 1][(size_t) (count * W + i)];
    }

private:
    std::array<ModDelayingAllpassFilterS, numStages>& modAllpass;
    std::array<DelayLineS, numStages>& line;

    alignas (16) std::array<double, 2> ringReturn {}; // per lane
    alignas (32) std::array<std::array<double, 2 * (maxRunLength + 1)>, numStages> lineOut {};
    alignas (32) std::array<std::array<double, 2 * maxRunLength>, numStages> stages {};

    JUCE_DECLARE_NON_COPYABLE (RingStages)
};
