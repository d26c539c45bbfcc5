# JUCE is compiled inside our targets (its modules are interface libraries whose
# sources every consumer compiles), so our warning flags reach it: GCC 12 alone prints
# dozens of -Wdangling-pointer notes from juce_ListenerList.h. Its headers are made
# system headers and its module sources are compiled without warnings, so that a build
# prints only what is ours to fix, and -Werror can hold for our code alone.
#
# Called once, at the end of the top-level CMakeLists.txt, when every target exists.

function(dalvune_directories_below dir out)
    set(all "${dir}")
    get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)

    foreach(child IN LISTS children)
        dalvune_directories_below("${child}" below)
        list(APPEND all ${below})
    endforeach()

    set(${out} "${all}" PARENT_SCOPE)
endfunction()

function(dalvune_compile_juce_as_system_code)
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    set(juce_sources "")

    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)

        if(NOT target MATCHES "^juce_" OR NOT type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()

        # Consumers see the module's include folders as system folders.
        set_property(TARGET ${target} PROPERTY SYSTEM TRUE)

        get_target_property(sources ${target} INTERFACE_SOURCES)

        if(sources)
            list(APPEND juce_sources ${sources})
        endif()
    endforeach()

    # The modules folder also reaches our targets as a plain include folder, copied from
    # the library's (dalvune_link_shared_code); named as a system folder too, GCC treats
    # it as one. (The mended copy of the plug-in client is named so where it is used,
    # ahead of the original: cmake/MendJuce.cmake.)

    dalvune_directories_below("${CMAKE_SOURCE_DIR}" directories)

    foreach(directory IN LISTS directories)
        get_property(directory_targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)

        foreach(target IN LISTS directory_targets)
            get_target_property(type ${target} TYPE)

            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()

            target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")

            # JUCE's files that a target names itself (the VST3 SDK's FUID code in a
            # test host, the LV2 Turtle dumper).
            get_target_property(sources ${target} SOURCES)

            foreach(source IN LISTS sources)
                string(FIND "${source}" "${JUCE_MODULES_DIR}/" at)

                if(at EQUAL 0)
                    list(APPEND juce_sources "${source}")
                endif()
            endforeach()
        endforeach()
    endforeach()

    list(REMOVE_DUPLICATES juce_sources)
    list(FILTER juce_sources EXCLUDE REGEX "\\$<")

    if(juce_sources)
        set_source_files_properties(${juce_sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS "-w")
    endif()
endfunction()
