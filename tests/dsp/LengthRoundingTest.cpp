/*
 * Pins the integer rounding helpers and the sample-rate bands to tables of inputs and expected
 * results, and checks the prime search again against an independent sieve. Several rows sit on or
 * just below a band edge, so a shifted edge fails there.
 */
#include "dsp/LengthRounding.h"
#include "dsp/RateBands.h"

#include <gtest/gtest.h>

namespace
{
// The rows below 2 expect the input back unchanged. A prime returns itself, and otherwise the
// search goes upward: 8 gives 11.
TEST (NextPrime, IsTheSmallestPrimeNotBelow)
{
    // clang-format off
    const std::pair<int, int> cases[] = { { -7, -7 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 5 }, { 5, 5 },
                                          { 8, 11 }, { 40, 41 }, { 156, 157 }, { 239, 239 }, { 1055, 1061 },
                                          { 1559, 1559 }, { 2031, 2039 }, { 7919, 7919 }, { 7920, 7927 },
                                          { 32768, 32771 } };
    // clang-format on

    for (auto [n, prime] : cases)
        EXPECT_EQ (nextPrime (n), prime) << n;
}

TEST (NextPrime, AgreesWithASieve)
{
    constexpr int limit = 40000;
    // The extra 1000 entries keep the upward scan below inside the table: from 39999 it runs to
    // the prime 40009.
    std::vector<bool> composite (limit + 1000, false);

    for (size_t i = 2; i < composite.size(); ++i)
        if (! composite[i])
            for (size_t j = i * i; j < composite.size(); j += i)
                composite[j] = true;

    for (int n = 4; n < limit; ++n)
    {
        int expected = n;
        while (composite[(size_t) expected])
            ++expected;

        ASSERT_EQ (nextPrime (n), expected) << n;
    }
}

// Halves go towards positive infinity, not away from zero: -1.5 gives -1, where std::round would
// give -2.
TEST (NearestHalfUp, RoundsHalvesUpward)
{
    // clang-format off
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 1.5f, 2 }, { 2.5f, 3 },
                                            { 511.4f, 511 }, { 5.069f, 5 }, { 10.138f, 10 }, { -0.5f, 0 },
                                            { -0.6f, -1 }, { -1.5f, -1 } };
    // clang-format on

    for (auto [x, rounded] : cases)
        EXPECT_EQ (nearestHalfUp (x), rounded) << x;
}

// A rate on an edge takes the longer ramp. NaN, which compares false with any number, must still
// get a length, 8192.
TEST (RateBands, RampLengthsByRate)
{
    // clang-format off
    const std::pair<double, int> cases[] = { { 22050.0, 1024 }, { 32000.0, 1024 }, { 34049.9, 1024 }, { 34050.0, 2048 },
                                             { 44100.0, 2048 }, { 48000.0, 2048 }, { 68000.0, 4096 }, { 88200.0, 4096 },
                                             { 96000.0, 4096 }, { 135999.0, 4096 }, { 136000.0, 8192 },
                                             { 192000.0, 8192 }, { std::nan (""), 8192 } };
    // clang-format on

    for (auto [rate, length] : cases)
        EXPECT_EQ (RateBands::rampLength (rate), length) << rate;
}

// These edges differ from the ramp lengths' edges: 136000 already has the longest ramp, yet 136199
// is still in set 5.
TEST (RateBands, CoefficientSetEdgesAreClosedBelow)
{
    // clang-format off
    const std::pair<float, int> cases[] = { { 22050.0f, 0 }, { 23025.0f, 1 }, { 32000.0f, 1 }, { 34050.0f, 2 },
                                            { 44100.0f, 2 }, { 46000.0f, 3 }, { 48000.0f, 3 }, { 68000.0f, 4 },
                                            { 88200.0f, 4 }, { 92000.0f, 5 }, { 96000.0f, 5 }, { 136199.0f, 5 },
                                            { 136200.0f, 6 }, { 176400.0f, 6 }, { 184200.0f, 7 }, { 192000.0f, 7 } };
    // clang-format on

    for (auto [rate, set] : cases)
        EXPECT_EQ (RateBands::coefficientSet (rate), set) << rate;
}
} // namespace
