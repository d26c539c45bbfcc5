#pragma once

#include "PatchLoadResult.h"
#include "ProgramSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The ostrelPatch document in its three forms (the host state with every program,
    the current program, a preset file with one channel), written from and read into
    plain settings; and the guards that keep a hostile document from reaching the XML
    parser.

    Attributes are read by position, not by name: the order they are written in is
    part of the format. Reading is forgiving: an element or attribute that is missing
    leaves the setting it would carry as it was, and unknown ids are skipped. */
namespace PatchDocument
{
inline constexpr const char* rootTag = "ostrelPatch";
inline constexpr const char* deviceNameTag = "DeviceName";
inline constexpr const char* propertiesTag = "Properties";
inline constexpr const char* presetTag = "Preset";
inline constexpr const char* channelTag = "Channel";
inline constexpr const char* valueTag = "Value";

inline constexpr const char* formatVersion = "1.0";
inline constexpr const char* deviceName = "Dalvune TQ5190";
inline constexpr const char* productId = "com.ostrel.DalvuneTQ5190";
inline constexpr const char* deviceVersion = "1.0.0";
inline constexpr const char* presetVersion = "1.0";

/** Far above any real document (a host state is about 12 kB), low enough that a
    hostile one cannot exhaust memory or time. */
inline constexpr int maxDocumentBytes = 1 << 20;

/** Real documents nest four deep; the parser recurses once per level. */
inline constexpr int maxNestingDepth = 32;

/** Tag names compare without regard to case. */
bool hasTag (const juce::XmlElement& element, const char* tag);

/** The value of the attribute at a position, or an empty string. */
juce::String attributeAt (const juce::XmlElement& element, int position);

/** The attribute at a position as an integer (NumberText::toInt): 0 when missing or
    not a number, the nearest end of the range of int for one beyond it. */
int intAttributeAt (const juce::XmlElement& element, int position);

/** A channel number as stored: 1 is channel B, anything else channel A. */
int channelFrom (int stored);

/** "boolean" for the two switches, "number" for the rest. */
const char* typeOf (int parameterIndex);

/** The text a value is written as: "true"/"false"; the model index for the reverb
    type; five decimals rounded half away from zero for the rest. */
juce::String encode (int parameterIndex, float value);

/** The value a text reads back as (numbers through NumberText::toDouble): a switch 1
    or 0, the reverb type the step of the model it names ("2" reads as 0.5), a knob
    its number. Text that is not a finite number reads as 0, and so does one beyond
    the range of a float. */
float decode (int parameterIndex, const juce::String& text);

/** The exact value a Value element of the host state carries beside its text for a
    switch or the model selector written between its steps (a host's write, kept as
    given): empty when the text reads back as the value itself, and always for the
    knobs. */
juce::String exactTextFor (int parameterIndex, float value);

/** The value a Value element stands for: its exact value where it has one that
    selects the same step as its text, otherwise what its text reads back as. An
    exact value never changes what the text plays, so a reader that knows only the
    text plays the same. */
float valueOf (const juce::XmlElement& valueElement, int parameterIndex);

//==============================================================================
/** The host state: every program with both channels, and the current program. */
std::unique_ptr<juce::XmlElement> writeBank (const BankSettings&);

/** The current-program state: both channels of one program. */
std::unique_ptr<juce::XmlElement> writeProgram (const ProgramSettings&);

/** A preset file: one channel's values (its preset path is not part of the file). */
std::unique_ptr<juce::XmlElement> writePreset (const ChannelSettings&);

/** Reads a host state over `settings`, whose current program becomes the one the
    document names when it names a channel it holds, else program 0 with channel A.
    Expects a root with the ostrelPatch tag. */
void readBank (const juce::XmlElement& root, BankSettings& settings);

/** Reads a current-program state over `settings`. Expects an ostrelPatch root. */
void readProgram (const juce::XmlElement& root, ProgramSettings& settings);

struct PresetValue
{
    int index;
    float value;
};

/** What a preset file holds for the processor to apply: its values in document order
    (repeats included, the last one counts) when `result` is loaded or newerVersion. */
struct PresetFile
{
    PatchLoadResult result = PatchLoadResult::notPatch;
    std::vector<PresetValue> values;
};

/** Reads a preset file: notPatch without an ostrelPatch root holding Properties,
    otherProduct (and no values) for another product's file. */
PresetFile readPreset (const juce::XmlElement* root);

/** True when a value the document holds plays otherwise than `values` would: a knob
    that differs by 1e-5 or more, a switch or the model selector on another step; false
    for a document that is not an ostrelPatch. */
bool differsFrom (const juce::XmlElement* root, const std::array<float, ParameterTable::count>& values);

//==============================================================================
/** Well-formed UTF-8 without zero bytes: the only text JUCE's strings and parser
    handle safely. */
bool isWellFormedUtf8 (const char* text, size_t numBytes);

/** False for text the parser must not see: not well-formed UTF-8 or with zero bytes,
    deeper than maxNestingDepth, a document type or entity declaration or a processing
    instruction inside an element (never part of this format), or an unterminated
    markup construct. */
bool isSafeToParse (const char* utf8, size_t numBytes);

/** Parses document text after the size and safety checks; null when refused. */
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& utf8Text);

/** Reads a host chunk written by copyXmlToBinary after the same checks; null when
    refused or when it is not such a chunk. */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
} // namespace PatchDocument
