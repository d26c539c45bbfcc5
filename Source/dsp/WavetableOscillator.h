#pragma once

#include "OscBaseClass.h"

#include <array>
#include <cmath>

/** A unipolar (0 to 1) table oscillator over one 1024-entry period.

    The read blends from the entry after the phase, table[j] + (table[j] - table[i]) f,
    so it runs one entry ahead of a plain linear interpolation and leans slightly
    beyond table[j]; the models' delay modulation was tuned with this read. */
template <typename Waveform>
class WavetableOscillator : public OscBaseClass
{
public:
    static constexpr int tableSize = 1024;

    WavetableOscillator()
    {
        WavetableOscillator::clear();
        WavetableOscillator::initialise();
    }

    void clear() override
    {
        OscBaseClass::clear();
        tablePhase = 0.0f;
    }

    void initialise() override
    {
        OscBaseClass::initialise();
        tablePhase = 0.0f;
    }

    void update() override { increment = frequency * (float) tableSize / sampleRate; }

    /** The gliding step: the increment follows frequency changes over the glide length. */
    float processSample() override { return read (glideStepIncrement()); }

    /** The table step with the current increment and no glide. */
    float nextValue() noexcept { return read (increment); }

    float getTablePhase() const noexcept { return tablePhase; }

    /** One period of the waveform, shared by every oscillator of this shape. */
    static const std::array<float, tableSize>& table()
    {
        static const auto values = []
        {
            std::array<float, tableSize> t {};

            for (int i = 0; i < tableSize; ++i)
                t[(size_t) i] = Waveform::value ((float) i * 0.0009765625f * 6.2831855f) * 0.5f + 0.5f;

            return t;
        }();

        return values;
    }

private:
    float read (float advance) noexcept
    {
        const float* t = tableData;
        const float a = tablePhase;
        const int i = (int) std::floor (a);
        const float f = a - (float) i;

        tablePhase = a + advance;

        if (tablePhase >= (float) tableSize)
            tablePhase -= (float) tableSize;

        const int j = i + 1 > tableSize - 1 ? 0 : i + 1;
        return t[j] + (t[j] - t[i]) * f;
    }

    const float* tableData = table().data();
    float tablePhase = 0.0f;
};
