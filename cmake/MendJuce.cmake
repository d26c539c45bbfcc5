# Mends in JUCE 7.0.5's plug-in client code, made at configure time in copies under
# the build folder: Debian's JUCE in /usr/share/juce stays as it is. A copy stands in
# for its original only in the targets given, by coming first on their include path;
# the rest of JUCE, the VST3 hosting code of the tests included, keeps the original.
#
# Each mend names the exact text it replaces and stops the configure step when that
# text is gone, so that a JUCE upgrade cannot drop a mend without anyone noticing:
# check whether the new JUCE fixes the fault, then remove the mend or write it anew.

set(DALVUNE_MENDED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-mended")

# Writes the copy of JUCE module header `header` (a path below the modules folder)
# with `old` replaced by `new`; `old` must occur exactly once. (CMake reads the file
# with Unix line endings, so the copy has them whatever the original's.)
function(dalvune_mend_juce_header header old new why)
    set(original "${JUCE_MODULES_DIR}/${header}")

    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "Mending JUCE: ${original} does not exist. ${why}")
    endif()

    file(READ "${original}" text)
    string(LENGTH "${old}" old_length)
    string(FIND "${text}" "${old}" first)
    string(FIND "${text}" "${old}" last REVERSE)

    if(first EQUAL -1)
        message(FATAL_ERROR "Mending JUCE: ${original} no longer contains\n    ${old}\n"
                            "${why}\nSee cmake/MendJuce.cmake: check whether this JUCE still needs the mend, then remove it or write it for the new text.")
    endif()

    if(NOT first EQUAL last)
        message(FATAL_ERROR "Mending JUCE: ${original} contains\n    ${old}\nmore than once; the mend expects it once. ${why}")
    endif()

    string(REPLACE "${old}" "${new}" mended "${text}")
    set(copy "${DALVUNE_MENDED_JUCE_DIR}/${header}")

    # Written only when it changes, so that a configure run rebuilds nothing.
    set(previous "")
    if(EXISTS "${copy}")
        file(READ "${copy}" previous)
    endif()

    if(NOT previous STREQUAL mended)
        file(WRITE "${copy}" "${mended}")
    endif()

    # A new JUCE header means a new mend: configure again when the original changes.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction()

# ClientBufferMapperData::setUpInputChannels copies each input bus's channel mapping,
# a std::vector inside, by value: every VST3 process call allocated and freed it (8
# bytes for a stereo bus). A reference reads the same mapping. The output side just
# below it already takes a reference, and nothing else on the process path copies one.
dalvune_mend_juce_header(juce_audio_processors/format_types/juce_VST3Common.h
    "            const auto mapping = map[busIndex];"
    "            const auto& mapping = map[busIndex];"
    "Without this mend every VST3 process call allocates on the audio thread (tests/host/WrapperAudioThreadTest.cpp).")

# The VST3 wrapper, built against the mended header: it includes it as
# <juce_audio_processors/format_types/juce_VST3Common.h>, which finds the copy first;
# the header includes nothing of its own, and JUCE's VST3 hosting code includes it by
# a quoted name beside itself, so that code keeps the original.
#
# The wrapper's one thread-local (inParameterChangedCallback, a bool) is the only one
# in the plug-in. glibc gives a dlopen'd library's thread-locals their memory on a
# thread's first touch, so the first parameter change a host delivered with a process
# call on each audio thread allocated it. In the initial-exec model the byte comes from
# the room glibc keeps in every thread's static TLS block for libraries loaded later.
# (MinGW emulates thread-locals, with the same first-touch allocation; nothing here
# changes that.)
function(dalvune_mend_vst3_wrapper target)
    target_include_directories(${target} BEFORE PRIVATE "${DALVUNE_MENDED_JUCE_DIR}")

    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -ftls-model=initial-exec)
    endif()
endfunction()
