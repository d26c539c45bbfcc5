#pragma once

/** Root of the gain smoother, separate from the DspBase family. */
class CommonBase
{
public:
    CommonBase() = default;
    virtual ~CommonBase() = default;

    virtual void setSampleRate (float newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}
    virtual void processStereo (double& left, double& right) = 0;
    virtual void processMono (double& sample) = 0;

protected:
    float sampleRate = 44100.0f;
};
