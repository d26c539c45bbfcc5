/*
 * Checks the conversions between a parameter's value, 0 to 1, and the text a host shows or a user
 * types. One table runs values through textFor, another runs typed text back through valueForText,
 * and the tests between them pin the model bands, the rounding and the round trip. No processor is
 * created and the cases share no state.
 */
#include "ParameterTable.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One row of the value-to-text table. The index may lie outside the table, as 7 and -1 do; the
// expected text is then empty.
struct TextCase
{
    int index;
    float value;
    const char* text;
};

class ParameterText : public testing::TestWithParam<TextCase>
{};

TEST_P (ParameterText, FollowsTheRuleOfItsParameter)
{
    const auto& c = GetParam();
    // Switches show On for whatever lies above 0, so 0.0001 is On. The model type picks a band,
    // and the knobs show ten times the value with two decimals: 0.123 gives 1.23, and 0.9999 gives
    // 10.00 after rounding.
    EXPECT_EQ (ParameterTable::textFor (c.index, c.value), juce::String (c.text));
}

std::string textCaseName (const testing::TestParamInfo<TextCase>& info)
{
    const auto& c = info.param;
    // The index is checked before entries is read, since -1 cast to size_t would be a huge
    // subscript. Invalid cases are named by their number instead.
    const std::string parameter = ParameterTable::isValidIndex (c.index)
        ? ParameterTable::entries[(size_t) c.index].id
        : "Unknown index " + std::to_string (c.index) + " at";
    const std::string text (c.text);
    return TestNames::testName (parameter + " " + TestNames::number (c.value) + " is "
                                + (text.empty() ? "empty" : text));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, ParameterText, testing::Values (
    TextCase { ParameterTable::onBypass, 1.0f, "On" },
    TextCase { ParameterTable::onBypass, 0.0001f, "On" },
    TextCase { ParameterTable::onBypass, 0.0f, "Off" },
    TextCase { ParameterTable::stereoOn, 0.0f, "Off" },
    TextCase { ParameterTable::reverbType, 0.0f, "Room" },
    TextCase { ParameterTable::reverbType, 0.25f, "Hall" },
    TextCase { ParameterTable::reverbType, 0.2500001f, "Plate" },
    TextCase { ParameterTable::reverbType, 0.5f, "Plate" },
    TextCase { ParameterTable::reverbType, 0.7499998f, "Spring" },
    TextCase { ParameterTable::reverbType, 0.75f, "Spring" },
    TextCase { ParameterTable::reverbType, 0.76f, "Shimmer" },
    TextCase { ParameterTable::reverbType, 1.0f, "Shimmer" },
    TextCase { ParameterTable::reverb, 0.5f, "5.00" },
    TextCase { ParameterTable::tone, 1.0f, "10.00" },
    TextCase { ParameterTable::wetLevel, 0.123f, "1.23" },
    TextCase { ParameterTable::dryLevel, 0.0f, "0.00" },
    TextCase { ParameterTable::dryLevel, 0.9999f, "10.00" },
    TextCase { 7, 0.5f, "" },
    TextCase { -1, 0.5f, "" }),
    textCaseName);
// clang-format on

