#include "PatchDocument.h"

#include "NumberText.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace PatchDocument
{
bool hasTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

juce::String attributeAt (const juce::XmlElement& element, int position)
{
    return position < element.getNumAttributes() ? element.getAttributeValue (position) : juce::String();
}

int intAttributeAt (const juce::XmlElement& element, int position)
{
    return NumberText::toInt (attributeAt (element, position));
}

int channelFrom (int stored)
{
    // Any stored number but 1 means channel 0, so the result can be used as a channel index.
    return stored == 1 ? 1 : 0;
}

const char* typeOf (int parameterIndex)
{
    return parameterIndex == ParameterTable::onBypass || parameterIndex == ParameterTable::stereoOn ? "boolean" : "number";
}

juce::String encode (int parameterIndex, float value)
{
    switch (parameterIndex)
    {
        case ParameterTable::onBypass:
        case ParameterTable::stereoOn:
            return value > 0.0f ? "true" : "false";

        case ParameterTable::reverbType:
            // The model index, not the knob value: 0.3 is stored as "2", the plate. A
            // value read from a document may be far outside 0..1 (it is clamped when it
            // becomes live); beyond what an int64 holds it is written as an end of this
            // range, which selects the same model.
            return juce::String ((juce::int64) juce::jlimit (-1.0e18f, 1.0e18f, std::ceil (value * 4.0f)));

        default:
            return ParameterTable::formatFixed ((double) value, 5);
    }
}

float decode (int parameterIndex, const juce::String& text)
{
    float value = 0.0f;

    switch (parameterIndex)
    {
        case ParameterTable::onBypass:
        case ParameterTable::stereoOn:
            return text.trim() == "true" ? 1.0f : 0.0f;

        case ParameterTable::reverbType:
        {
            // An index reads as its model's step. Any other number lands in the band
            // that the format's divisor, 4.000001, puts it in: the one it always chose.
            const float scaled = (float) NumberText::toDouble (text) / 4.000001f;
            return ParameterTable::reverbTypeForModel (ParameterTable::modelIndexFor (std::isfinite (scaled) ? scaled : 0.0f));
        }

        default:
            value = (float) NumberText::toDouble (text);
            break;
    }

    // Values outside 0..1 are kept (they are clamped when they become live), but a
    // value that is not a number at all must never reach the audio path.
    return std::isfinite (value) ? value : 0.0f;
}

namespace
{
// Where each attribute the reader needs stands in its element, in the order the
// writer below puts them.
namespace Position
{
constexpr int productId = 0;           // Properties: deviceProductID
constexpr int presetVersion = 2;       // Properties: presetVersion
constexpr int activeEntry = 3;         // Properties: activePreset (host state) or activeChannel
constexpr int presetActiveChannel = 1; // Preset: activeChannel
constexpr int channelPresetPath = 1;   // Channel: presetPath
constexpr int valueProperty = 0;       // Value: property
constexpr int valueExact = 2;          // Value: value, for one written between the steps
} // namespace Position

/** The step a value plays as. */
float stepOf (int parameterIndex, float value)
{
    return ParameterTable::snap (parameterIndex, juce::jlimit (0.0f, 1.0f, value));
}
} // namespace

juce::String exactTextFor (int parameterIndex, float value)
{
    if (ParameterTable::numSteps (parameterIndex) == 0 || decode (parameterIndex, encode (parameterIndex, value)) == value)
        return {};

    // The shortest text that reads back as the same float, whatever the locale.
    char text[32];
    const auto written = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, (size_t) (written.ptr - text));
}

float valueOf (const juce::XmlElement& element, int parameterIndex)
{
    const float fromText = decode (parameterIndex, element.getAllSubText());
    const auto exact = attributeAt (element, Position::valueExact);

    if (ParameterTable::numSteps (parameterIndex) == 0 || exact.isEmpty())
        return fromText;

    const auto* text = exact.toRawUTF8();
    const auto* end = text + std::strlen (text);
    float value = 0.0f;
    const auto read = std::from_chars (text, end, value);

    // Only a number that plays the text's own step: a hand-edited text wins.
    if (read.ec != std::errc() || read.ptr != end || ! std::isfinite (value) || stepOf (parameterIndex, value) != fromText)
        return fromText;

    return value;
}

