#pragma once

/** Root of every signal-processing object: a sample rate, a label and the
    life-cycle operations that owners call in this order: setSampleRate, settings,
    update, then processing. reset() = clear() + initialise().

    Constructors of concrete blocks run their own clear() and initialise(). */
class DspBase
{
public:
    DspBase() = default;
    virtual ~DspBase() = default;

    DspBase (const DspBase&) = delete;
    DspBase& operator= (const DspBase&) = delete;

    virtual void setSampleRate (float newSampleRate) { sampleRate = newSampleRate; }
    virtual float getSampleRate() const { return sampleRate; }
    virtual const char* getName() const { return name != nullptr ? name : ""; }

    virtual void reset()
    {
        clear();
        initialise();
    }

    /** Zeroes the signal state: histories, delay memories, phases. */
    virtual void clear() {}

    /** Puts settings and coefficients to their neutral start values. */
    virtual void initialise() {}

    /** Recomputes coefficients and derived values from the current settings. */
    virtual void update() {}

protected:
    float sampleRate = 44100.0f;
    const char* name = nullptr;
};