TEST (ParameterTable, ModelBandsAreClosedAtTheTop)
{
    // The expected index equals four times the value rounded up: 0.25 gives 1, while 0.2500001
    // gives just over 1 and so 2. Within 0 to 1, model 0 belongs to 0 alone, which is why 1.0e-7
    // is already 1.
    EXPECT_EQ (ParameterTable::modelIndexFor (0.0f), 0);
    EXPECT_EQ (ParameterTable::modelIndexFor (1.0e-7f), 1);
    EXPECT_EQ (ParameterTable::modelIndexFor (0.25f), 1);
    EXPECT_EQ (ParameterTable::modelIndexFor (0.2500001f), 2);
    EXPECT_EQ (ParameterTable::modelIndexFor (0.5f), 2);
    EXPECT_EQ (ParameterTable::modelIndexFor (0.75f), 3);
    EXPECT_EQ (ParameterTable::modelIndexFor (1.0f), 4);

    // Never outside the model array, whatever reaches it.
    EXPECT_EQ (ParameterTable::modelIndexFor (-3.0f), 0);
    EXPECT_EQ (ParameterTable::modelIndexFor (7.0f), 4);
    // NaN compares false with every number, so range comparisons alone do not place it; it has to
    // end at 0.
    EXPECT_EQ (ParameterTable::modelIndexFor (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (ParameterTable, FixedTextRoundsHalfAwayFromZero)
{
    EXPECT_EQ (ParameterTable::formatFixed (0.5, 5), "0.50000");
    EXPECT_EQ (ParameterTable::formatFixed (0.123456f, 5), "0.12346");
    // 2.25 and 0.125 are exact in binary, so these are true ties. Rounding to even would give 2.2
    // and 0.12 instead.
    EXPECT_EQ (ParameterTable::formatFixed (2.25, 1), "2.3");
    EXPECT_EQ (ParameterTable::formatFixed (0.125, 2), "0.13");
    EXPECT_EQ (ParameterTable::formatFixed (-0.125, 2), "-0.13");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ (ParameterTable::formatFixed (-0.001, 2), "0.00");
    EXPECT_EQ (ParameterTable::formatFixed (1234.5, 2), "1234.50");
}

TEST (ParameterTable, TypedTextComesBackAsTheValueItShows)
{
    // The texts are compared, not the values, because a switch or model text covers a whole range:
    // 0.25 on a switch shows On, which reads back as 1.0 and shows On again.
    for (int index = 0; index < ParameterTable::count; ++index)
        for (float v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            EXPECT_EQ (ParameterTable::textFor (index, ParameterTable::valueForText (index, ParameterTable::textFor (index, v))),
                       ParameterTable::textFor (index, v))
                << ParameterTable::entries[(size_t) index].id << " " << v;
}

// One row of the text-to-value table. The text is a callable, so the 300-digit strings are built
// when the case runs.
struct HostText
{
    const char* what;
    int index;
    std::function<juce::String()> text;
    float value;
};

class ParameterFromHostText : public testing::TestWithParam<HostText>
{};

TEST_P (ParameterFromHostText, IsAValueInRange)
{
    const auto& c = GetParam();
    // Tone text is on the 0 to 10 scale, so 5.00 gives 0.5, while a number for a model or switch
    // is read on the 0 to 1 scale. Exact equality also fails on a NaN result, since NaN equals
    // nothing.
    EXPECT_EQ (ParameterTable::valueForText (c.index, c.text()), c.value);
}

// Repeats 1 to 9, so digits (11) is 12345678912. The cast to char matters: a plain int would be
// appended as its decimal number.
juce::String digits (int count)
{
    juce::String s;
    for (int i = 0; i < count; ++i)
        s << (char) ('1' + i % 9);
    return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, ParameterFromHostText, testing::Values (
    HostText { "tone as shown", ParameterTable::tone, [] { return "5.00"; }, 0.5f },
    HostText { "tone with spaces and a plus", ParameterTable::tone, [] { return " +7.5 "; }, 0.75f },
    HostText { "tone with a unit", ParameterTable::tone, [] { return "2.5 dB"; }, 0.25f },
    HostText { "tone zero with a 300 digit exponent", ParameterTable::tone, [] { return "0e" + digits (300); }, 0.0f },
    HostText { "tone with a 300 digit exponent", ParameterTable::tone, [] { return "1e" + digits (300); }, 1.0f },
    HostText { "tone below with a 300 digit exponent", ParameterTable::tone, [] { return "-1e" + digits (300); }, 0.0f },
    HostText { "tone 1e-99999999999", ParameterTable::tone, [] { return "1e-99999999999"; }, 0.0f },
    HostText { "tone of 300 digits", ParameterTable::tone, [] { return digits (300); }, 1.0f },
    HostText { "tone of 300 digits after the point", ParameterTable::tone, [] { return "0." + digits (300); }, 0.12345679f / 10.0f },
    // A host's "nan" was handed back to it as NaN.
    HostText { "tone nan", ParameterTable::tone, [] { return "nan"; }, 0.0f },
    HostText { "tone minus nan", ParameterTable::tone, [] { return "-NaN"; }, 0.0f },
    HostText { "tone inf", ParameterTable::tone, [] { return "inf"; }, 1.0f },
    HostText { "tone minus inf", ParameterTable::tone, [] { return "-inf"; }, 0.0f },
    HostText { "tone hexadecimal", ParameterTable::tone, [] { return "0x5"; }, 0.0f },
    HostText { "tone in words", ParameterTable::tone, [] { return "five"; }, 0.0f },
    HostText { "tone empty", ParameterTable::tone, [] { return ""; }, 0.0f },
    HostText { "model by name", ParameterTable::reverbType, [] { return " spring "; }, 0.75f },
    HostText { "model as a value", ParameterTable::reverbType, [] { return "0.3"; }, 0.3f },
    HostText { "model nan", ParameterTable::reverbType, [] { return "nan"; }, 0.0f },
    HostText { "model with a 300 digit exponent", ParameterTable::reverbType, [] { return "1e" + digits (300); }, 1.0f },
    HostText { "model zero with a 300 digit exponent", ParameterTable::reverbType, [] { return "0e" + digits (300); }, 0.0f },
    HostText { "switch on", ParameterTable::stereoOn, [] { return "on"; }, 1.0f },
    HostText { "switch as a value", ParameterTable::stereoOn, [] { return "0.001"; }, 1.0f },
    HostText { "switch 1e-99999999999", ParameterTable::stereoOn, [] { return "1e-99999999999"; }, 0.0f },
    HostText { "switch with a 300 digit exponent", ParameterTable::stereoOn, [] { return "1e" + digits (300); }, 1.0f },
    HostText { "switch zero with a 300 digit exponent", ParameterTable::stereoOn, [] { return "0e" + digits (300); }, 0.0f },
    HostText { "switch nan", ParameterTable::stereoOn, [] { return "nan"; }, 0.0f },
    HostText { "switch below", ParameterTable::stereoOn, [] { return "-1"; }, 0.0f }),
    [] (const testing::TestParamInfo<HostText>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on
} // namespace
