// A small LV2 host on lilv: the bundle is read as hosts read it, an instance gets the
// features the plug-in requires (URID map, options with the largest block, bounded
// block length), and is driven as hosts drive one. Parameter changes travel as
// patch:Set messages on the control input port with the next run; a program is the
// preset of the bundle that holds it, restored through the state interface; a session
// is the state interface's own properties, saved and restored through it.

#include "HostedPlugin.h"
#include "PluginsUnderTest.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace
{
/** URIs to numbers and back, for every instance of the program's life. */
class UridMap
{
public:
    UridMap()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->idFor (uri); };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID id) { return static_cast<UridMap*> (handle)->uriOf (id); };
    }

    LV2_URID idFor (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* uriOf (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};

private:
    std::mutex mutex;
    std::deque<std::string> uris; // where a text stays put while more are added: unmap hands it out
};

/** The world with our bundle read into it, and the plug-in in it. */
struct World
{
    World()
    {
        world = lilv_world_new();
        const auto bundle = hosttest::lv2Dir() + "/Dalvune TQ5190.lv2/";
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        LilvNode* uri = lilv_new_uri (world, DALVUNE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
};

World& theWorld()
{
    static World world;
    return world;
}

/** A session: the properties the plug-in stored, each as its key, its type, its flags,
    its size and its bytes, one after another. URIDs stand for the URIs, as the one
    map lasts as long as the program; nothing here allocates while the reserved room
    lasts, so the plug-in's own doings are what a counted state call counts. */
class PropertyStore
{
public:
    PropertyStore() { bytes.reserve (1 << 20); }

    void clear() noexcept { bytes.clear(); }

    void add (LV2_URID key, const void* value, size_t size, LV2_URID type, uint32_t flags)
    {
        for (uint32_t n : { key, type, flags, (uint32_t) size })
            put (&n, sizeof (n));

        put (value, size);
    }

    /** The value stored for a key, or nullptr. */
    const void* find (LV2_URID key, size_t& size, uint32_t& type, uint32_t& flags) const
    {
        for (size_t at = 0; at + 4 * sizeof (uint32_t) <= bytes.size();)
        {
            uint32_t header[4];
            std::memcpy (header, bytes.data() + at, sizeof (header));
            at += sizeof (header);

            if (header[0] == key)
            {
                type = header[1];
                flags = header[2];
                size = header[3];
                return bytes.data() + at;
            }

            at += header[3];
        }

        return nullptr;
    }

    std::vector<char> bytes;

private:
    void put (const void* data, size_t size)
    {
        const auto* p = static_cast<const char*> (data);
        bytes.insert (bytes.end(), p, p + size);
    }
};

class HostedLv2 : public HostedPlugin
{
public:
    HostedLv2 (double sampleRate, int maxBlockSize) : world (theWorld()), maxBlock (maxBlockSize)
    {
        if (world.plugin == nullptr)
        {
            error = std::string ("no LV2 plug-in ") + DALVUNE_LV2_URI + " in " + hosttest::lv2Dir();
            return;
        }

        auto& urids = world.urids;
        const auto id = [&urids] (const char* uri) { return urids.idFor (uri); };
        uris = { id (LV2_PATCH__Set), id (LV2_PATCH__property), id (LV2_PATCH__value), id (LV2_ATOM__Chunk), id (LV2_ATOM__Int) };

        options[0] = { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), uris.atomInt, &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), uris.atomInt, &minBlock };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        features = { LV2_Feature { LV2_URID__map, &urids.map }, LV2_Feature { LV2_URID__unmap, &urids.unmap },
                     LV2_Feature { LV2_OPTIONS__options, options.data() }, LV2_Feature { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        featureList = { &features[0], &features[1], &features[2], &features[3], nullptr };

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, featureList.data());

        if (instance == nullptr)
        {
            error = "the LV2 would not instantiate";
            return;
        }

        state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

        if (state == nullptr)
            error = "the LV2 has no state interface";

        for (const auto& [symbol, buffer] : { std::pair { "in", (void*) inSequence.data() }, std::pair { "out", (void*) outSequence.data() },
                                              std::pair { "latency", (void*) &latency }, std::pair { "freeWheeling", (void*) &freeWheeling },
                                              std::pair { "enabled", (void*) &enabled } })
            lilv_instance_connect_port (instance, portIndex (symbol), buffer);

        for (size_t a = 0; a < audioPorts.size(); ++a)
            audioPorts[a] = portIndex (audioSymbols[a]);

        // The plug-in's parameters are patch properties named after its URI and their ids.
        for (int p = 0; p < ParameterTable::count; ++p)
            parameterUrids[(size_t) p] = id ((std::string (DALVUNE_LV2_URI) + ":" + ParameterTable::entries[(size_t) p].id).c_str());

        pending.reserve (64);
        writeInput();
    }

    ~HostedLv2() override
    {
        if (instance == nullptr)
            return;

        if (active)
            lilv_instance_deactivate (instance);

        lilv_instance_free (instance);
    }

    void activate() override
    {
        if (! error.empty())
            return;

        lilv_instance_activate (instance);
        active = true;
    }

    void apply (const ControlScenarios::Control& control) override
    {
        using Kind = ControlScenarios::Control::Kind;

        if (control.kind == Kind::parameter)
            pending.push_back ({ parameterUrids[(size_t) control.index], control.value });
        else if (control.kind == Kind::program)
            restoreProgram (control.index);
    }

    int changesForNextCall() const noexcept override { return (int) pending.size(); }

    CallCounts process (const float* const* inputs, float* const* outputs, int numSamples) override
    {
        for (size_t c = 0; c < 2; ++c)
        {
            lilv_instance_connect_port (instance, audioPorts[c], const_cast<float*> (inputs[c]));
            lilv_instance_connect_port (instance, audioPorts[c + 2], outputs[c]);
        }

        writeInput();
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outSequence.data());
        out->atom.type = uris.atomChunk;
        out->atom.size = (uint32_t) (sizeof (outSequence) - sizeof (LV2_Atom));

        auto* plugin = instance;
        return countCall ([&] { lilv_instance_run (plugin, (uint32_t) numSamples); });
    }

