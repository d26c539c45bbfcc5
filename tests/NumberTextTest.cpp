// The one reader of numbers from outside against what JUCE 7.0.5's readers made of
// the same text, bit for bit, wherever those were defined: every value the product
// writes, every file it ships and every golden text, numbers in every form, and
// 300000 random short texts of number characters and others. Then the texts on which
// JUCE's readers were not defined, or garbled the number, with what they read as now.

#include "NumberText.h"

#include "BitsOf.h"
#include "EditorSettings.h"
#include "ParameterTable.h"
#include "PatchDocument.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Limits = std::numeric_limits<double>;

/** Digits JUCE's reader counts (after the integer part's leading zeros, eighteen of
    them) that are all zero: with an exponent past the range, JUCE gave infinity for
    such a number, which is zero. */
bool countedDigitsAreZero (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    if (! p.isDigit() && *p != '.')
        return false;

    int counted = 0;
    bool point = false;

    for (; counted < 18; ++p)
    {
        if (p.isDigit())
        {
            if (*p != '0')
                return false;

            counted += point ? 1 : 0;
        }
        else if (*p == '.' && ! point)
        {
            point = true;
        }
        else
        {
            break;
        }
    }

    return true;
}

/** What JUCE's reader gave for a text on which it was defined, and the one exception. */
double juceDouble (const juce::String& text)
{
    const double value = text.getDoubleValue();
    return std::isinf (value) && countedDigitsAreZero (text) ? std::copysign (0.0, value) : value;
}