namespace
{
// The attributes set here take positions 0 to 2 of Properties, and writeBank and writeProgram add
// their active entry next, at position 3. Putting another one before it would make the readers
// pick up the wrong attribute.
std::unique_ptr<juce::XmlElement> createRoot()
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", formatVersion);
    root->createNewChildElement (deviceNameTag)->addTextElement (deviceName);

    auto* properties = root->createNewChildElement (propertiesTag);
    properties->setAttribute ("deviceProductID", productId);
    properties->setAttribute ("deviceVersion", deviceVersion);
    properties->setAttribute ("presetVersion", presetVersion);
    return root;
}

juce::XmlElement& propertiesOf (juce::XmlElement& root)
{
    // Expects a root from createRoot, which has this child; the root keeps ownership of it.
    return *root.getChildByName (propertiesTag);
}

/** `withExactValues` for the host's two forms: a host compares a state it restores
    with its own copy of each value, which holds what it wrote. A preset file keeps
    the steps alone, as it always has. */
void addValues (juce::XmlElement& parent, const ChannelSettings& channel, bool withExactValues)
{
    for (int i = 0; i < ParameterTable::count; ++i)
    {
        const float v = channel.values[(size_t) i];
        auto* value = parent.createNewChildElement (valueTag);
        value->setAttribute ("property", ParameterTable::entries[(size_t) i].id);
        value->setAttribute ("type", typeOf (i));

        if (const auto exact = withExactValues ? exactTextFor (i, v) : juce::String(); exact.isNotEmpty())
            value->setAttribute ("value", exact);

        value->addTextElement (encode (i, v));
    }
}

void addChannels (juce::XmlElement& parent, const ProgramSettings& program)
{
    for (int c = 0; c < ProgramSettings::numChannels; ++c)
    {
        auto* channel = parent.createNewChildElement (channelTag);
        channel->setAttribute ("channel", c);
        channel->setAttribute ("presetPath", program.channels[(size_t) c].presetPath);
        addValues (*channel, program.channels[(size_t) c], true);
    }
}

/** Calls `use` with the parameter index and value of every recognised value element
    among the siblings from `first` on. */
template <typename Use>
void forEachValue (const juce::XmlElement* first, Use&& use)
{
    for (auto* element = first; element != nullptr; element = element->getNextElement())
    {
        const int index = ParameterTable::indexForId (attributeAt (*element, Position::valueProperty));

        if (index >= 0)
            use (index, valueOf (*element, index));
    }
}

/** Reads up to two channel elements of `parent` over a program; returns how many. */
int readChannels (const juce::XmlElement& parent, ProgramSettings& program)
{
    int c = 0;

    // Children are matched to channels by order, whatever their tag. A parameter missing from an
    // element keeps the value already in `program`, while a missing path becomes empty.
    for (auto* element : parent.getChildIterator())
    {
        if (c >= ProgramSettings::numChannels)
            break;

        auto& channel = program.channels[(size_t) c];
        channel.presetPath = attributeAt (*element, Position::channelPresetPath);
        forEachValue (element->getFirstChildElement(), [&channel] (int index, float value) { channel.values[(size_t) index] = value; });
        ++c;
    }

    return c;
}

const juce::XmlElement* findProperties (const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (hasTag (*child, propertiesTag))
            return child;

    return nullptr;
}
} // namespace

std::unique_ptr<juce::XmlElement> writeBank (const BankSettings& settings)
{
    auto root = createRoot();
    auto& properties = propertiesOf (*root);
    properties.setAttribute ("activePreset", settings.currentProgram);

    for (int p = 0; p < BankSettings::numPrograms; ++p)
    {
        const auto& program = settings.programs[(size_t) p];
        auto* preset = properties.createNewChildElement (presetTag);
        preset->setAttribute ("preset", p);
        preset->setAttribute ("activeChannel", program.activeChannel);
        addChannels (*preset, program);
    }

    return root;
}

std::unique_ptr<juce::XmlElement> writeProgram (const ProgramSettings& program)
{
    auto root = createRoot();
    auto& properties = propertiesOf (*root);
    properties.setAttribute ("activeChannel", program.activeChannel);
    addChannels (properties, program);
    return root;
}

