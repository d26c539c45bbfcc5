#pragma once

// Where the host tests find the plug-ins: the binaries of this build unless the
// environment names others, so that the same tests can load an installed or a
// packaged copy (tests/install).

#include <cstdlib>
#include <string>

namespace hosttest
{
inline std::string fromEnvironmentOr (const char* variable, const char* built)
{
    const char* chosen = std::getenv (variable);
    return chosen != nullptr && *chosen != 0 ? chosen : built;
}

#ifdef DALVUNE_VST3_PATH
/** The VST3 bundle. */
inline std::string vst3Path()
{
    return fromEnvironmentOr ("DALVUNE_TEST_VST3", DALVUNE_VST3_PATH);
}
#endif

#ifdef DALVUNE_LV2_DIR
/** The folder that holds the LV2 bundle, as hosts are given it. */
inline std::string lv2Dir()
{
    return fromEnvironmentOr ("DALVUNE_TEST_LV2_DIR", DALVUNE_LV2_DIR);
}
#endif

#ifdef DALVUNE_VST2_PATH
/** The VST2 shared library. */
inline std::string vst2Path()
{
    return fromEnvironmentOr ("DALVUNE_TEST_VST2", DALVUNE_VST2_PATH);
}
#endif

#ifdef DALVUNE_CLAP_PATH
/** The CLAP, one file. */
inline std::string clapPath()
{
    return fromEnvironmentOr ("DALVUNE_TEST_CLAP", DALVUNE_CLAP_PATH);
}
#endif
} // namespace hosttest
