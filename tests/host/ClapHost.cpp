/*
 * Loads a CLAP library and runs one plug-in instance inside a minimal host, recording what the
 * plug-in asks of it. A Library takes the entry through loading, version check, init and factory
 * lookup, and an Instance then creates the plug-in from that factory, so the Library must outlive
 * its Instances. Calls from the plug-in arrive as plain C functions that find their Instance
 * through host_data and leave counts, timers, descriptors and log lines there. runMainLoop later
 * acts on the recorded callbacks, timers and descriptors. One thread usually plays both host
 * roles, so a thread-local flag, not the thread's id alone, tells audio calls from main-thread
 * calls.
 */
#include "ClapHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <poll.h>
#endif

namespace claptest
{
namespace
{
// The host's main thread is the one that made the instance; this thread is its audio
// thread while it is inside an audio call.
thread_local bool inAudioCall = false;

// Marks the current thread as the audio thread for one scope. The destructor writes false rather
// than the former value, so guards must not be nested: an inner one would end the outer one's
// mark.
struct AudioCall
{
    AudioCall() { inAudioCall = true; }
    ~AudioCall() { inAudioCall = false; }
};

// Must run straight after the failed call, before another system call replaces the pending error.
// dlerror() returns null when nothing is pending, and a std::string must not be built from null.
std::string loadError()
{
#if defined(_WIN32)
    return "error " + std::to_string ((unsigned long) GetLastError());
#else
    const char* message = dlerror();
    return message != nullptr ? message : "unknown";
#endif
}
} // namespace

//==============================================================================
Library::Library (const std::string& path)
{
#if defined(_WIN32)
    handle = reinterpret_cast<void*> (LoadLibraryA (path.c_str()));
#else
    // RTLD_NOW resolves the symbols at once, so an unresolved one fails here with a message
    // instead of during a later call. RTLD_LOCAL keeps the plug-in's symbols out of the lookup of
    // libraries loaded afterwards.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif

    if (handle == nullptr)
    {
        error = "cannot load " + path + ": " + loadError();
        return;
    }

#if defined(_WIN32)
    entry = reinterpret_cast<const clap_plugin_entry*> (GetProcAddress (static_cast<HMODULE> (handle), "clap_entry"));
#else
    // clap_entry is exported as a struct, not a function, so the symbol's address already is the
    // pointer to the entry.
    entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
#endif

    // From here on the handle is open, so each early return leaves it to the destructor to close;
    // initialised is still false, which keeps deinit from being called.
    if (entry == nullptr)
    {
        error = path + " exports no clap_entry";
        return;
    }

    // Checked before init, because the remaining members of the entry can be relied on only when
    // the versions agree.
    if (! clap_version_is_compatible (entry->clap_version))
    {
        error = "the entry's CLAP version is not compatible with this host's";
        return;
    }

    initialised = entry->init (path.c_str());

    if (! initialised)
    {
        error = "clap_entry.init failed";
        return;
    }

    // The entry may be asked for a factory only after a successful init. When it has none,
    // initialised stays true and the destructor still calls deinit.
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
        error = "the entry has no plug-in factory";
}

// deinit is code inside the library, so it has to run before the library is unloaded. It is paired
// with a successful init only.
Library::~Library()
{
    if (initialised)
        entry->deinit();

#if defined(_WIN32)
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
#else
    if (handle != nullptr)
        dlclose (handle);
#endif
}

//==============================================================================
void InputEvents::add (uint32_t time, clap_id id, double value)
{
    // The value goes to the parameter as a whole: -1 for note, port, channel and key is CLAP's
    // wildcard, so the event addresses no single voice. The time is a sample offset within the
    // block.
    clap_event_param_value event {};
    event.header = { (uint32_t) sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    // After every event at the same time, so that their order is kept.
    const auto at = std::upper_bound (events.begin(), events.end(), time,
                                      [] (uint32_t t, const clap_event_param_value& e) { return t < e.header.time; });
    // With times 3, 10, 10 in the list, another 10 goes to index 3 and another 3 to index 1. The
    // insertion may move the storage, so header pointers handed out earlier no longer hold.
    events.insert (at, event);
}

// The callbacks are filled in at each call, so a copied InputEvents hands out a list that points
// to itself and not to the object it was copied from.
const clap_input_events* InputEvents::list()
{
    in.ctx = this;
    in.size = size;
    in.get = get;
    return &in;
}

uint32_t InputEvents::size (const clap_input_events* list)
{
    return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size();
}

// The header is the first member of the parameter event, so its address serves as the address of
// the whole event; the reader casts back after looking at the type. An index past the end gives
// null.
const clap_event_header* InputEvents::get (const clap_input_events* list, uint32_t index)
{
    const auto& events = static_cast<const InputEvents*> (list->ctx)->events;
    return index < events.size() ? &events[index].header : nullptr;
}

//==============================================================================
OutputEvents::OutputEvents()
{
    // The room is made here once. The object must stay at this address while its list is in use,
    // since ctx keeps the pointer.
    events.reserve (4096);
    out.ctx = this;
    out.try_push = tryPush;
}

// Takes parameter values and gesture marks and answers false to everything else, which tells the
// plug-in that the event was not accepted. The event is copied into the flat Event form, so the
// plug-in may reuse its memory on return.
bool OutputEvents::tryPush (const clap_output_events* list, const clap_event_header* header)
{
    auto& self = *static_cast<OutputEvents*> (list->ctx);

    // Refusing at full capacity is what keeps push_back from ever reallocating on the audio
    // thread. clear() leaves the capacity alone, so a cleared list takes as many events as a new
    // one.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || self.events.size() == self.events.capacity())
        return false;

    if (header->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& value = *reinterpret_cast<const clap_event_param_value*> (header);
        self.events.push_back ({ header->type, value.param_id, value.value });
        return true;
    }

    if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture*> (header);
        // A gesture only marks the begin or end of a user's drag and carries no value, hence the
        // 0.0.
        self.events.push_back ({ header->type, gesture.param_id, 0.0 });
        return true;
    }

    return false;
}

//==============================================================================
Instance& Instance::of (const clap_host* h) { return *static_cast<Instance*> (h->host_data); }

// The id alone is not enough: tests call process() on the creating thread, so a main-thread
// request made from inside it has the right id but the wrong role. The call is counted and still
// carried out.
Instance& Instance::onMainThread (const clap_host* h)
{
    auto& self = of (h);

    if (std::this_thread::get_id() != self.mainThread || inAudioCall)
        ++self.callsOffTheirThread;

    return self;
}

// The host struct is filled in completely before create_plugin, because the plug-in gets its
// address and may call back through it from then on. Failures leave plugin null and the reason in
// error; nothing is thrown.
Instance::Instance (const Library& library, const char* pluginId)
{
    mainThread = std::this_thread::get_id();

    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Dalvune test host";
    host.vendor = "Ostrel";
    host.url = "https://ostrel.audio";
    host.version = "1.0.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host* h) { ++of (h).restartRequests; };
    host.request_process = [] (const clap_host*) {};
    // Only notes the wish; on_main_thread is called by the next pass of runMainLoop.
    host.request_callback = [] (const clap_host* h) {
        ++of (h).callbackRequests;
        of (h).wantsCallback = true;
    };

    if (! library.error.empty())
    {
        error = library.error;
        return;
    }

    plugin = library.factory->create_plugin (library.factory, &host, pluginId);

    if (plugin == nullptr)
    {
        error = std::string ("the factory made no plug-in for ") + pluginId;
        return;
    }

    // A plug-in whose init failed must still be destroyed. The pointer is then cleared so that the
    // destructor does not destroy it again and extension() answers null.
    if (! plugin->init (plugin))
    {
        error = "clap_plugin.init failed";
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;

    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    active = plugin != nullptr && plugin->activate (plugin, sampleRate, minFrames, maxFrames);
    return active;
}

// Undoes process() and activate() in reverse order, and does nothing for a step that was never
// taken, so it can be called repeatedly.
void Instance::deactivate()
{
    if (processing)
    {
        // stop_processing belongs to the audio thread. The guard ends with this block, so the
        // deactivate call below is again made as the main thread.
        AudioCall audio;
        plugin->stop_processing (plugin);
        processing = false;
    }

    if (active)
        plugin->deactivate (plugin);

    active = false;
}

// Needs a plug-in that has been activated, and no more frames than the maxFrames given to
// activate(). The caller owns all the channel buffers.
clap_process_status Instance::process (const float* const* inputs, uint32_t numInputs, float* const* outputs, uint32_t numOutputs,
                                       uint32_t frames, const clap_input_events* events, OutputEvents* toHost)
{
    AudioCall audio;

    if (! processing)
        processing = plugin->start_processing (plugin);

    // CLAP wants an event list even when there are no events, so a null from the caller becomes
    // this permanently empty one.
    static const clap_input_events noEvents { nullptr, [] (const clap_input_events*) { return 0u; },
                                              [] (const clap_input_events*, uint32_t) { return (const clap_event_header*) nullptr; } };

    clap_audio_buffer in {}, out {};
    // The CLAP struct has one non-const pointer type for both directions; the cast only satisfies
    // that type.
    in.data32 = const_cast<float**> (inputs);
    in.channel_count = numInputs;
    out.data32 = const_cast<float**> (outputs);
    out.channel_count = numOutputs;

    clap_process p {};
    // -1 says that no steady sample clock is available, and a null transport that the host has no
    // timeline.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = nullptr;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = numInputs > 0 ? 1 : 0;
    p.audio_outputs_count = 1;
    p.in_events = events != nullptr ? events : &noEvents;
    // Emptied for each call, or the events nobody asked for would fill the reserved room after
    // many blocks. A list given by the caller is not emptied, so it gathers events across calls.
    discarded.events.clear();
    p.out_events = (toHost != nullptr ? toHost : &discarded)->list();
    return plugin->process (plugin, &p);
}

// Does nothing when the plug-in has no parameter extension. The empty list is a local, so it lives
// just as long as the call that reads it.
void Instance::flush (const clap_input_events* events, OutputEvents* toHost)
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    InputEvents none;
    discarded.events.clear();

    if (params != nullptr)
        params->flush (plugin, events != nullptr ? events : none.list(), (toHost != nullptr ? toHost : &discarded)->list());
}

// An empty result stands both for a missing state extension and for a save that failed.
std::vector<char> Instance::saveState()
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    std::vector<char> bytes;

