#pragma once

#include <juce_core/juce_core.h>

/** Numbers in text that comes from outside: the documents' values and attributes, a
    host's text for a value, the editor's settings file, the renderer's command line.

    JUCE 7.0.5's own readers must never see such text: String::getDoubleValue
    overflows a signed int while it adds up a long exponent (found by fuzzing), and
    String::getIntValue hands the text to atoi, whose result is undefined past the
    range of int.

    toDouble, toFloat and toInt read what those two readers read, with the value
    they gave for every text on which they were defined, bit for bit: documents saved
    against them load as they always have. Where they were not defined, or gave a
    value that had nothing to do with the digits, the result is the one the number
    stands for. */
namespace NumberText
{
/** The number the text starts with, as String::getDoubleValue reads it, and 0 when
    it starts with none; whatever follows the number is ignored.

    Whitespace first (what JUCE takes for whitespace), one sign, then "nan" or "inf" in
    any case, or decimal digits with at most one point and an exponent. Leading zeros
    of the integer part aside, eighteen digits count; later ones are dropped, not
    rounded (those before the point still count in the exponent). An exponent below
    -308 gives -0 or 0, one above 309 -infinity or infinity, whatever the digits and
    however long it is written; but counted digits that are all zero give -0 or 0
    whatever the exponent. */
double toDouble (const juce::String& text) noexcept;

/** toDouble rounded to a float, as String::getFloatValue does (a float read directly
    from the digits could round otherwise). */
float toFloat (const juce::String& text) noexcept;

/** The integer the text starts with, as String::getIntValue reads it, and 0 when it
    starts with none: whitespace, one sign, decimal digits. A number past the range of
    int gives the end of the range it lies beyond. */
int toInt (const juce::String& text) noexcept;

/** True, with the value, when the text is one finite number in plain decimal notation
    ("-1.5", "+2", ".5", "5.", "1e-3"), whitespace around it aside; false for anything
    else (hexadecimal, "inf", "nan", anything after the number, a number beyond the
    range of a double). The value is rounded from all of the digits, as strtod does. */
bool readWhole (const juce::String& text, double& value) noexcept;
} // namespace NumberText