/** True when atoi was defined for the text: its leading integer fits an int. */
bool atoiIsDefined (const juce::String& text)
{
    errno = 0;
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return errno == 0 && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

/** Compares all three readers with JUCE's on each text; says how many texts differed
    and shows the first few. */
void expectSameAsJuce (const std::vector<juce::String>& texts)
{
    int differences = 0;

    for (const auto& text : texts)
    {
        const bool doubleDiffers = bitsOf (NumberText::toDouble (text)) != bitsOf (juceDouble (text));
        const bool floatDiffers = bitsOf (NumberText::toFloat (text)) != bitsOf ((float) juceDouble (text));
        const bool intDiffers = atoiIsDefined (text) && NumberText::toInt (text) != text.getIntValue();

        if (doubleDiffers || floatDiffers || intDiffers)
        {
            if (++differences <= 10)
                ADD_FAILURE() << "\"" << text.substring (0, 80) << "\": " << NumberText::toDouble (text) << " against JUCE's "
                              << juceDouble (text) << ", " << NumberText::toInt (text) << " against " << text.getIntValue();
        }
    }

    EXPECT_EQ (differences, 0) << "of " << texts.size() << " texts";
}

//==============================================================================
TEST (NumberText, ReadsEveryValueTheProductWritesAsJuceDid)
{
    std::vector<juce::String> texts;
    std::mt19937 random (5190);
    std::uniform_real_distribution<float> anyKnob (-2.0f, 3.0f);

    std::vector<float> values { 0.0f, -0.0f, 1.0f, 0.5f, 1.0e-6f, 4.9999e-6f, 5.0e-6f, 0.99999f, 0.999995f, 1.0e30f, -1.0e30f,
                                std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    for (int i = 0; i <= 100000; ++i)
        values.push_back ((float) i / 100000.0f);

    for (int i = 0; i < 50000; ++i)
        values.push_back (anyKnob (random));

    // The documents' values and a host's texts of them.
    for (const float value : values)
    {
        for (int index = 0; index < ParameterTable::count; ++index)
        {
            // Never NaN in a document: the reader makes it 0.
            if (! std::isnan (value))
                texts.push_back (PatchDocument::encode (index, value));

            texts.push_back (ParameterTable::textFor (index, value));
        }
    }

    // The editor's sizes, as the settings file keeps them.
    for (int i = 0; i <= 20000; ++i)
        texts.push_back (juce::String (EditorSettings::sanitise (0.5f + (float) i / 10000.0f), 4));

    // The documents' integers.
    for (int i = -100; i <= 100; ++i)
        texts.push_back (juce::String (i));

    for (const int i : { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 123456789, -987654321 })
        texts.push_back (juce::String (i));

    expectSameAsJuce (texts);
}

/** Every attribute value and every text of a document and its elements. */
void addEveryText (const juce::XmlElement& element, std::vector<juce::String>& texts)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        texts.push_back (element.getAttributeValue (i));

    if (element.isTextElement())
        texts.push_back (element.getText());

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        addEveryText (*child, texts);
}

TEST (NumberText, ReadsTheShippedPresetsAndTheGoldenTextsAsJuceDid)
{
    const juce::File source (DALVUNE_SOURCE_DIR);
    std::vector<juce::String> texts;
    int documents = 0;

    auto files = source.getChildFile ("Resources/Presets").findChildFiles (juce::File::findFiles, true, "*.otqp");
    files.add (source.getChildFile ("tests/golden/host-state.xml"));

    for (const auto& file : files)
    {
        const auto document = juce::parseXML (file);
        ASSERT_NE (document, nullptr) << file.getFullPathName();
        addEveryText (*document, texts);
        ++documents;
    }

    EXPECT_GE (documents, 36) << "the factory bank and the host state";

    // A host's texts of every parameter, and the values they were made from.
    juce::StringArray lines;
    lines.addLines (source.getChildFile ("tests/golden/host-texts.txt").loadFileAsString());
    ASSERT_GT (lines.size(), 0);

    for (const auto& line : lines)
        for (const auto& token : juce::StringArray::fromTokens (line, " ", ""))
            texts.push_back (token);

    expectSameAsJuce (texts);
}

/** A number written with `format` ("%.*g", "%.*e"...) at a precision. */
juce::String printed (const char* format, int precision, double value)
{
    char text[512];
    std::snprintf (text, sizeof (text), format, precision, value);
    return text;
}

TEST (NumberText, ReadsNumbersInEveryFormAsJuceDid)
{
    std::mt19937_64 random (5190);
    std::vector<juce::String> texts;

    const auto digits = [&random] (int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += (char) ('0' + random() % 10);
        return s;
    };

    const juce::String before[] = { "", "+", "-", " ", "\t\n", " \r\f\v", "  -", "\t+" };
    const juce::String after[] = { "", " ", "x", ";", "e", "E+", "e-", ".", ",5", " 1", "e5x", "f" };

    for (int i = 0; i < 60000; ++i)
    {
        // Any double, then ones of the size a knob or a rate has.
        double value;
        const auto bits = random();
        std::memcpy (&value, &bits, sizeof (value));

        if (! std::isfinite (value))
            continue;

        const double moderate = (double) (random() % 2000000) / 1000.0;
        const int precision = (int) (random() % 26);

        for (const double v : { value, moderate })
        {
            for (const char* format : { "%.*g", "%.*e", "%.*E", "%.*f" })
            {
                // %f of a large double is hundreds of digits: JUCE drops all but eighteen.
                texts.push_back (printed (format, precision, v));
                texts.push_back (before[random() % std::size (before)] + printed (format, precision, std::abs (v)) + after[random() % std::size (after)]);
            }
        }

        // Digits, a point and an exponent in every combination, long ones included:
        // "5", "0.5", ".5", "5.", "1e-3", "1E+2", "007.50000000000000000000001e0300".
        juce::String built (digits ((int) (random() % 4 == 0 ? random() % 40 : random() % 6)));

        if (random() % 3 != 0)
            built << "." << digits ((int) (random() % 4 == 0 ? random() % 40 : random() % 6));

        if (random() % 2 == 0)
            built << (random() % 2 == 0 ? "e" : "E") << (random() % 3 == 0 ? "-" : random() % 2 == 0 ? "+"
                                                                                                     : "")
                  << juce::String::repeatedString ("0", (int) (random() % 3)) << (int) (random() % 700);

        texts.push_back (before[random() % std::size (before)] + built + after[random() % std::size (after)]);
    }

    expectSameAsJuce (texts);
}

TEST (NumberText, ReadsShortTextsOfAnyCharactersAsJuceDid)
{
    // Whatever the characters, with JUCE's idea of whitespace (which takes Unicode
    // spaces), look-alikes of digits, and characters that are not characters at all
    // (the XML reader makes those of a character reference such as "&#2147483647;").
    const juce::String pieces[] = { "0", "0", "1", "5", "9", ".", ".", "-", "+", "e", "E", "x", "X", "p", "n", "N", "a", "A",
                                    "i", "I", "f", "F", " ", "\t", "\n", juce::String::charToString (0x00a0),
                                    juce::String::charToString (0x2003), juce::String::charToString (0x3000),
                                    juce::String::charToString (0xfeff), juce::String::charToString (0x0665),
                                    juce::String::charToString (0xff15), juce::String::charToString (0x00e9),
                                    juce::String::charToString (0xd800), juce::String::charToString (0x110000),
                                    juce::String::charToString ((juce::juce_wchar) 0x7fffffff) };

    std::mt19937 random (5190);
    std::vector<juce::String> texts;

    for (int i = 0; i < 300000; ++i)
    {
        // At most ten characters: an exponent of eight digits at most, which JUCE's
        // reader adds up without overflowing.
        juce::String text;
        const auto length = random() % 11;

        for (unsigned n = 0; n < length; ++n)
            text << pieces[random() % std::size (pieces)];

        texts.push_back (text);
    }

    expectSameAsJuce (texts);
}

//==============================================================================
juce::String digitsOf (int count)
{
    juce::String s;
    for (int i = 0; i < count; ++i)
        s << (char) ('1' + i % 9);
    return s;
}

struct BeyondJuce
{
    const char* what;
    std::function<juce::String()> text;
    double expected;
};

class NumberTextBeyondJuce : public testing::TestWithParam<BeyondJuce>
{};

TEST_P (NumberTextBeyondJuce, ReadsAsTheNumberTheTextStandsFor)
{
    const auto& c = GetParam();
    const auto text = c.text();
    const double read = NumberText::toDouble (text);

    if (std::isnan (c.expected))
        EXPECT_TRUE (std::isnan (read)) << read;
    else
        EXPECT_EQ (bitsOf (read), bitsOf (c.expected)) << read << " for " << text.substring (0, 60);

    EXPECT_EQ (bitsOf (NumberText::toFloat (text)), bitsOf ((float) read));
}

constexpr double infinity = Limits::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, NumberTextBeyondJuce, testing::Values (
    // JUCE's int overflowed while adding up these exponents.
    BeyondJuce { "zero with a 300 digit exponent", [] { return "0e" + digitsOf (300); }, 0.0 },
    BeyondJuce { "minus zero with a 300 digit exponent", [] { return "-0.0E+" + digitsOf (300); }, -0.0 },
    BeyondJuce { "one with a 300 digit exponent", [] { return "1e" + digitsOf (300); }, infinity },
    BeyondJuce { "minus one with a 300 digit exponent", [] { return "-1e" + digitsOf (300); }, -infinity },
    BeyondJuce { "one with a negative 300 digit exponent", [] { return "1e-" + digitsOf (300); }, 0.0 },
    BeyondJuce { "minus one with a negative 300 digit exponent", [] { return "-1e-" + digitsOf (300); }, -0.0 },
    BeyondJuce { "1e-99999999999", [] { return "1e-99999999999"; }, 0.0 },
    BeyondJuce { "1e99999999999", [] { return "1e99999999999"; }, infinity },
    BeyondJuce { "a long exponent after 2000 digits", [] { return "9" + juce::String::repeatedString ("0", 2000) + "e-2147483647"; }, 0.0 },
    BeyondJuce { "a long exponent then junk", [] { return " 0.5e" + digitsOf (40) + "junk"; }, infinity },
    // JUCE gave infinity for zero with a large exponent.
    BeyondJuce { "0e400", [] { return "0e400"; }, 0.0 },
    BeyondJuce { "-0e400", [] { return "-0e400"; }, -0.0 },
    BeyondJuce { "zero with 30 decimals and a large exponent", [] { return "0." + juce::String::repeatedString ("0", 30) + "1e400"; }, 0.0 },
    // JUCE wrote the scale of a thousand or more dropped digits out garbled (1.2e17 here).
    BeyondJuce { "1100 digits", [] { return digitsOf (1100); }, infinity },
    BeyondJuce { "minus 30000 digits", [] { return "-" + digitsOf (30000); }, -infinity },
    // The same as JUCE read them: its drops, its bounds, and no number at all.
    BeyondJuce { "300 nines", [] { return juce::String::repeatedString ("9", 300); }, 1.0e300 },
    BeyondJuce { "2000 digits and an exponent taking them back", [] { return "1" + juce::String::repeatedString ("0", 2000) + "e-2000"; }, 1.0 },
    BeyondJuce { "400 leading zeros", [] { return juce::String::repeatedString ("0", 400) + "0.25"; }, 0.25 },
    BeyondJuce { "digits after the eighteenth dropped", [] { return "0." + juce::String::repeatedString ("0", 400) + "1"; }, 0.0 },
    BeyondJuce { "1e-309 below the lowest exponent", [] { return "1e-309"; }, 0.0 },
    BeyondJuce { "1e999", [] { return "1e999"; }, infinity },
    BeyondJuce { "nan", [] { return "nan"; }, Limits::quiet_NaN() },
    BeyondJuce { "minus NaN", [] { return "-NaN"; }, Limits::quiet_NaN() },
    BeyondJuce { "Infinity", [] { return " Infinity"; }, infinity },
    BeyondJuce { "minus inf", [] { return "-inf"; }, -infinity },
    BeyondJuce { "hexadecimal", [] { return "0x1p3"; }, 0.0 },
    BeyondJuce { "empty", [] { return ""; }, 0.0 },
    BeyondJuce { "spaces", [] { return " \t\n "; }, 0.0 },
    BeyondJuce { "a sign alone", [] { return "-"; }, 0.0 },
    BeyondJuce { "a point alone", [] { return "."; }, 0.0 },
    BeyondJuce { "two signs", [] { return "+-1"; }, 0.0 },
    BeyondJuce { "a space after the sign", [] { return "- 1"; }, 0.0 },
    BeyondJuce { "a minus zero that strtod reads as zero", [] { return "-0"; }, 0.0 },
    BeyondJuce { "a minus zero with a point", [] { return "-0.0"; }, -0.0 },
    BeyondJuce { "an exponent without digits", [] { return "2.5e+"; }, 2.5 },
    BeyondJuce { "a second point", [] { return "1.5.5"; }, 1.5 },
    BeyondJuce { "a comma", [] { return "1,5"; }, 1.0 },
    BeyondJuce { "a plus", [] { return "+.5"; }, 0.5 },
    BeyondJuce { "a digit of another script", [] { return juce::String::charToString (0x0665); }, 0.0 }),
    [] (const testing::TestParamInfo<BeyondJuce>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

struct IntCase
{
    const char* what;
    std::function<juce::String()> text;
    int expected;
};

class NumberTextInt : public testing::TestWithParam<IntCase>
{};

TEST_P (NumberTextInt, ReadsTheLeadingIntegerWithinTheRangeOfInt)
{
    EXPECT_EQ (NumberText::toInt (GetParam().text()), GetParam().expected);
}

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, NumberTextInt, testing::Values (
    // atoi was undefined past the range of int (glibc's gave 1 for 4294967297).
    IntCase { "300 digits", [] { return digitsOf (300); }, intMax },
    IntCase { "minus 300 digits", [] { return "-" + digitsOf (300); }, intMin },
    IntCase { "one past the largest", [] { return "2147483648"; }, intMax },
    IntCase { "one past the smallest", [] { return "-2147483649"; }, intMin },
    IntCase { "two to the 32 plus one", [] { return "4294967297"; }, intMax },
    // The same as atoi read them.
    IntCase { "the largest", [] { return "2147483647"; }, intMax },
    IntCase { "the smallest", [] { return "-2147483648"; }, intMin },
    IntCase { "300 leading zeros", [] { return juce::String::repeatedString ("0", 300) + "7"; }, 7 },
    IntCase { "a plus", [] { return "+7"; }, 7 },
    IntCase { "spaces first", [] { return " \t\n7"; }, 7 },
    IntCase { "junk after", [] { return "7x"; }, 7 },
    IntCase { "junk first", [] { return "x7"; }, 0 },
    IntCase { "empty", [] { return ""; }, 0 },
    IntCase { "a sign alone", [] { return "-"; }, 0 },
    IntCase { "a space after the sign", [] { return "- 7"; }, 0 },
    IntCase { "two signs", [] { return "--7"; }, 0 },
    IntCase { "hexadecimal", [] { return "0x1f"; }, 0 },
    IntCase { "an exponent", [] { return "1e3"; }, 1 },
    IntCase { "a fraction", [] { return "-1.9"; }, -1 }),
    [] (const testing::TestParamInfo<IntCase>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

//==============================================================================
TEST (NumberText, WholeNumbersReadAsStrtodReadThem)
{
    // The renderer's command line was read with strtod: every plain decimal number
    // it took is read to the same bits.
    std::mt19937_64 random (5190);

    for (int i = 0; i < 100000; ++i)
    {
        double value;
        const auto bits = random();
        std::memcpy (&value, &bits, sizeof (value));

        if (! std::isfinite (value) || (value != 0.0 && std::abs (value) < Limits::min()))
            continue;

        for (const char* format : { "%.*g", "%.*e", "%.*f" })
        {
            const auto text = printed (format, (int) (random() % 30), value);
            errno = 0;
            const double expected = std::strtod (text.toRawUTF8(), nullptr);

            // Rounded to fewer digits, the largest doubles can print past the range.
            if (errno != 0)
                continue;

            double read = 0.0;
            ASSERT_TRUE (NumberText::readWhole (text, read)) << text;
            EXPECT_EQ (bitsOf (read), bitsOf (expected)) << text;
        }
    }
}

TEST (NumberText, WholeNumbersAreOneFiniteNumberAndNothingElse)
{
    const std::vector<std::pair<juce::String, double>> numbers {
        { "5", 5.0 },
        { "+5", 5.0 },
        { "-5", -5.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { " 0.5\t", 0.5 },
        { "1e-3", 1.0e-3 },
        { "1E+2", 100.0 },
        { "0e" + digitsOf (300), 0.0 },
        { "1" + juce::String::repeatedString ("0", 400) + "e-400", 1.0 },
        { "0." + juce::String::repeatedString ("0", 400) + "1e401", 1.0 },
    };

    for (const auto& [text, expected] : numbers)
    {
        double read = -1.0;
        EXPECT_TRUE (NumberText::readWhole (text, read)) << text.substring (0, 60);
        EXPECT_EQ (read, expected) << text.substring (0, 60);
    }

    const std::vector<juce::String> others { "", " ", "+", "-", ".", "1e", "1e+", "0x10", "0x1p3", "inf", "-Infinity", "nan",
                                             "1 2", "1,5", "--1", "+-1", "-+1", "5x", "1e400", "1e99999999999", "1e-99999999999",
                                             "1" + juce::String::repeatedString ("0", 400), juce::String::charToString (0x0665) };

    for (const auto& text : others)
    {
        double read = 0.25;
        EXPECT_FALSE (NumberText::readWhole (text, read)) << text.substring (0, 60);
        EXPECT_EQ (read, 0.25) << "left as it was";
    }
}
} // namespace
