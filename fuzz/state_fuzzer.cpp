// Host state chunks: setStateInformation and setCurrentProgramStateInformation with
// any bytes, and with the bytes as the document text of a well-formed chunk.

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto* processor = &fuzzedProcessor();
    processor->setStateInformation (data, (int) size);
    checkProcessorIsSane (*processor);

    processor->setCurrentProgramStateInformation (data, (int) size);
    checkProcessorIsSane (*processor);

    // The same bytes as the text of a chunk, so that they reach the document reader.
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }

    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    checkProcessorIsSane (*processor);

    // Whatever was restored can be saved and read again.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    checkProcessorIsSane (*processor);
    return 0;
}