    std::vector<char> saveState (CallCounts& counted) override
    {
        sessionStore.clear();

        const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags) {
            static_cast<PropertyStore*> (handle)->add (key, value, size, type, flags);
            return LV2_STATE_SUCCESS;
        };

        auto* handle = lilv_instance_get_handle (instance);
        counted += countCall ([&] { state->save (handle, store, &sessionStore, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data()); });
        return sessionStore.bytes;
    }

    void loadState (const std::vector<char>& bytes, CallCounts& counted) override
    {
        sessionStore.bytes.assign (bytes.begin(), bytes.end());

        const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
            return static_cast<const PropertyStore*> (handle)->find (key, *size, *type, *flags);
        };

        auto* handle = lilv_instance_get_handle (instance);
        counted += countCall ([&] { state->restore (handle, retrieve, &sessionStore, 0, featureList.data()); });
    }

private:
    uint32_t portIndex (const char* symbol)
    {
        LilvNode* name = lilv_new_string (world.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (world.plugin, name);
        lilv_node_free (name);

        if (port == nullptr)
        {
            error = std::string ("the LV2 has no port ") + symbol;
            return 0;
        }

        return lilv_port_get_index (world.plugin, port);
    }

    /** The messages held since the last run, as the control port's sequence. */
    void writeInput()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &world.urids.map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inSequence.data()), sizeof (inSequence));

        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& [property, value] : pending)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, uris.patchSet);
            lv2_atom_forge_key (&forge, uris.patchProperty);
            lv2_atom_forge_urid (&forge, property);
            lv2_atom_forge_key (&forge, uris.patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);
        pending.clear();
    }

    /** The program's preset, as the bundle lists it, restored as hosts restore a
        preset. */
    void restoreProgram (int program)
    {
        const auto presetUri = std::string (DALVUNE_LV2_URI) + ":preset" + std::to_string (program + 1);
        LilvNode* preset = lilv_new_uri (world.world, presetUri.c_str());
        LilvState* presetState = lilv_state_new_from_world (world.world, &world.urids.map, preset);
        lilv_node_free (preset);

        if (presetState == nullptr)
        {
            error = "the bundle has no preset " + presetUri;
            return;
        }

        lilv_state_restore (presetState, instance, nullptr, nullptr, 0, featureList.data());
        lilv_state_free (presetState);
    }

    static constexpr std::array<const char*, 4> audioSymbols { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

    World& world;
    int32_t maxBlock, minBlock = 1;
    std::array<LV2_Options_Option, 3> options {};
    std::array<LV2_Feature, 4> features {};
    std::array<const LV2_Feature*, 5> featureList {};

    struct
    {
        LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0, atomChunk = 0, atomInt = 0;
    } uris;

    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::array<uint32_t, 4> audioPorts {};
    std::array<LV2_URID, ParameterTable::count> parameterUrids {};
    bool active = false;

    // Aligned for atoms; larger than the 8696 bytes each port asks for.
    std::array<uint64_t, 2048> inSequence {}, outSequence {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<std::pair<LV2_URID, float>> pending;
    PropertyStore sessionStore;
};
} // namespace

std::unique_ptr<HostedPlugin> loadLv2Plugin (double sampleRate, int maxBlockSize)
{
    return std::make_unique<HostedLv2> (sampleRate, maxBlockSize);
}