    if (state == nullptr)
        return bytes;

    // Takes the whole buffer at once and reports its full size, so the plug-in never meets a short
    // write here.
    clap_ostream stream { &bytes, [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
                             auto& into = *static_cast<std::vector<char>*> (s->ctx);
                             const auto* from = static_cast<const char*> (buffer);
                             into.insert (into.end(), from, from + size);
                             return (int64_t) size;
                         } };

    // A failed save may already have written something, and half a state must not pass for a whole
    // one.
    if (! state->save (plugin, &stream))
        bytes.clear();

    return bytes;
}

bool Instance::loadState (const std::vector<char>& bytes, size_t chunk)
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);

    if (state == nullptr)
        return false;

    struct Reader
    {
        const std::vector<char>& bytes;
        // A chunk of 0 is raised to 1, since a read that returns 0 bytes means the end of the
        // stream.
        size_t chunk, position = 0;
    } reader { bytes, std::max<size_t> (chunk, 1) };

    clap_istream stream { &reader, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
                             auto& r = *static_cast<Reader*> (s->ctx);
                             // Ten bytes with a chunk of 4 are read as 4, 4, 2 and then 0. The
                             // position never passes the size, so the subtraction can't wrap.
                             const auto n = std::min<uint64_t> ({ size, (uint64_t) r.chunk, (uint64_t) (r.bytes.size() - r.position) });
                             std::memcpy (buffer, r.bytes.data() + r.position, (size_t) n);
                             r.position += (size_t) n;
                             return (int64_t) n;
                         } };

    return state->load (plugin, &stream);
}

