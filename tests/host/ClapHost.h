#pragma once

// A small CLAP host of our own over the CLAP SDK's headers: it loads a .clap as hosts
// do (the library, clap_entry, the plug-in factory) and offers the plug-in the host
// extensions a real host offers (thread check, parameters, state, GUI, timers and file
// descriptors, log, latency, tail, audio ports). The CLAP host test, the wrapper
// audio-thread test and the VST3 comparison all drive the plug-in through it. Nothing
// here knows the plug-in's code.

#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace claptest
{
/** The loaded .clap: its entry initialised for the plug-in's path, and the factory.
    Kept loaded for the life of the object, as a host keeps a scanned plug-in. */
class Library
{
public:
    explicit Library (const std::string& path);
    ~Library();

    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

    /** Why the library could not be used; empty while all is well. */
    std::string error;

private:
    void* handle = nullptr;
    bool initialised = false;
};

/** Parameter events for one call, kept sorted by time as CLAP requires. */
class InputEvents
{
public:
    void clear() { events.clear(); }
    void add (uint32_t time, clap_id id, double value);
    bool empty() const noexcept { return events.empty(); }

    /** The list the plug-in reads; valid until the next change to this object. */
    const clap_input_events* list();

private:
    static uint32_t size (const clap_input_events*);
    static const clap_event_header* get (const clap_input_events*, uint32_t);

    std::vector<clap_event_param_value> events;
    clap_input_events in {};
};

/** What the plug-in sends back: kept in room reserved beforehand, so that taking an
    event on the audio thread allocates nothing. */
class OutputEvents
{
public:
    OutputEvents();

    struct Event
    {
        uint16_t type;
        clap_id id;
        double value;
    };

    std::vector<Event> events;
    const clap_output_events* list() noexcept { return &out; }

private:
    static bool tryPush (const clap_output_events*, const clap_event_header*);
    clap_output_events out {};
};

/** One instance of the plug-in with the host around it. The creating thread is the
    host's main thread; a thread inside process() or a flush while active is its audio
    thread. */
class Instance
{
public:
    Instance (const Library&, const char* pluginId);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    const clap_plugin* plugin = nullptr;
    std::string error;

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();

    /** One audio call with the channels given (the first port on each side), on this
        thread as the host's audio thread; starts processing on the first. */
    clap_process_status process (const float* const* inputs, uint32_t numInputs, float* const* outputs, uint32_t numOutputs,
                                 uint32_t frames, const clap_input_events* events, OutputEvents* toHost = nullptr);

    /** params.flush, as a host calls it while the plug-in does not process. */
    void flush (const clap_input_events* events, OutputEvents* toHost = nullptr);

    std::vector<char> saveState();

    /** Feeds the bytes back `chunk` bytes per read at most, as hosts' streams may. */
    bool loadState (const std::vector<char>& state, size_t chunk = 1 << 20);

    /** The host's main loop for a while: the plug-in's timers, its file descriptors and
        the callbacks it asked for. */
    void runMainLoop (int milliseconds);

    // What the plug-in asked of the host.
    int flushRequests = 0, rescans = 0, stateMarkedDirty = 0, callbackRequests = 0, restartRequests = 0;

    /** Calls the plug-in made of the host on a thread CLAP does not allow for them: a
        main-thread call (rescan, state dirty, timers, file descriptors, a resize) from
        elsewhere, or a flush request from the audio thread. */
    int callsOffTheirThread = 0;
    uint32_t lastRescanFlags = 0;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<Timer> timers;
    std::vector<int> fds;
    std::vector<std::string> logged;

private:
    static const void* getExtension (const clap_host*, const char*);
    static Instance& of (const clap_host*);

    /** `of (h)`, counting the call when it is not on the main thread. */
    static Instance& onMainThread (const clap_host*);
    const void* hostExtension (const char* id) const;

    clap_host host {};
    std::thread::id mainThread;

    // What the plug-in sends when the caller does not ask for it: room made once.
    OutputEvents discarded;
    bool active = false, processing = false, wantsCallback = false;
    clap_id nextTimerId = 1;
};
} // namespace claptest