std::unique_ptr<juce::XmlElement> writePreset (const ChannelSettings& channel)
{
    auto root = createRoot();
    addValues (propertiesOf (*root), channel, false);
    return root;
}

void readBank (const juce::XmlElement& root, BankSettings& settings)
{
    int chosenProgram = 0, chosenChannel = 0;

    for (auto* properties : root.getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        const int activePreset = intAttributeAt (*properties, Position::activeEntry);
        // Counting restarts with each Properties element, so a second one writes over the programs
        // of the first.
        int p = 0;

        for (auto* preset : properties->getChildIterator())
        {
            if (p >= BankSettings::numPrograms)
                break;

            auto& program = settings.programs[(size_t) p];
            const int storedChannel = intAttributeAt (*preset, Position::presetActiveChannel);
            program.activeChannel = channelFrom (storedChannel);

            const int channelsRead = readChannels (*preset, program);

            // The stored channel is tested as it stands, not as channelFrom corrected it, against
            // the channels actually read: with activePreset 3, stored channel 1 and a single
            // channel element, the choice is not taken.
            if (p == activePreset && juce::isPositiveAndBelow (storedChannel, channelsRead))
            {
                chosenProgram = p;
                chosenChannel = storedChannel;
            }

            ++p;
        }
    }

    settings.currentProgram = chosenProgram;
    // When no choice was taken, this also sets program 0 to channel 0, even if the loop had given
    // it channel 1.
    settings.programs[(size_t) chosenProgram].activeChannel = chosenChannel;
}

void readProgram (const juce::XmlElement& root, ProgramSettings& program)
{
    for (auto* properties : root.getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        // A bank keeps activePreset at this same position, so the caller must know which layout it
        // holds.
        program.activeChannel = channelFrom (intAttributeAt (*properties, Position::activeEntry));
        readChannels (*properties, program);
    }
}

PresetFile readPreset (const juce::XmlElement* root)
{
    PresetFile file;

    if (root == nullptr || ! hasTag (*root, rootTag))
        return file;

    const auto* properties = findProperties (*root);

    if (properties == nullptr)
        return file;

    if (attributeAt (*properties, Position::productId) != productId)
    {
        file.result = PatchLoadResult::otherProduct;
        return file;
    }

    forEachValue (properties->getFirstChildElement(), [&file] (int index, float value) { file.values.push_back ({ index, value }); });
    file.result = NumberText::toDouble (attributeAt (*properties, Position::presetVersion)) > 1.0 ? PatchLoadResult::newerVersion : PatchLoadResult::loaded;
    return file;
}

bool differsFrom (const juce::XmlElement* root, const std::array<float, ParameterTable::count>& values)
{
    if (root == nullptr || ! hasTag (*root, rootTag))
        return false;

    bool differs = false;

    for (auto* properties : root->getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        forEachValue (properties->getFirstChildElement(), [&] (int index, float stored) {
            float current = values[(size_t) index];

            if (ParameterTable::numSteps (index) > 0)
            {
                current = stepOf (index, current);
                stored = stepOf (index, stored);
            }

            differs = differs || std::abs (current - stored) >= 1.0e-5f;
        });
    }

    return differs;
}

namespace
{
const char* find (const char* from, const char* end, const char* token)
{
    const auto length = std::strlen (token);

    for (const char* p = from; p + length <= end; ++p)
        if (std::memcmp (p, token, length) == 0)
            return p;

    return nullptr;
}

bool startsWith (const char* p, const char* end, const char* token)
{
    const auto length = std::strlen (token);
    // The length is tested first, since memcmp could otherwise read past `end`.
    return (size_t) (end - p) >= length && std::memcmp (p, token, length) == 0;
}

// Checks that a lead byte is followed by as many continuation bytes as it announces: 0xe2 0x82
// 0xac passes, the same text cut after 0x82 does not.
bool isWellFormedUtf8 (const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const auto lead = *p++;

        // A zero byte would end the text early for code that reads up to a terminator.
        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        // clang-format off
        int continuations = lead >= 0xc2 && lead <= 0xdf   ? 1
                          : lead >= 0xe0 && lead <= 0xef ? 2
                          : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                         : -1;
        // clang-format on

        if (continuations < 0 || end - p < continuations)
            return false;

        for (; continuations > 0; --continuations)
            if ((*p++ & 0xc0) != 0x80)
                return false;
    }

