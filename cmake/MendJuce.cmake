# Mends in JUCE 7.0.5's plug-in client code, made at configure time in copies under
# the build folder: Debian's JUCE in /usr/share/juce stays as it is. The VST3, VST2
# and LV2 wrappers are compiled from a copy of the whole juce_audio_plugin_client
# module (build/juce-mended/juce_audio_plugin_client), so that the files the wrapper
# sources include by relative paths are the copy's, mended or not; the mended
# folder also comes first on those targets' include path, for the files they include
# by module paths (<juce_audio_plugin_client/...>, the mended juce_VST3Common.h). The
# rest of JUCE, the Standalone and the VST3 hosting code of the tests included, keeps
# the originals.
#
# Each mend names the exact text it replaces and how often that text occurs, and
# stops the configure step when it occurs any other number of times, so that a JUCE
# upgrade cannot drop a mend without anyone noticing: check whether the new JUCE
# fixes the fault, then remove the mend or write it anew. A copy is written only when
# its text changes, so that a configure run rebuilds nothing, and the configure step
# runs again when any original of the copied module or of a mended file changes.
#
# What the mends are for: nothing on the audio thread allocates or locks, from a
# wrapper's entry to its return (tests/host/WrapperAudioThreadTest.cpp counts it).

set(DALVUNE_MENDED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-mended")
set_property(GLOBAL PROPERTY DALVUNE_MENDED_FILES "")

# Replaces `old` with `new` in a copy of the file `original`, which
# dalvune_write_mended_files() writes to `copy`; `old` must occur exactly `times`
# times. Mends of one file apply in order, each to the text the one before left.
# `why` says what goes wrong without the mend; `where` names the build file that holds
# it. (CMake reads the file with Unix line endings, so the copy has them whatever the
# original's.) The CLAP extension's mends (cmake/Clap.cmake) use this too.
function(dalvune_mend_file original copy times old new why where)
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "Mending: ${original} does not exist. ${why}")
    endif()

    get_property(mended_files GLOBAL PROPERTY DALVUNE_MENDED_FILES)

    if(original IN_LIST mended_files)
        get_property(text GLOBAL PROPERTY "DALVUNE_MENDED_TEXT:${original}")
    else()
        file(READ "${original}" text)
        set_property(GLOBAL APPEND PROPERTY DALVUNE_MENDED_FILES "${original}")
        set_property(GLOBAL PROPERTY "DALVUNE_MENDED_COPY:${original}" "${copy}")
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    endif()

    # Occurrences, counted by what removing them all takes away.
    string(REPLACE "${old}" "" without "${text}")
    string(LENGTH "${text}" text_length)
    string(LENGTH "${without}" without_length)
    string(LENGTH "${old}" old_length)
    math(EXPR found "(${text_length} - ${without_length}) / ${old_length}")

    if(found EQUAL 0)
        message(FATAL_ERROR "Mending: ${original} no longer contains\n    ${old}\n"
                            "${why}\nSee ${where}: check whether this version still needs the mend, then remove it or write it for the new text.")
    endif()

    if(NOT found EQUAL times)
        message(FATAL_ERROR "Mending: ${original} contains\n    ${old}\n${found} times; the mend expects it ${times} times. ${why}\nSee ${where}.")
    endif()

    string(REPLACE "${old}" "${new}" text "${text}")
    set_property(GLOBAL PROPERTY "DALVUNE_MENDED_TEXT:${original}" "${text}")
endfunction()

# Mends the copy of JUCE module file `path` (below the modules folder), as
# dalvune_mend_file does. dalvune_write_mended_juce() writes the copies.
function(dalvune_mend_juce path times old new why)
    dalvune_mend_file("${JUCE_MODULES_DIR}/${path}" "${DALVUNE_MENDED_JUCE_DIR}/${path}" ${times} "${old}" "${new}" "${why}"
                      "cmake/MendJuce.cmake")
endfunction()

# Writes every mended file to its copy, each only when its text changed, so that a
# configure run rebuilds nothing.
function(dalvune_write_mended_files)
    get_property(mended_files GLOBAL PROPERTY DALVUNE_MENDED_FILES)

    foreach(original IN LISTS mended_files)
        get_property(mended GLOBAL PROPERTY "DALVUNE_MENDED_TEXT:${original}")
        get_property(copy GLOBAL PROPERTY "DALVUNE_MENDED_COPY:${original}")
        set(previous "")

        if(EXISTS "${copy}")
            file(READ "${copy}" previous)
        endif()

        if(NOT previous STREQUAL mended)
            file(WRITE "${copy}" "${mended}")
        endif()
    endforeach()
endfunction()

