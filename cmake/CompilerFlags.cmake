# The flags our own code is compiled with, each set defined once and linked by every
# target that compiles our sources.

option(DALVUNE_WERROR "Treat a warning in our own code as an error (CI builds with it)" OFF)

# JUCE's recommended warnings (-Wall and -Wextra among them) for our code; JUCE's own
# headers and module sources are compiled as system code (cmake/JuceAsSystemCode.cmake),
# so what is printed is ours to fix.
add_library(dalvune_warnings INTERFACE)
target_link_libraries(dalvune_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(dalvune_warnings INTERFACE $<$<BOOL:${DALVUNE_WERROR}>:-Werror>)

# Every operation rounds as written: no fused multiply-adds, whatever the target CPU,
# so that renders are the same on every machine. Linked publicly by the library, so
# everything that instantiates its DSP templates (tests, renderer, benchmarks, the
# CLAP) is compiled the same way; on aarch64 GCC would otherwise fuse by default.
add_library(dalvune_determinism INTERFACE)
target_compile_options(dalvune_determinism INTERFACE -ffp-contract=off)

# The AVX-512 path runs four-lane loops (Source/dsp/Simd.h); without these, GCC
# still clears and copies its arrays there with 64-byte stores, which would clock
# some processors down for the whole process. They change nothing where AVX-512 is
# off, and no bits anywhere. They go wherever the determinism flags go, which reach
# every target that compiles these loops. GCC's options; Clang, which builds the fuzz
# targets only, has none of the kind.
add_library(dalvune_vector_width INTERFACE)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    target_compile_options(dalvune_vector_width INTERFACE -mmove-max=256 -mstore-max=256)
endif()

target_link_libraries(dalvune_determinism INTERFACE dalvune_vector_width)
