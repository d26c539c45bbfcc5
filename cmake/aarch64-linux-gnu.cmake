# Cross build for Linux on 64-bit ARM with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the :arm64 -dev packages installed beside the amd64
# ones (dpkg multiarch).
#
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
#
# scripts/build-arm64.sh passes both and installs the packages first. JUCE_DIR is the
# build machine's JUCE package, so that juceaide (which writes the binary data and
# the plug-in's Info files while building) runs natively; JUCE's module sources are
# architecture-independent and come from /usr/share/juce either way.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(dalvune_cross_triple aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE ${dalvune_cross_triple})

set(CMAKE_C_COMPILER ${dalvune_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${dalvune_cross_triple}-g++)
set(CMAKE_AR ${dalvune_cross_triple}-gcc-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${dalvune_cross_triple}-gcc-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${dalvune_cross_triple}-strip CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${dalvune_cross_triple}-objcopy CACHE FILEPATH "")

# Multiarch: the target's headers and libraries sit beside the build machine's, in
# /usr/include/aarch64-linux-gnu and /usr/lib/aarch64-linux-gnu, with the shared
# headers in /usr/include. The root path stays / and the library architecture above
# makes find_library() and find_package() look in the aarch64 folders; the cross
# compiler searches them itself. pkg-config is the cross wrapper, which reads the
# .pc files of the arm64 packages only.
set(PKG_CONFIG_EXECUTABLE ${dalvune_cross_triple}-pkg-config CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${dalvune_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs built for aarch64 (the tests, JUCE's LV2 Turtle helper, the renderer that
# help2man asks for its --help) run on the build machine under qemu-user. Without
# -L: the :arm64 libraries (libc6:arm64, libstdc++6:arm64) are installed where the
# dynamic loader looks for them, while -L /usr/aarch64-linux-gnu would mix the cross
# compiler's copy of glibc with the system's, which leaves pthread_create spinning.
find_program(DALVUNE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(DALVUNE_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVUNE_QEMU_AARCH64})
endif()
