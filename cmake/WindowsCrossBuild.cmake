# What the Windows cross build (cmake/mingw-w64-x86_64.cmake, driven by
# scripts/build-windows.sh) needs beyond what Debian's JUCE and MinGW-w64 provide.
# Nothing here is used by the Linux build.

# The models' loops also run compiled for AVX (Source/dsp/Simd.h). The Windows x64
# ABI aligns the stack to 16 bytes only, and GCC cannot realign it there for a
# 32-byte register spilled to it: the assembler writes every aligned vector move as
# an unaligned one, which costs nothing on processors with AVX and cannot fault.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# The VST2 headers. juce_set_vst2_sdk_path() puts its folder on the include path of
# every plug-in source; Debian's fst headers live in /usr/include, and that folder on
# a MinGW compile line would put glibc's headers in front of MinGW's. This folder
# holds the three fst headers only, under the name JUCE's VST2 wrapper includes.
set(DALVUNE_VST2_SDK_DIR "${CMAKE_BINARY_DIR}/vst2-sdk")
foreach(header aeffect.h aeffectx.h fst.h)
    configure_file(/usr/include/pluginterfaces/fst/${header}
        "${DALVUNE_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header}" COPYONLY)
endforeach()

# The image codecs. Debian's JUCE has the copies of libpng and libjpeg that JUCE
# bundles stripped out and includes <png.h>, <jpeglib.h> and <zlib.h> instead; the
# editor's artwork is PNG, so juce_graphics needs a real libpng, and it compiles its
# JPEG loader whatever we use. On Linux JUCE links the system's; Debian has zlib for
# MinGW (libz-mingw-w64-dev) but neither libpng nor libjpeg, so scripts/build-windows.sh
# builds both as static MinGW libraries from Debian's own source packages into
# DALVUNE_WINDOWS_DEPS (include/ and lib/).
set(DALVUNE_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix holding the static MinGW builds of libpng and libjpeg (scripts/build-windows.sh makes it)")

foreach(library png16 jpeg)
    if(NOT EXISTS "${DALVUNE_WINDOWS_DEPS}/lib/lib${library}.a")
        message(FATAL_ERROR "${DALVUNE_WINDOWS_DEPS}/lib/lib${library}.a is missing: "
                            "scripts/build-windows.sh builds it before configuring")
    endif()
endforeach()

find_library(DALVUNE_MINGW_ZLIB NAMES libz.a REQUIRED)

add_library(dalvune_windows_image_codecs INTERFACE)
target_include_directories(dalvune_windows_image_codecs SYSTEM INTERFACE "${DALVUNE_WINDOWS_DEPS}/include")
target_link_libraries(dalvune_windows_image_codecs INTERFACE
    "${DALVUNE_WINDOWS_DEPS}/lib/libpng16.a"
    "${DALVUNE_WINDOWS_DEPS}/lib/libjpeg.a"
    "${DALVUNE_MINGW_ZLIB}")
