// Preset files and preset paths: the document reader, the modified check and the
// path functions with any input.

#include "PatchDocument.h"
#include "PresetLibrary.h"
#include "ProgramBank.h"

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

    // The same bytes as a stored preset path; every source of one (state chunk,
    // preset menu, command line) only yields well-formed text.
    if (! PatchDocument::isWellFormedUtf8 (reinterpret_cast<const char*> (data), std::min (size, (std::size_t) 4096)))
        return 0;

    const auto path = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min (size, (std::size_t) 4096));
    PresetLibrary::nameOf (path);
    PresetLibrary::normalise (path);

    const auto file = PresetLibrary::resolve (path);

    // Whatever the path, a file the library would write lies inside the preset folder.
    if (PresetLibrary::mayWrite (file) && ! file.getFullPathName().startsWith (PresetLibrary::getPresetFolder().getFullPathName() + juce::File::getSeparatorString()))
        std::abort();

    return 0;
}
