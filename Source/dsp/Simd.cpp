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
    // GCC's test also asks the system whether it saves the AVX registers on a task
    // switch, which JUCE's CPU flags do not on Windows.
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

Path bestPath() noexcept
{
    static const Path path = [] {
        const char* forced = std::getenv ("DALVUNE_SIMD");

        if (forced != nullptr && std::strcmp (forced, "sse2") == 0)
            return Path::baseline;

        return canRun (Path::avx) ? Path::avx : Path::baseline;
    }();

    return path;
}

const char* nameOf (Path path) noexcept
{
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
