// The audio path under whatever a host might do: any sample rate, layout and block
// size, automation of every parameter with any float, program and channel changes,
// and input holding NaN, infinities and huge values. Nothing may be read or written
// outside a buffer (the sanitizers watch), and as long as the input stays moderate
// the output stays finite (at rates from 8 kHz: far below, filters tuned for audio
// are asked for corners above half the rate, and may ring up).

#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

namespace
{
/** Reads the input front to back; past its end it reads zeros. */
struct Script
{
    const std::uint8_t* data;
    std::size_t size, position = 0;

    bool done() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    float anyFloat() noexcept
    {
        std::uint8_t bytes[4] = { byte(), byte(), byte(), byte() };
        float value;
        std::memcpy (&value, bytes, sizeof (value));
        return value;
    }

    /** Mostly audio, now and then one of the values a faulty source hands over. */
    float sample (bool& moderate) noexcept
    {
        switch (byte() % 16)
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return -std::numeric_limits<float>::infinity();
            case 3: moderate = false; return std::numeric_limits<float>::max();
            case 4: moderate = false; return 1.0e30f;
            default: return ((float) byte() - 128.0f) / 128.0f;
        }
    }
};

constexpr double rates[] = { 1.0, 2.0, 7.0, 100.0, 8000.0, 22050.0, 32000.0, 34050.0, 44100.0, 46000.0,
                             48000.0, 68000.0, 88200.0, 96000.0, 136200.0, 176400.0, 184200.0, 192000.0,
                             352800.0, 384000.0 };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzedProcessor();
    Script script { data, size };

    const int channelsIn = 1 + script.byte() % 2;
    const int channelsOut = juce::jmax (channelsIn, 1 + script.byte() % 2);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channelsIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channelsOut));
    processor.setBusesLayout (layout);

    const double rate = rates[script.byte() % std::size (rates)];
    const int announcedBlock = 1 + script.byte() * 4;
    processor.prepareToPlay (rate, announcedBlock);

    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    bool moderate = rate >= 8000.0;
    int samplesLeft = 40000;

    while (! script.done() && samplesLeft > 0)
    {
        switch (script.byte() % 8)
        {
            case 0:
            case 1:
                processor.getParameters()[script.byte() % ParameterTable::count]->setValue (script.anyFloat());
                break;

            case 2:
                processor.setCurrentProgram (script.byte() % 14 - 1);
                break;

            case 3:
                processor.selectChannel (script.byte() % 3);
                break;

            default:
            {
                // Blocks up to twice what the host announced, as some hosts send.
                const int n = juce::jmin (1 + (int) script.byte() * 8, 2 * announcedBlock, buffer.getNumSamples(), samplesLeft);
                const bool silentInput = script.byte() % 4 == 0;
                buffer.clear();

                for (int c = 0; c < channelsIn && ! silentInput; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, script.sample (moderate));

                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), juce::jmax (channelsIn, channelsOut), n);
                processor.processBlock (view, midi);
                samplesLeft -= n;

                if (moderate)
                    for (int c = 0; c < channelsOut; ++c)
                        for (int i = 0; i < n; ++i)
                            if (! std::isfinite (view.getSample (c, i)))
                                std::abort();

                break;
            }
        }

        checkProcessorIsSane (processor);
    }

    processor.releaseResources();
    return 0;
}
