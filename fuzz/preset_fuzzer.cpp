// Preset files, preset paths and a host's texts for values: the document reader, the
// modified check, the path functions and the number reader with any input.

#include "NumberText.h"
#include "ParameterTable.h"
#include "PatchDocument.h"
#include "PresetLibrary.h"
#include "ProgramBank.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ProgramBank bank;
    const juce::MemoryBlock text (data, size);
    const auto document = PatchDocument::parse (text);

    PatchDocument::differsFrom (document.get(), bank.getActiveChannelSettings().values);

    // Applied as the processor applies a preset file: whatever the file said, what
    // plays is a number in 0..1.
    for (const auto& [index, value] : PatchDocument::readPreset (document.get()).values)
        bank.set (index, value);

    for (const float value : bank.getLiveValues())
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();

    // The same bytes as a stored preset path and as a host's text for a value; every
    // source of either (state chunk, preset menu, command line, host) only yields
    // well-formed text.
    if (! PatchDocument::isWellFormedUtf8 (reinterpret_cast<const char*> (data), std::min (size, (std::size_t) 4096)))
        return 0;

    const auto path = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min (size, (std::size_t) 4096));

    // Whatever a host types, it gets a value in 0..1 back; a number the renderer takes
    // whole is finite.
    for (int i = 0; i < ParameterTable::count; ++i)
        if (const float value = ParameterTable::valueForText (i, path); ! (value >= 0.0f && value <= 1.0f))
            std::abort();

    if (double number = 0.0; NumberText::readWhole (path, number) && ! std::isfinite (number))
        std::abort();

    NumberText::toInt (path);
    PresetLibrary::nameOf (path);
    PresetLibrary::normalise (path);

    const auto file = PresetLibrary::resolve (path);

    // Whatever the path, a file the library would write lies inside the preset folder.
    if (PresetLibrary::mayWrite (file) && ! file.getFullPathName().startsWith (PresetLibrary::getPresetFolder().getFullPathName() + juce::File::getSeparatorString()))
        std::abort();

    return 0;
}
