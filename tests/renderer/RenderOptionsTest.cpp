/*
 * Runs command lines through RenderOptions::parse and checks either the options it fills in or the
 * message it fails with. Accepted lines are checked for fixed parameter writes, timed automation,
 * file names and render modes. Refused lines sit in a table that pairs each with a piece of the
 * expected message. The local parse helper splits a line into arguments, so each case reads as it
 * would be typed, and the table tests make a fresh RenderOptions for each row.
 */
#include "RenderOptions.h"

#include "../TestNames.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
juce::Result parse (const juce::String& line, RenderOptions& options)
{
    // Splits at spaces and keeps a double-quoted stretch in one token. An empty line gives an
    // empty array, so it reaches the parser as a call without arguments. Two spaces in a row would
    // add an empty argument, so keep single spaces in the lines.
    return RenderOptions::parse (juce::StringArray::fromTokens (line, " ", "\""), options);
}

// The expected list follows the order of the options on the line, and vector equality checks that
// order too. Named options, the --tone=0.2 form and --param all end in the same list. Spring
// becomes 0.75 because it is the fourth of five types spread over 0 to 1: 3 / 4.
TEST (RenderOptions, NamedControlsBecomeParameterWrites)
{
    RenderOptions o;
    ASSERT_TRUE (parse ("--type spring --reverb 0.7 --tone=0.2 --wet 1 --dry 0 --stereo --param onBypass=0 in.wav out.wav", o).wasOk());

    // clang-format off
    const std::vector<std::pair<int, float>> expected { { ParameterTable::reverbType, 0.75f }, { ParameterTable::reverb, 0.7f },
                                                        { ParameterTable::tone, 0.2f },         { ParameterTable::wetLevel, 1.0f },
                                                        { ParameterTable::dryLevel, 0.0f },     { ParameterTable::stereoOn, 1.0f },
                                                        { ParameterTable::onBypass, 0.0f } };
    // clang-format on
    EXPECT_EQ (o.parameters, expected);
    EXPECT_EQ (o.input.getFileName(), "in.wav");
    EXPECT_EQ (o.output.getFileName(), "out.wav");
    // The line sets neither tail nor block size, so these two checks pin the defaults.
    EXPECT_EQ (o.tailMode, RenderOptions::TailMode::automatic);
    EXPECT_EQ (o.blockSize, 512);
}

TEST (RenderOptions, ModesAndSizes)
{
    // One object goes through all three parses. The checks after the second and third look just at
    // what the new line asks for, so they do not show whether earlier values are cleared.
    RenderOptions o;
    // With --impulse there is no input file: the single name left is the output.
    ASSERT_TRUE (parse ("--impulse --rate 96000 --block 64 --tail 2.5 --float --mono-out --quiet ir.wav", o).wasOk());
    EXPECT_TRUE (o.impulse);
    EXPECT_TRUE (o.quiet);
    EXPECT_EQ (o.impulseRate, 96000.0);
    EXPECT_EQ (o.blockSize, 64);
    // Giving --tail a number of seconds also moves the mode from automatic to fixed.
    EXPECT_EQ (o.tailMode, RenderOptions::TailMode::fixed);
    EXPECT_EQ (o.tailSeconds, 2.5);
    EXPECT_TRUE (o.floatOutput);
    EXPECT_TRUE (o.monoOut);
    EXPECT_EQ (o.output.getFileName(), "ir.wav");

    // Listing parameters needs no file names, while an extra one is refused in the table below.
    ASSERT_TRUE (parse ("--list-params --type hall", o).wasOk());
    EXPECT_TRUE (o.listParameters);

    ASSERT_TRUE (parse ("--demo out", o).wasOk());
    EXPECT_TRUE (o.isDemo());
}