# Writes the mended files, and copies the rest of each JUCE module named (a folder
# below the modules folder) beside them as JUCE has it. Files the original module no
# longer has are removed from its copy.
function(dalvune_write_mended_juce)
    dalvune_write_mended_files()
    get_property(mended_files GLOBAL PROPERTY DALVUNE_MENDED_FILES)

    foreach(module IN LISTS ARGN)
        set(original_dir "${JUCE_MODULES_DIR}/${module}")
        set(copy_dir "${DALVUNE_MENDED_JUCE_DIR}/${module}")

        if(NOT IS_DIRECTORY "${original_dir}")
            message(FATAL_ERROR "Mending JUCE: ${original_dir} does not exist.")
        endif()

        # A file added to the module, or taken from it, configures again too.
        file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES FALSE RELATIVE "${original_dir}" "${original_dir}/*")

        foreach(file IN LISTS files)
            set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original_dir}/${file}")

            if(NOT "${original_dir}/${file}" IN_LIST mended_files)
                get_filename_component(folder "${copy_dir}/${file}" DIRECTORY)
                file(MAKE_DIRECTORY "${folder}")
                file(COPY_FILE "${original_dir}/${file}" "${copy_dir}/${file}" ONLY_IF_DIFFERENT)
            endif()
        endforeach()

        file(GLOB_RECURSE copied LIST_DIRECTORIES FALSE RELATIVE "${copy_dir}" "${copy_dir}/*")

        foreach(file IN LISTS copied)
            if(NOT file IN_LIST files)
                file(REMOVE "${copy_dir}/${file}")
            endif()
        endforeach()
    endforeach()
endfunction()

# --- The mends ---------------------------------------------------------------------

# ClientBufferMapperData::setUpInputChannels copies each input bus's channel mapping,
# a std::vector inside, by value: every VST3 process call allocated and freed it (8
# bytes for a stereo bus). A reference reads the same mapping. The output side just
# below it already takes a reference, and nothing else on the process path copies one.
dalvune_mend_juce(juce_audio_processors/format_types/juce_VST3Common.h 1
    "            const auto mapping = map[busIndex];"
    "            const auto& mapping = map[busIndex];"
    "Without this mend every VST3 process call allocates on the audio thread (tests/host/WrapperAudioThreadTest.cpp).")

# The processor's callback lock around processBlock, taken by each wrapper on every
# audio call. Its one purpose is AudioProcessor::suspendProcessing(), which sets the
# suspended flag under the same lock, so that once it returns no processBlock is under
# way and none starts until processing resumes. Nothing calls suspendProcessing: not
# JUCE's modules, not this plug-in's code (tests/AudioThreadTest.cpp checks Source/),
# and nothing else in the plug-in takes the lock. So the lock never waits, and guards
# nothing here; the wrappers go without it and keep their isSuspended() check as it
# is, which reads false forever. (The Standalone's AudioProcessorPlayer takes the
# same lock, unmended: it shares nothing with these wrappers' audio calls.)
#
# If anything ever calls suspendProcessing, these three mends no longer hold: without
# the lock, suspendProcessing (true) returns while a call may still be in processBlock,
# and the plain flag is read here while written there. Either remove the mends (the
# audio thread then waits whenever processing is being suspended), or suspend without
# a lock the audio thread waits on: an atomic flag that the audio call reads on entry
# and a count of calls under way that the suspending thread waits to see at zero.
set(dalvune_no_callback_lock "Without this mend every audio call of the wrapper takes the processor's callback lock (tests/host/WrapperAudioThreadTest.cpp).")

dalvune_mend_juce(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp 1
    "            const ScopedLock sl (pluginInstance->getCallbackLock());"
    "            // No callback lock: nothing suspends processing (Dalvune's cmake/MendJuce.cmake)."
    "${dalvune_no_callback_lock}")

dalvune_mend_juce(juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp 1
    "            const ScopedLock sl (processor->getCallbackLock());"
    "            // No callback lock: nothing suspends processing (Dalvune's cmake/MendJuce.cmake)."
    "${dalvune_no_callback_lock}")

dalvune_mend_juce(juce_audio_plugin_client/LV2/juce_LV2_Client.cpp 1
    "            const ScopedLock lock { processor->getCallbackLock() };"
    "            // No callback lock: nothing suspends processing (Dalvune's cmake/MendJuce.cmake)."
    "${dalvune_no_callback_lock}")