// Makes a pass about every 10 ms and at least one, even for 0 milliseconds. Needs a plug-in, and
// must run on the thread that created the instance.
void Instance::runMainLoop (int milliseconds)
{
    const auto* timerSupport = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdSupport = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    do
    {
        if (wantsCallback)
        {
            // Cleared before the call, so that a callback requested from within on_main_thread is
            // kept for the next pass.
            wantsCallback = false;
            plugin->on_main_thread (plugin);
        }

        // Each pass calls every registered timer, whatever period it asked for. The loop walks a
        // copy because on_timer may register or unregister timers, which would invalidate
        // iterators into the list.
        if (timerSupport != nullptr)
            for (const auto& timer : std::vector<Timer> (timers))
                timerSupport->on_timer (plugin, timer.id);

#if ! defined(_WIN32)
        if (fdSupport != nullptr)
        {
            // Copied for the same reason as the timers. The poll's timeout of 0 only asks whether
            // data is waiting, so an idle descriptor doesn't hold up the loop.
            for (int fd : std::vector<int> (fds))
            {
                pollfd polled { fd, POLLIN, 0 };

                if (poll (&polled, 1, 0) > 0)
                    fdSupport->on_fd (plugin, fd, CLAP_POSIX_FD_READ);
            }
        }
#else
        (void) fdSupport;
        MSG message;

        // A null window takes the messages of every window this thread owns, including those the
        // plug-in created on it.
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
#endif

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    } while (std::chrono::steady_clock::now() < end);
}