TEST (RenderOptions, NumbersAreReadWholeWhateverTheirLength)
{
    const auto nines = juce::String::repeatedString ("9", 300);
    const auto zeros = juce::String::repeatedString ("0", 300);

    RenderOptions o;
    // Zero stays zero under an exponent of 300 nines, too large for any built-in integer. 64
    // followed by 300 zeros and e-300 is 64 again, and the time 1 with 300 zeros and e-300 is 1
    // second. A reader that cuts digits short or converts the exponent carelessly would miss these
    // values. The line also covers a leading plus, a missing whole part and trailing zeros after
    // the point.
    const auto result = parse ("--tone 0e" + nines + " --wet +.5 --dry 5e-1 --reverb 0.25" + zeros + " --block 64" + zeros + "e-" + juce::String (300)
                                   + " --at 1" + zeros + "e-300:tone=1 a b",
                               o);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // clang-format off
    const std::vector<std::pair<int, float>> expected { { ParameterTable::tone, 0.0f }, { ParameterTable::wetLevel, 0.5f },
                                                        { ParameterTable::dryLevel, 0.5f }, { ParameterTable::reverb, 0.25f } };
    // clang-format on
    EXPECT_EQ (o.parameters, expected);
    EXPECT_EQ (o.blockSize, 64);
    // Must stop the test on a wrong size, as the next line reads element 0.
    ASSERT_EQ (o.automation.size(), (size_t) 1);
    EXPECT_EQ (o.automation[0].seconds, 1.0);
}

// A line the parser accepts, with the fixed writes and the timed changes it must give. Both lists
// are compared in order.
struct AutomatedLine
{
    const char* line;
    std::vector<std::pair<int, float>> parameters;
    // Each entry is the time in seconds, the parameter and its value.
    std::vector<RenderOptions::ParameterChange> automation;
};

class RenderOptionsAutomation : public testing::TestWithParam<AutomatedLine>
{};

// In the first row the times given are 2, 0.5, 2, 0, 0.5 and must come out as 0, 0.5, 0.5, 2, 2.
// The two wetLevel changes at 2 stay 1.0 then 0.25; swapped, the parameter would end on 1.0. The
// --wet 0.1 of the same line stays a fixed write and does not join the timed ones.
TEST_P (RenderOptionsAutomation, ChangesComeInTimeOrderAndEqualTimesInTheOrderGiven)
{
    RenderOptions o;
    const auto result = parse (GetParam().line, o);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (o.parameters, GetParam().parameters);
    EXPECT_EQ (o.automation, GetParam().automation);
}

std::string automatedLineName (const testing::TestParamInfo<AutomatedLine>& info)
{
    // GoogleTest needs a unique name for each row, and two rows may have equal counts, so the
    // index goes in. The first row gives "Line0 1 fixed 5 automated" before testName turns it into
    // a test name.
    return TestNames::testName ("Line" + std::to_string (info.index) + " "
                                + std::to_string (info.param.parameters.size()) + " fixed "
                                + std::to_string (info.param.automation.size()) + " automated");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderOptionsAutomation, testing::Values (
    AutomatedLine { "--at 2:wetLevel=1 --at 0.5:dryLevel=0 --at=2:wetLevel=0.25 --wet 0.1 --at 0:wetLevel=0.75 --at 0.5:tone=0.3 a b",
                    { { ParameterTable::wetLevel, 0.1f } },
                    { { 0.0, ParameterTable::wetLevel, 0.75f }, { 0.5, ParameterTable::dryLevel, 0.0f },
                      { 0.5, ParameterTable::tone, 0.3f },      { 2.0, ParameterTable::wetLevel, 1.0f },
                      { 2.0, ParameterTable::wetLevel, 0.25f } } },
    // Switches and the reverb type also take the words a host shows for them, with
    // --param as with --at.
    AutomatedLine { "--param reverbType=spring --param stereoOn=On --at 1.25:reverbType=Plate --at 0.125:onBypass=off a b",
                    { { ParameterTable::reverbType, 0.75f }, { ParameterTable::stereoOn, 1.0f } },
                    { { 0.125, ParameterTable::onBypass, 0.0f }, { 1.25, ParameterTable::reverbType, 0.5f } } }),
    automatedLineName);
// clang-format on

struct BadLine
{
    const char* line;
    // A fragment to be found anywhere in the message, with upper and lower case as written here.
    const char* reason;
};

class RenderOptionsRefuse : public testing::TestWithParam<BadLine>
{};