    return true;
}
} // namespace

bool isWellFormedUtf8 (const char* text, size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    return isWellFormedUtf8 (p, p + numBytes);
}

// Goes over the bytes for encoding, then for forbidden markup, then for tag ends and nesting. It
// refuses or lets through without changing the text; text with no tags at all passes, and judging
// it is left to the parser.
bool isSafeToParse (const char* text, size_t numBytes)
{
    const char* p = text;
    const char* end = text + numBytes;
    int depth = 0;

    // JUCE's parser walks multi-byte sequences without checking their continuation
    // bytes, so a lead byte just before the end of the text takes it past the end
    // (found by fuzzing).
    if (! isWellFormedUtf8 (text, numBytes))
        return false;

    // Processing instructions and declarations are looked for in the raw text, not
    // through the tag reading below, which a malformed tag could lead astray. JUCE's
    // parser loops forever on a processing instruction inside an element (found by
    // fuzzing), and document types and entities are not part of this format.
    const char* body = p;
    while (body < end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) *body))
        ++body;

    if (startsWith (body, end, "<?"))
    {
        const auto* declarationEnd = find (body + 2, end, "?>");

        if (declarationEnd == nullptr)
            return false;

        body = declarationEnd + 2;
    }

    // Quotes and comments make no difference to this pass, so a "<?" inside a comment is refused
    // too.
    for (const char* q = body; (q = find (q, end, "<")) != nullptr; ++q)
    {
        if (startsWith (q, end, "<?"))
            return false;

        if (startsWith (q, end, "<!") && ! startsWith (q, end, "<!--") && ! startsWith (q, end, "<![CDATA["))
            return false;
    }

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const char* close = nullptr;

        // The search starts after the four opening characters, so their own dashes cannot serve as
        // the end of the comment.
        if (startsWith (p, end, "<!--"))
            close = find (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            close = find (p + 9, end, "]]>");
        else if (startsWith (p, end, "<?"))
            close = find (p + 2, end, "?>"); // the declaration: the only one let through above
        else if (startsWith (p, end, "</"))
        {
            close = find (p + 2, end, ">");
            --depth;
        }
        else
        {
            // An element's start tag: find its end, stepping over quoted values.
            char quote = 0;
            // In a value such as "x>y" the '>' between the quotes is stepped over, and the scan
            // goes on to the one that ends the tag.
            const char* q = p + 1;

            for (; q < end; ++q)
            {
                if (quote != 0)
                {
                    if (*q == quote)
                        quote = 0;
                }
                else if (*q == '"' || *q == '\'')
                {
                    quote = *q;
                }
                else if (*q == '>')
                {
                    break;
                }
            }

            if (q >= end)
                return false;

            // A self-closing tag opens no level, and the short circuit leaves depth unchanged for
            // it. q starts at p + 1, so q[-1] cannot fall before the tag.
            if (q[-1] != '/' && ++depth > maxNestingDepth)
                return false;

            p = q + 1;
            continue;
        }

        if (close == nullptr)
            return false;

        // For the longer terminators this lands inside them, but the rest, such as "->", has no
        // '<' and is passed over as plain text.
        p = close + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& utf8Text)
{
    // Tested first, so that the scan and the conversion of the size to int work on a bounded
    // length.
    if (utf8Text.getSize() == 0 || utf8Text.getSize() > (size_t) maxDocumentBytes)
        return {};

    const auto* text = static_cast<const char*> (utf8Text.getData());

    if (! isSafeToParse (text, utf8Text.getSize()))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) utf8Text.getSize()));
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    // Eight header bytes come before the text and a closing zero may follow it, hence the 9.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxDocumentBytes + 9)
        return {};

    // The same reading of the chunk header as the framework's, to find the text
    // that it would hand to its parser.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A declared length past the block is cut to what is there: a 100-byte block declaring 500
    // gives 92. A negative one stays negative and is refused next.
    const int textLength = juce::jmin (sizeInBytes - 8, declaredLength);

    if (textLength <= 0 || ! isSafeToParse (static_cast<const char*> (data) + 8, (size_t) textLength))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace PatchDocument
