#pragma once

#include "FxModuleBase.h"

#include <memory>

/** The block and parameter interface of an effect: float blocks processed in
    place, and normalised (0..1) parameters addressed by index. */
class FxBase : public FxModuleBase
{
public:
    virtual void processStereo (float* left, float* right, int numSamples) = 0;
    virtual void processMono (float* samples, int numSamples) = 0;

    /** Stores a value and converts it to internal values; never starts a ramp or fade. */
    virtual void setParameter (int index, float value) = 0;

    /** Applies the side effects of a change: ramps, fades, filter recomputation. */
    virtual void parameterChanged (int index) = 0;

    virtual float getDefaultParameter (int index) = 0;

    virtual float getParameter (int index)
    {
        if (parameters == nullptr || index < 0 || index >= numParameters)
            return 0.0f;

        return parameters[(size_t) index];
    }

    virtual float* getParameters() { return parameters.get(); }
    virtual const char* getParameterName (int index) = 0;
    virtual int getNumParameters() { return numParameters; }

    /** The largest block the effect is ready for; effects reallocate their work buffers. */
    virtual void setBufferSize (int numSamples) { bufferSize = numSamples; }

    /** Gets ready to play at the current rate with the current parameters. */
    virtual void prepare() = 0;

protected:
    std::unique_ptr<float[]> parameters;
    int numParameters = 0;
    int bufferSize = 0;
};