//==============================================================================
const void* Instance::getExtension (const clap_host* h, const char* id) { return of (h).hostExtension (id); }

// Returns a table for a known id and null for any other. The tables are static and shared by all
// instances, so their functions capture nothing and find their Instance through the host pointer.
// The functions stand in the order of the CLAP struct's members.
const void* Instance::hostExtension (const char* id) const
{
    // On the creating thread exactly one of the two answers is true at a time; another thread
    // outside an audio call gets false from both.
    static const clap_host_thread_check threads {
        [] (const clap_host* h) { return std::this_thread::get_id() == of (h).mainThread && ! inAudioCall; },
        [] (const clap_host*) { return inAudioCall; },
    };

    static const clap_host_params params {
        [] (const clap_host* h, clap_param_rescan_flags flags) {
            ++onMainThread (h).rescans;
            of (h).lastRescanFlags = flags;
        },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* h) {
            auto& self = of (h);
            // CLAP allows a flush request from any thread but the audio thread, so onMainThread
            // would count too much here.
            self.callsOffTheirThread += inAudioCall ? 1 : 0;
            ++self.flushRequests;
        },
    };

    static const clap_host_state state { [] (const clap_host* h) { ++onMainThread (h).stateMarkedDirty; } };

    // A resize request is granted and recorded, but no window changes its size.
    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* h, uint32_t width, uint32_t height) {
            onMainThread (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host*) { return true; },
        [] (const clap_host*) { return true; },
        [] (const clap_host*, bool) {},
    };

    // Ids count up from 1 and are not used again within an instance. Unregistering an id that
    // isn't in the list changes nothing and returns false.
    static const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t periodMs, clap_id* timerId) {
            auto& self = onMainThread (h);
            *timerId = self.nextTimerId++;
            self.timers.push_back ({ *timerId, periodMs });
            return true;
        },
        [] (const clap_host* h, clap_id timerId) {
            auto& registered = onMainThread (h).timers;
            const auto before = registered.size();
            registered.erase (std::remove_if (registered.begin(), registered.end(), [timerId] (const Timer& t) { return t.id == timerId; }), registered.end());
            return registered.size() != before;
        },
    };

    // The flags are not kept, since runMainLoop watches for readable data only; changing them is
    // therefore simply accepted.
    static const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t) {
            onMainThread (h).fds.push_back (fd);
            return true;
        },
        [] (const clap_host*, int, clap_posix_fd_flags_t) { return true; },
        [] (const clap_host* h, int fd) {
            auto& registered = onMainThread (h).fds;
            const auto before = registered.size();
            registered.erase (std::remove (registered.begin(), registered.end(), fd), registered.end());
            return registered.size() != before;
        },
    };

    // Logging is allowed on any thread, so it isn't counted as misplaced. A null message is kept
    // as an empty line.
    static const clap_host_log log { [] (const clap_host* h, clap_log_severity, const char* message) {
        of (h).logged.emplace_back (message != nullptr ? message : "");
    } };

    // These last tables let the plug-in find the extensions it looks for, while their
    // notifications have no effect.
    static const clap_host_latency latency { [] (const clap_host*) {} };
    static const clap_host_tail tail { [] (const clap_host*) {} };
    static const clap_host_audio_ports audioPorts { [] (const clap_host*, uint32_t) { return true; },
                                                    [] (const clap_host*, uint32_t) {} };
    static const clap_host_audio_ports_config audioPortsConfig { [] (const clap_host*) {} };

    const std::pair<const char*, const void*> offered[] = {
        { CLAP_EXT_THREAD_CHECK, &threads },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
        { CLAP_EXT_LOG, &log },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
    };

    // Compared by text, not by address: the plug-in's copy of an id string lies in its own
    // library.
    for (const auto& [name, extension] : offered)
        if (id != nullptr && std::strcmp (id, name) == 0)
            return extension;

    return nullptr;
}
} // namespace claptest
