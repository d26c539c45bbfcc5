#include "dsp/RepeatedAddition.h"
#include "../BitsOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// The two accumulators the models have: a table phase that takes a turn off at the
// top, and a sweep that starts again at its other end.
template <typename T>
T turn (T phase, T increment, T top)
{
    T next = phase + increment;

    if (next >= top)
        next -= top;

    return next;
}

template <typename T>
T sweep (T phase, T increment, T top)
{
    phase += increment;

    if (phase < 0)
        phase = top;
    else if (phase >= top)
        phase = 0;

    return phase;
}

template <typename T>
bool sameBits (T a, T b)
{
    return bitsOf (a) == bitsOf (b);
}

template <typename T>
void checkAgainstEveryStep (T start, T increment, std::int64_t count, T top, bool turning)
{
    const auto step = [=] (T p) { return turning ? turn (p, increment, top) : sweep (p, increment, top); };
    const T low = turning ? std::numeric_limits<T>::lowest() : T (0);

    T stepped = start;

    for (std::int64_t n = 0; n < count; ++n)
        stepped = step (stepped);

    const T skipped = RepeatedAddition::skip (start, increment, count, low, top, step);
    ASSERT_TRUE (sameBits (skipped, stepped)) << "from " << start << " by " << increment << " x " << count << ": "
                                              << skipped << " against " << stepped;
}

template <typename T>
void checkRandomCases (bool turning, T top)
{
    std::mt19937_64 generator (turning ? 1 : 2);

    for (int t = 0; t < 3000; ++t)
    {
        // Increments over twenty powers of two, of either sign for the sweep.
        T increment = std::ldexp (std::uniform_real_distribution<T> (1, 2) (generator), -(int) (generator() % 20));

        if (! turning && generator() % 2 == 0)
            increment = -increment;

        const T start = t % 5 == 0 ? T (0) : std::uniform_real_distribution<T> (0, top) (generator);
        const auto count = (std::int64_t) (generator() % 60000);
        checkAgainstEveryStep (start, increment, count, top, turning);
    }
}

TEST (RepeatedAddition, FloatTablePhasesLandWhereEveryStepTakesThem)
{
    checkRandomCases<float> (true, 1024.0f);
}

TEST (RepeatedAddition, DoubleSweepsLandWhereEveryStepTakesThem)
{
    checkRandomCases<double> (false, 19199.37);
    checkRandomCases<double> (true, 1024.0);
}

TEST (RepeatedAddition, TiesSmallStepsAndLongRuns)
{
    // Half a unit of the upper octaves, which the rounding settles to even; a step
    // too small to move the phase; no step; many turns of the table.
    const float unit512 = std::ldexp (1.0f, 9 - 23);
    checkAgainstEveryStep<float> (512.0f + unit512, unit512 * 0.5f, 5000, 1024.0f, true);
    checkAgainstEveryStep<float> (700.0f, unit512 * 2.5f, 100000, 1024.0f, true);
    checkAgainstEveryStep<float> (700.0f, unit512 * 3.5f, 100000, 1024.0f, true);
    checkAgainstEveryStep<float> (700.0f, 1.0e-9f, 1000, 1024.0f, true);
    checkAgainstEveryStep<float> (3.0f, 0.0f, 1000, 1024.0f, true);
    checkAgainstEveryStep<float> (0.0f, 0.0085333f, 3000000, 1024.0f, true);
    checkAgainstEveryStep<double> (19199.0, -0.9999944, 3000000, 19199.37, false);

    // A billion steps, which only the skip can take here: they must at least stay
    // in the range, and cost no more than the octaves they cross.
    const float far = RepeatedAddition::skip (
        0.0f, 0.0085333f, 1000000000, std::numeric_limits<float>::lowest(), 1024.0f, [] (float p) { return turn (p, 0.0085333f, 1024.0f); });
    EXPECT_GE (far, 0.0f);
    EXPECT_LT (far, 1024.0f);
}
} // namespace
