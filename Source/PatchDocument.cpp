#include "PatchDocument.h"

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    return attributeAt (element, position).getIntValue();
}

int channelFrom (int stored)
{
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
            // The model index, not the knob value: 0.3 is stored as "2", the plate.
            return juce::String ((juce::int64) std::ceil (value * 4.0f));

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
            // 4.000001 rather than 4, so that a stored index lands inside its band.
            value = (float) text.getDoubleValue() / 4.000001f;
            break;

        default:
            value = (float) text.getDoubleValue();
            break;
    }

    // Values outside 0..1 are kept (they are clamped when they become live), but a
    // value that is not a number at all must never reach the audio path.
    return std::isfinite (value) ? value : 0.0f;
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
    return (size_t) (end - p) >= length && std::memcmp (p, token, length) == 0;
}

bool isWellFormedUtf8 (const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const auto lead = *p++;

        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        int continuations = lead >= 0xc2 && lead <= 0xdf   ? 1
                          : lead >= 0xe0 && lead <= 0xef ? 2
                          : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                         : -1;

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

            if (q[-1] != '/' && ++depth > maxNestingDepth)
                return false;

            p = q + 1;
            continue;
        }

        if (close == nullptr)
            return false;

        p = close + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& utf8Text)
{
    if (utf8Text.getSize() == 0 || utf8Text.getSize() > (size_t) maxDocumentBytes)
        return {};

    const auto* text = static_cast<const char*> (utf8Text.getData());

    if (! isSafeToParse (text, utf8Text.getSize()))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) utf8Text.getSize()));
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxDocumentBytes + 9)
        return {};

    // The same reading of the chunk header as the framework's, to find the text
    // that it would hand to its parser.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const int textLength = juce::jmin (sizeInBytes - 8, declaredLength);

    if (textLength <= 0 || ! isSafeToParse (static_cast<const char*> (data) + 8, (size_t) textLength))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace PatchDocument
