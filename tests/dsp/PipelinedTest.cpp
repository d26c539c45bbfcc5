/*
 * Runs the three-stage pipeline with small lambdas that log their calls. Each stage returns a
 * value derived from its index, so the next stage can tell whether it was handed the result of the
 * same sample. Per-stage vectors show that indices arrive complete and ascending, and one shared
 * string shows how the stages interleave.
 */
#include "dsp/Pipelined.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST (Pipelined, EveryStageTakesEverySampleInOrderWithWhatTheStageBeforeGaveIt)
{
    // Starts with an empty run, then goes through runs shorter than, equal to and longer than the
    // three stages.
    for (int count = 0; count <= 6; ++count)
    {
        std::vector<int> firsts, seconds, thirds;
        std::string order;

        runPipelined (
            count,
            [&] (int i) {
                firsts.push_back (i);
                order += "a" + std::to_string (i);
                return 10 * i;
            },
            [&] (int i, int fromFirst) {
                EXPECT_EQ (fromFirst, 10 * i);
                seconds.push_back (i);
                order += "b" + std::to_string (i);
                return 100 * i;
            },
            [&] (int i, int fromSecond) {
                EXPECT_EQ (fromSecond, 100 * i);
                thirds.push_back (i);
                order += "c" + std::to_string (i);
            });

        std::vector<int> expected;

        for (int i = 0; i < count; ++i)
            expected.push_back (i);

        EXPECT_EQ (firsts, expected) << count;
        EXPECT_EQ (seconds, expected) << count;
        EXPECT_EQ (thirds, expected) << count;

        // A sample's stages never run before the stage before them.
        for (int i = 0; i < count; ++i)
        {
            // Builds a mark such as "b3" and finds its position. Indices stay below 6 here; with
            // ten or more samples a search for "a1" could also match "a10".
            const auto at = [&] (char stage) { return order.find (stage + std::to_string (i)); };
            EXPECT_LT (at ('a'), at ('b')) << order;
            EXPECT_LT (at ('b'), at ('c')) << order;
        }
    }
}
} // namespace
