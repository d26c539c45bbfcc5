#pragma once

// One instance of the plug-in, loaded from a built binary as a host of one format
// loads it and driven only through the calls that format offers: the common face of
// the small hosts that the wrapper audio-thread test (WrapperAudioThreadTest.cpp)
// plays its control scenarios through.

#include "../AudioThreadCounter.h"
#include "ControlTable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/** What one audio call did that an audio thread must never do. */
struct CallCounts
{
    std::size_t allocations = 0, frees = 0, locks = 0;

    CallCounts& operator+= (const CallCounts& other) noexcept
    {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        return *this;
    }
};

/** Counts what the call does on this thread. */
template <typename Call>
CallCounts countCall (Call&& call)
{
    AudioThreadCounter counter;
    call();
    return { counter.allocations(), counter.frees(), counter.locks() };
}

class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    /** Why the plug-in could not be loaded or driven; empty while all is well. */
    const std::string& getError() const noexcept { return error; }

    /** Message thread, once, before the first audio call: stereo in and out, at the
        rate and the largest block the plug-in was loaded for. */
    virtual void activate() = 0;

    /** Message thread, between audio calls: a parameter or program change, sent as a
        host of this format sends it. A format that delivers parameter changes with the
        audio call (VST3, LV2) holds them for the next one. */
    virtual void apply (const ControlScenarios::Control&) = 0;

    /** Parameter and program changes that the next audio call will bring the plug-in:
        those held since the last one by a format that sends them with audio. */
    virtual int changesForNextCall() const noexcept = 0;

    /** The host's audio thread: one audio call, two channels in and out. What the
        plug-in did from the wrapper's entry to its return is counted, on this thread;
        the host's own bookkeeping around the call is not. */
    virtual CallCounts process (const float* const* inputs, float* const* outputs, int numSamples) = 0;

    /** Message thread: the whole state as this format saves and loads it, and what
        the plug-in did inside the format's state calls, counted as an audio call is.
        Building and reading the state document allocates and a load takes the state
        lock: counted here, they show that the counter sees inside the plug-in. */
    virtual std::vector<char> saveState (CallCounts& counted) = 0;
    virtual void loadState (const std::vector<char>&, CallCounts& counted) = 0;

protected:
    std::string error;
};

// The hosts, each loading the binary of its format that PluginsUnderTest.h names, for
// a sample rate and a largest block.
std::unique_ptr<HostedPlugin> loadVst3Plugin (double sampleRate, int maxBlockSize);
std::unique_ptr<HostedPlugin> loadVst2Plugin (double sampleRate, int maxBlockSize);
std::unique_ptr<HostedPlugin> loadLv2Plugin (double sampleRate, int maxBlockSize);
std::unique_ptr<HostedPlugin> loadClapPlugin (double sampleRate, int maxBlockSize);
