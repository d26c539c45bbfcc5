// Preset files and preset paths: the document reader, the modified check and the
// path functions with any input.

#include "FuzzSupport.h"
#include "PatchDocument.h"
#include "PresetLibrary.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto* processor = &fuzzedProcessor();
    const juce::MemoryBlock text (data, size);

    processor->differsFromPatchXml (PatchDocument::parse (text));
    processor->loadPatchXml (PatchDocument::parse (text), true);
    checkProcessorIsSane (*processor);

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