# A host's value that comes with the audio call: VST3 parameter changes (our seven,
# the program-change parameter and the wrapper's own bypass parameter all arrive in
# processParameterChanges) and LV2 patch:Set messages. JUCE sets each with
# setValueNotifyingHost, which tells the parameter's listeners and the processor's
# under the parameter's listener lock, and it makes every wrapper listener ignore what
# it is told there: the VST3 wrapper under its thread-local inParameterChangedCallback
# (the controller's and the owned bypass and program parameters' listeners return at
# once), the LV2 wrapper under ignoreCallbacks (its parameter storage returns at once,
# its instance's listener does nothing for values). This plug-in adds no listener of
# its own: the editor polls the processor's flags, and a value that snapped to a step
# is announced later, from the message thread, by ProcessorParameter::setValue, which
# the mended wrappers still call. So setting the value without telling anyone does
# all that the call did, without the lock. The message-thread paths (the VST3
# controller's setParamNormalized and a state's bypass, VST2 setParameter) tell
# listeners as JUCE has them.
#
# The VST3 wrapper's one thread-local (inParameterChangedCallback, a bool) is then
# touched on the message thread only. A dlopen'd library's thread-locals get their
# memory on each thread's first touch (glibc allocates it, MinGW's emulation too), so
# the first value a process call brought on an audio thread allocated there; now none
# does, on Linux and Windows alike, and the wrapper keeps the default thread-local
# model rather than initial-exec, which would take room in the static TLS block that
# glibc shares among all the libraries a host loads after starting.
#
# Left as JUCE has it: the LV2 run sets the processor's own bypass parameter with
# setValueNotifyingHost on every call, and its storage does listen there. This
# processor has no bypass parameter (LV2's enabled port reaches processBlockBypassed
# instead), so that line never runs; should one be added, every LV2 run would take its
# listener lock and the wrapper test would fail.
dalvune_mend_juce(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp 1
    "                        setValueAndNotifyIfChanged (*param, (float) change->value);"
    "                        if (const auto hostValue = (float) change->value; param->getValue() != hostValue)\n                            param->setValue (hostValue); // Dalvune: no listeners on the audio thread (cmake/MendJuce.cmake)"
    "Without this mend every VST3 parameter change that comes with a process call takes the parameter's listener lock (tests/host/WrapperAudioThreadTest.cpp).")

dalvune_mend_juce(juce_audio_plugin_client/LV2/juce_LV2_Client.cpp 1
    "                ScopedValueSetter<bool> scope (ignoreCallbacks, true);\n                param->setValueNotifyingHost (scaledValue);"
    "                param->setValue (scaledValue); // Dalvune: no listeners on the audio thread (cmake/MendJuce.cmake)"
    "Without this mend every LV2 patch:Set that comes with a run takes the parameter's listener lock (tests/host/WrapperAudioThreadTest.cpp).")

dalvune_write_mended_juce(juce_audio_plugin_client)

# --- The wrapper targets -----------------------------------------------------------

# Builds plug-in `plugin`'s VST3, VST2 and LV2 targets (those the platform has) from
# the mended copies. JUCE lists a format's wrapper sources in the INTERFACE_SOURCES of
# its interface library juce_audio_plugin_client_<format>, which only that format's
# target links; they name the module's files, so they are pointed at the copy's.
function(dalvune_build_wrappers_from_mended_juce plugin)
    set(original_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client/")
    set(copy_dir "${DALVUNE_MENDED_JUCE_DIR}/juce_audio_plugin_client/")
    string(LENGTH "${original_dir}" original_dir_length)

    foreach(format_and_source IN ITEMS "VST3;VST3" "VST;VST2" "LV2;LV2")
        list(GET format_and_source 0 format)
        list(GET format_and_source 1 source)

        if(NOT TARGET ${plugin}_${format})
            continue()
        endif()

        set(client juce_audio_plugin_client_${format})
        get_target_property(sources ${client} INTERFACE_SOURCES)
        set(own "${original_dir}juce_audio_plugin_client_${source}.cpp")

        if(NOT own IN_LIST sources)
            message(FATAL_ERROR "Mending JUCE: ${client} does not compile ${own}; see cmake/MendJuce.cmake.")
        endif()

        set(mended_sources "")

        foreach(file IN LISTS sources)
            string(FIND "${file}" "${original_dir}" at)

            if(at EQUAL 0)
                string(SUBSTRING "${file}" ${original_dir_length} -1 below)
                set(file "${copy_dir}${below}")
            endif()

            list(APPEND mended_sources "${file}")
        endforeach()

        set_property(TARGET ${client} PROPERTY INTERFACE_SOURCES "${mended_sources}")
        target_include_directories(${plugin}_${format} SYSTEM BEFORE PRIVATE "${DALVUNE_MENDED_JUCE_DIR}")
    endforeach()
endfunction()
