#pragma once

// A minimal VST 2.4 host written against Debian's fst headers: it loads the shared
// library as this platform loads libraries and talks to the plug-in through the plain
// C entry point, as a VST2 host does.

#include <pluginterfaces/vst2.x/aeffectx.h>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW's C++ headers define it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

namespace hosttest
{
/** The library's handle, opened, searched and closed as this platform does it. */
inline void* openLibrary (const std::string& path)
{
#ifdef _WIN32
    return reinterpret_cast<void*> (LoadLibraryA (path.c_str()));
#else
    return dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

inline void* findEntry (void* library, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
#else
    return dlsym (library, name);
#endif
}

/** Why the last openLibrary failed, in the platform's words. */
inline std::string loadError()
{
#ifdef _WIN32
    return "Windows error " + std::to_string (GetLastError());
#else
    const char* reason = dlerror();
    return reason != nullptr ? reason : "";
#endif
}

inline void closeLibrary (void* library)
{
#ifdef _WIN32
    FreeLibrary (static_cast<HMODULE> (library));
#else
    dlclose (library);
#endif
}

inline t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 512;
        default: return 0;
    }
}

/** One instance of the plug-in in the library at a path, opened (effOpen) and closed
    (effClose) with the object. */
class Vst2Plugin
{
public:
    explicit Vst2Plugin (const std::string& path)
    {
        library = openLibrary (path);

        if (library == nullptr)
            return;

        using Entry = AEffect* (*) (audioMasterCallback);
        auto entry = reinterpret_cast<Entry> (findEntry (library, "VSTPluginMain"));

        if (entry != nullptr)
            effect = entry ((audioMasterCallback) hostCallback);

        if (effect != nullptr)
            dispatch (effOpen);
    }

    ~Vst2Plugin()
    {
        if (effect != nullptr)
            dispatch (effClose);

        if (library != nullptr)
            closeLibrary (library);
    }

    t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
};
} // namespace hosttest
