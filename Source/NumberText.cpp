#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace NumberText
{
namespace
{
using Limits = std::numeric_limits<double>;

// JUCE's reader keeps seventeen digits and one more for the rounding.
constexpr int countedDigits = 18;

// Past these exponents JUCE's reader gives zero or infinity without converting.
constexpr int lowestExponent = Limits::min_exponent10 - 1;
constexpr int highestExponent = Limits::max_exponent10 + 1;

// Far past both of them and far from the end of an int64: an exponent of any length
// adds up to no more than this.
constexpr std::int64_t exponentCeiling = 1'000'000'000'000;

constexpr double signedZero (bool negative) noexcept { return negative ? -0.0 : 0.0; }
constexpr double signedInfinity (bool negative) noexcept { return negative ? -Limits::infinity() : Limits::infinity(); }

bool isLetter (juce::juce_wchar c, char lowerCase) noexcept
{
    return c == (juce::juce_wchar) lowerCase || c == (juce::juce_wchar) (lowerCase - 'a' + 'A');
}

/** JUCE's walk through the text, step for step: each character is decoded before it
    is compared, as there, so the same text reads the same way. Where JUCE hands the
    digits it kept to strtod, this hands them to from_chars, which rounds them the same
    and takes no locale. JUCE's MinGW build has a reader of its own, which can miss in
    the last digit; with this one the Windows build reads numbers as the Linux build. */
double read (juce::CharPointer_UTF8 text) noexcept
{
    text = text.findEndOfWhitespace();

    // A sign, the counted digits, a point, and an exponent of three digits and a sign.
    char kept[countedDigits + 8] = {};
    char* out = kept;
    bool negative = false;
    auto c = *text;

    if (c == '-')
    {
        negative = true;
        *out++ = '-';
        c = *++text;
    }
    else if (c == '+')
    {
        c = *++text;
    }

    if (isLetter (c, 'n'))
        return isLetter (text[1], 'a') && isLetter (text[2], 'n') ? Limits::quiet_NaN() : 0.0;

    if (isLetter (c, 'i'))
        return isLetter (text[1], 'n') && isLetter (text[2], 'f') ? signedInfinity (negative) : 0.0;

    int digits = 0;
    std::int64_t droppedBeforePoint = 0;
    bool point = false, leadingZeros = false, nonZero = false;

    for (;;)
    {
        if (text.isDigit())
        {
            const auto digit = (char) text.getAndAdvance();

            if (digits >= countedDigits)
            {
                droppedBeforePoint += point ? 0 : 1;
                continue;
            }

            if (! point && digits == 0 && digit == '0')
            {
                leadingZeros = true;
                continue;
            }

            *out++ = digit;
            nonZero = nonZero || digit != '0';
            ++digits;
        }
        else if (! point && *text == '.')
        {
            ++text;
            *out++ = '.';
            point = true;
        }
        else
        {
            break;
        }
    }

    if (digits == 0 && ! leadingZeros)
        return 0.0;

    // The digits dropped before the point scale the number as an exponent does. With no
    // exponent after them JUCE wrote that scale out unchecked, and garbled it from a
    // thousand dropped digits on: a number of 1100 digits read as about 1e17.
    std::int64_t exponent = droppedBeforePoint;
    bool scaled = droppedBeforePoint > 0;

    if (*text == 'e' || *text == 'E')
    {
        scaled = true;
        bool negativeExponent = false;
        c = *++text;

        if (c == '-')
        {
            negativeExponent = true;
            ++text;
        }
        else if (c == '+')
        {
            ++text;
        }

        // JUCE adds this up in an int without a bound: the undefined behaviour.
        std::int64_t written = 0;

        while (text.isDigit())
            written = std::min (written * 10 + (text.getAndAdvance() - '0'), exponentCeiling);

        exponent += negativeExponent ? -written : written;
    }

    if (scaled)
    {
        // JUCE gave infinity for zero digits with a large exponent, as for any others.
        if (exponent < lowestExponent || (exponent > highestExponent && ! nonZero))
            return signedZero (negative);

        if (exponent > highestExponent)
            return signedInfinity (negative);

        *out++ = 'e';
        out = std::to_chars (out, std::end (kept), exponent).ptr;
    }

    double value = 0.0;
    const auto result = std::from_chars (kept, out, value);

    // strtod's answers where from_chars leaves the value alone: zero or infinity past
    // the range, and 0 for a sign or a point without a digit.
    if (result.ec == std::errc::result_out_of_range)
        return exponent < 0 ? signedZero (negative) : signedInfinity (negative);

    return result.ec == std::errc() ? value : 0.0;
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

double toDouble (const juce::String& text) noexcept
{
    return read (text.getCharPointer());
}

float toFloat (const juce::String& text) noexcept
{
    return (float) toDouble (text);
}

int toInt (const juce::String& text) noexcept
{
    // atoi is strtol cut to an int; strtol itself is defined for every text, and stops
    // at the end of its range.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}

bool readWhole (const juce::String& text, double& value) noexcept
{
    const char* start = text.getCharPointer().findEndOfWhitespace().getAddress();
    const char* end = text.toRawUTF8() + text.getNumBytesAsUTF8();

    // from_chars takes no plus sign, which strtod did.
    if (*start == '+' && (isDigit (start[1]) || start[1] == '.'))
        ++start;

    double number = 0.0;
    const auto [next, error] = std::from_chars (start, end, number);

    if (error != std::errc() || ! std::isfinite (number) || ! juce::CharPointer_UTF8 (next).findEndOfWhitespace().isEmpty())
        return false;

    value = number;
    return true;
}
} // namespace NumberText
