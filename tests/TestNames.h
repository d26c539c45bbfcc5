#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

// Names for the cases of parameterised suites, so that test lists say what each
// case checks. GoogleTest accepts only [A-Za-z0-9_] in them.
namespace TestNames
{
inline bool isLetterOrDigit (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/** The text with each run of other characters than letters and digits turned into
    one '_', none at either end; a minus sign before a number becomes "minus". */
inline std::string testName (const std::string& text)
{
    std::string name;

    const auto separate = [&name] {
        if (! name.empty() && name.back() != '_')
            name += '_';
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];

        if (isLetterOrDigit (c))
        {
            name += c;
        }
        // Without this, -20 and 20 would give the same name.
        else if (c == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9'
                 && (i == 0 || ! isLetterOrDigit (text[i - 1])))
        {
            separate();
            name += "minus";
        }
        else
        {
            separate();
        }
    }

    if (! name.empty() && name.back() == '_')
        name.pop_back();

    return name;
}

/** The shortest fixed-point text that reads back as the same value: 0.123f gives
    "0.123", 44100.0 gives "44100". */
template <typename Number>
std::string number (Number value)
{
    static_assert (std::is_floating_point_v<Number>);

    if (std::isnan (value))
        return "nan";

    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";

    const auto readsBack = [value] (const char* text) {
        if constexpr (std::is_same_v<Number, float>)
            return std::strtof (text, nullptr) == value;
        else
            return (Number) std::strtod (text, nullptr) == value;
    };

    std::string text;
    const int mostDecimals = 2 * std::numeric_limits<Number>::max_digits10;

    for (int decimals = 0; decimals <= mostDecimals; ++decimals)
    {
        const int length = std::snprintf (nullptr, 0, "%.*f", decimals, (double) value);
        text.assign ((size_t) length + 1, '\0');
        std::snprintf (text.data(), text.size(), "%.*f", decimals, (double) value);
        text.pop_back();

        if (readsBack (text.c_str()))
            break;
    }

    return text;
}

/** For suites whose parameter is a sample rate: "Rate_44100". */
template <typename Rate>
std::string rateName (const testing::TestParamInfo<Rate>& info)
{
    return testName ("Rate " + number (info.param));
}
} // namespace TestNames
