#include "Simd.h"

#include <cstdlib>
#include <cstring>

namespace Simd
{
bool canRun (Path path) noexcept
{
    if (path == Path::baseline)
        return true;

#if defined(__x86_64__) || defined(__i386__)
    // GCC's test also asks the system whether it saves the registers on a task
    // switch (for AVX-512 its masks and upper registers too), which JUCE's CPU flags
    // do not on Windows.
    if (path == Path::avx512)
        return __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0;

    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

Path bestPath() noexcept
{
    static const Path path = [] {
        const char* forced = std::getenv ("DALVUNE_SIMD");

        const bool baselineOnly = forced != nullptr && std::strcmp (forced, "sse2") == 0;
        const bool avxAtMost = forced != nullptr && std::strcmp (forced, "avx") == 0;

        if (baselineOnly)
            return Path::baseline;

        if (canRun (Path::avx512) && ! avxAtMost)
            return Path::avx512;

        return canRun (Path::avx) ? Path::avx : Path::baseline;
    }();

    return path;
}

const char* nameOf (Path path) noexcept
{
    if (path == Path::avx512)
        return "AVX-512";

    if (path == Path::avx)
        return "AVX";

#if defined(__x86_64__) || defined(__i386__)
    return "SSE2";
#elif defined(__aarch64__) || defined(__ARM_NEON)
    return "NEON";
#else
    return "generic";
#endif
}
} // namespace Simd
