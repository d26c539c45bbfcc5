#pragma once

#include "LengthRounding.h"
#include "ModuleBase.h"

#include <array>
#include <cstddef>
#include <cmath>

/** The spring's recirculating delay: a two-channel line of 16384 samples whose read
    point wanders with smoothed noise and an LFO (linear interpolation), and whose
    two echo taps are written back into the line in place. Those taps lie just
    beyond the nominal delay, so each round trip leaves the quick pre-echoes of a
    real spring behind it. */
class ChirpDelayLine final : public ModuleBase
{
public:
    static constexpr int bufferSize = 16384;
    static constexpr int bufferMask = bufferSize - 1;
    static constexpr int noiseTableSize = 65536;

    ChirpDelayLine()
    {
        clear();
        initialise();
    }

    void initialise() override
    {
        rippleCount = 0.5f;
        noiseDepth = 4.0f;
        rippleGain = 0.1;
        echoGain = 0.1;
        lfoDepth = 0.0f;
        noiseSmoothing = 0.93;
    }

    /** Silence, back to the start of the write position and of the noise walk. */
    void clear() override
    {
        bufferLeft.fill (0.0);
        bufferRight.fill (0.0);
        writeIndex = 0;
        smoothedNoise = 0.0;
        noiseIndex = noiseStart;
    }

    /** The nominal delay L and the stretch K of the dispersion it follows. */
    void setLength (int totalDelaySamples, float stretch) noexcept
    {
        totalDelay = totalDelaySamples;
        echoDelay = nextPrime (nearestHalfUp ((float) totalDelaySamples / 5.0f));
        rippleDelay = nextPrime (nearestHalfUp (stretch * 2.0f * rippleCount));
        mainDelay = nextPrime (totalDelaySamples - rippleDelay - echoDelay);
    }

    /** The owner's 65536-value noise table (it must outlive the line) and the index
        the noise walk restarts from. */
    void setNoiseTable (const float* table, int start) noexcept
    {
        noiseTable = table;
        noiseStart = start;
    }

    void setLfoDepth (float samples) noexcept { lfoDepth = samples; }
    void setEchoGain (float gain) noexcept { echoGain = (double) gain; }
    void setRippleGain (float gain) noexcept { rippleGain = (double) gain; }
    void setRippleCount (float count) noexcept { rippleCount = count; }
    void setNoiseDepth (float samples) noexcept { noiseDepth = samples; }

    int getLength() const noexcept { return totalDelay; }
    int getEchoDelay() const noexcept { return echoDelay; }
    int getRippleDelay() const noexcept { return rippleDelay; }
    int getMainDelay() const noexcept { return mainDelay; }
    int getNoiseIndex() const noexcept { return noiseIndex; }

    void processStereo (double& left, double& right) override { processStereoModulated (left, right, 0.0f); }
    void processMono (double& sample) override { processMonoModulated (sample, 0.0f); }

    /** One sample with an extra delay of modulation x lfoDepth samples. */
    void processStereoModulated (double& left, double& right, float modulation) noexcept
    {
        const int w = writeIndex & bufferMask;
        bufferLeft[(size_t) w] = left;
        bufferRight[(size_t) w] = right;
        writeEchoes (bufferLeft, w);
        writeEchoes (bufferRight, w);

        float fraction;
        const int r = readPosition (w, modulation, fraction);
        const int r1 = (r - 1) & bufferMask;
        left = bufferLeft[(size_t) r] + (bufferLeft[(size_t) r1] - bufferLeft[(size_t) r]) * (double) fraction;
        right = bufferRight[(size_t) r] + (bufferRight[(size_t) r1] - bufferRight[(size_t) r]) * (double) fraction;

        writeIndex = (writeIndex + 1) & bufferMask;
    }

    void processMonoModulated (double& sample, float modulation) noexcept
    {
        const int w = writeIndex & bufferMask;
        bufferLeft[(size_t) w] = sample;
        writeEchoes (bufferLeft, w);

        float fraction;
        const int r = readPosition (w, modulation, fraction);
        const int r1 = (r - 1) & bufferMask;
        sample = bufferLeft[(size_t) r] + (bufferLeft[(size_t) r1] - bufferLeft[(size_t) r]) * (double) fraction;

        writeIndex = (writeIndex + 1) & bufferMask;
    }

private:
    using Buffer = std::array<double, bufferSize>;

    void writeEchoes (Buffer& buffer, int w) const noexcept
    {
        const int p1 = (w - mainDelay) & bufferMask;
        const int p2 = (p1 - echoDelay) & bufferMask;
        const int p3 = (p2 - rippleDelay) & bufferMask;
        buffer[(size_t) p2] = buffer[(size_t) p1] * echoGain + buffer[(size_t) p2];
        buffer[(size_t) p3] = buffer[(size_t) p2] * rippleGain + buffer[(size_t) p3];
    }

    /** Advances the noise walk and returns the read position of this sample. */
    int readPosition (int w, float modulation, float& fraction) noexcept
    {
        noiseIndex = noiseIndex >= noiseTableSize - 1 ? 0 : noiseIndex + 1;
        const double n = (double) noiseTable[noiseIndex];
        smoothedNoise = (smoothedNoise - n) * noiseSmoothing + n;

        const float delay = (float) smoothedNoise * noiseDepth + (float) totalDelay + modulation * lfoDepth;
        const float whole = std::floor (delay);
        fraction = delay - whole;
        return (w - (int) whole) & bufferMask;
    }

    int totalDelay = 0, echoDelay = 0, rippleDelay = 0, mainDelay = 0;
    float rippleCount = 0.5f;
    double rippleGain = 0.1, echoGain = 0.1;
    float noiseDepth = 4.0f;
    Buffer bufferLeft {}, bufferRight {};
    int writeIndex = 0;
    double smoothedNoise = 0.0;
    double noiseSmoothing = 0.93;
    const float* noiseTable = silentNoise();
    int noiseStart = 0;
    int noiseIndex = 0;
    float lfoDepth = 0.0f;

    /** A line without its owner's table reads silence rather than nothing. */
    static const float* silentNoise()
    {
        static const std::array<float, noiseTableSize> zeros {};
        return zeros.data();
    }
};
