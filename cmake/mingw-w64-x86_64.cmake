# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
#
# scripts/build-windows.sh passes both and builds the libraries MinGW lacks first.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(dalvune_mingw_triple x86_64-w64-mingw32)

# The -posix flavour: its libstdc++ has std::thread and std::mutex on winpthreads,
# which JUCE and our own code use; the -win32 flavour has neither in GCC 12.
set(CMAKE_C_COMPILER ${dalvune_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${dalvune_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${dalvune_mingw_triple}-windres)
set(CMAKE_AR ${dalvune_mingw_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${dalvune_mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the MinGW tree (and the folder of libraries we
# build for it, added by the caller through CMAKE_PREFIX_PATH); programs run at build
# time (juceaide, pkg-config, cmake itself) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${dalvune_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything the GCC runtime brings (libstdc++, libgcc, winpthread) is linked in, so
# that the programs and plug-in DLLs import nothing but Windows' own DLLs: a host on a
# user's machine has none of MinGW's DLLs beside it. -static also makes the linker
# take libz.a rather than the import library of zlib1.dll.
set(dalvune_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${dalvune_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${dalvune_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${dalvune_static_runtime}")

# Programs built for Windows run on the build machine (the tests, try_run) under Wine.
# Debian's wine64 package alone (without the 'wine' wrapper package) leaves its
# loader in /usr/lib/wine, off the PATH.
find_program(DALVUNE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(DALVUNE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVUNE_WINE})
endif()