TEST_P (RenderOptionsRefuse, WithAOneLineReason)
{
    RenderOptions o;
    const auto result = parse (GetParam().line, o);
    // Prints the line itself, since a parse that wrongly succeeds has no error message to show.
    ASSERT_TRUE (result.failed()) << GetParam().line;
    EXPECT_TRUE (result.getErrorMessage().contains (GetParam().reason)) << result.getErrorMessage();
    // Also catches a line break at the very end of the message.
    EXPECT_FALSE (result.getErrorMessage().containsChar ('\n'));
}

// Two lines differ only in punctuation, so the position keeps their names apart.
std::string badLineName (const testing::TestParamInfo<BadLine>& info)
{
    const std::string line (info.param.line);
    // The empty first row would leave nothing after its index, so it is named "Line0 empty".
    return TestNames::testName ("Line" + std::to_string (info.index) + " " + (line.empty() ? "empty" : line));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderOptionsRefuse, testing::Values (
    BadLine { "", "missing INPUT" },
    BadLine { "in.wav", "missing INPUT" },
    BadLine { "a.wav b.wav c.wav", "unexpected argument" },
    BadLine { "--impulse", "missing OUTPUT" },
    BadLine { "--frobnicate a b", "unknown option --frobnicate" },
    BadLine { "--type cathedral a b", "unknown reverb type" },
    BadLine { "--reverb 1.5 a b", "out of range" },
    BadLine { "--wet -0.1 a b", "out of range" },
    BadLine { "--tone loud a b", "not a number" },
    BadLine { "--dry 0.5x a b", "not a number" },
    BadLine { "--tone nan a b", "not a number" },
    BadLine { "--tone inf a b", "not a number" },
    BadLine { "--tone 0x0.8p0 a b", "not a number" },
    BadLine { "--tone 1e99999999999 a b", "not a number" },
    BadLine { "--tone 0.5e a b", "not a number" },
    BadLine { "--tone +-0.5 a b", "not a number" },
    BadLine { "--reverb", "missing value" },
    BadLine { "--quiet=yes a b", "--quiet takes no value" },
    BadLine { "--param colour=1 a b", "unknown parameter" },
    BadLine { "--param reverb a b", "ID=VALUE" },
    BadLine { "--param reverb=2 a b", "out of range" },
    BadLine { "--param reverb=On a b", "not a number" },
    BadLine { "--param reverbType=Cathedral a b", "expected 0 to 1 or Room, Hall, Plate, Spring, Shimmer" },
    BadLine { "--at", "missing value for --at" },
    BadLine { "--at 2.5 a b", "--at expects SECONDS:ID=VALUE" },
    BadLine { "--at 2.5:wetLevel a b", "--at expects SECONDS:ID=VALUE" },
    BadLine { "--at wetLevel=1 a b", "--at expects SECONDS:ID=VALUE" },
    BadLine { "--at soon:wetLevel=1 a b", "time is not a number" },
    BadLine { "--at :wetLevel=1 a b", "time is not a number" },
    BadLine { "--at 0x10:wetLevel=1 a b", "time is not a number" },
    BadLine { "--at -0.5:wetLevel=1 a b", "negative time" },
    BadLine { "--at 1:colour=1 a b", "unknown parameter \"colour\"" },
    BadLine { "--at 1:wetLevel=1.5 a b", "value out of range for --at 1:wetLevel" },
    BadLine { "--at 1:onBypass=maybe a b", "expected 0 to 1 or Off, On" },
    BadLine { "--block 0 a b", "--block" },
    BadLine { "--block 1.5 a b", "--block" },
    BadLine { "--block 1e99999999999 a b", "--block" },
    BadLine { "--rate 0e99999999999 --impulse a", "--rate" },
    BadLine { "--at 1e99999999999:wetLevel=1 a b", "time is not a number" },
    BadLine { "--tail forever a b", "--tail" },
    BadLine { "--rate 1000 --impulse a", "--rate" },
    BadLine { "--stereo=1 a b", "takes no value" },
    BadLine { "--list-params extra", "unexpected argument" }),
    badLineName);
// clang-format on
} // namespace
