# The CLAP plug-in, DalvuneTQ5190_CLAP: "Dalvune TQ5190.clap" beside the other formats
# in the artefacts folder.
#
# Built on free-audio's clap-juce-extensions, which turns a JUCE AudioProcessor into a
# CLAP, over the CLAP SDK and clap-helpers: three FetchContent dependencies at the
# commits below, which are also the commits the extension pins as its submodules
# (clap-libs/clap and clap-libs/clap-helpers). Nothing of theirs is in this
# repository. A machine without internet access takes the same commits from a folder
# laid out as the extension's checkout with its submodules:
#
#   cmake -DDALVUNE_CLAP_VENDOR_DIR=DIR ...   # DIR/clap-juce-extensions/clap-libs/...
#
# (scripts/ pass the shared vendor folder beside the repository when it is there), or
# from FETCHCONTENT_SOURCE_DIR_CLAP_JUCE_EXTENSIONS, ..._CLAP and ..._CLAP_HELPERS.
# Without any of these and without network access, the configure step says that the
# CLAP is left out and why, and builds the rest.
#
# Only the extension's wrapper source is used, and not as it is (see the mends below):
# clap/DalvuneClapWrapper.cpp includes a mended copy of it and derives the plug-in's
# CLAP face from its wrapper class, keeping the extension's factory, editor embedding
# and message loop, and putting in our own parameters (with the host's bypass), audio
# path, audio ports and state load.

option(DALVUNE_CLAP "Build the CLAP plug-in" ON)
set(DALVUNE_CLAP_VENDOR_DIR "" CACHE PATH
    "Folder holding clap-juce-extensions/ with its clap-libs/ at the pinned commits, used instead of fetching them")

set(DALVUNE_HAVE_CLAP OFF)

if(NOT DALVUNE_CLAP)
    message(STATUS "CLAP is left out: DALVUNE_CLAP is OFF.")
    return()
endif()

include(FetchContent)

# The extension's commit, and the two commits it pins as its submodules: CLAP 1.2.7 and
# the clap-helpers of that time.
FetchContent_Declare(clap_juce_extensions
    GIT_REPOSITORY https://github.com/free-audio/clap-juce-extensions.git
    GIT_TAG 51a9359315298de632cf44e9d7524940868441e6
    GIT_SUBMODULES "")
FetchContent_Declare(clap
    GIT_REPOSITORY https://github.com/free-audio/clap.git
    GIT_TAG 29ffcc273be7c7c651f6c9953b99e69700e2387a)
FetchContent_Declare(clap_helpers
    GIT_REPOSITORY https://github.com/free-audio/clap-helpers.git
    GIT_TAG a61bcdf0ecc2c8db1e80bfe8bf9cb7e8d9fd2bbc)

if(DALVUNE_CLAP_VENDOR_DIR)
    set(dalvune_vendor_extension "${DALVUNE_CLAP_VENDOR_DIR}/clap-juce-extensions")

    foreach(name_and_folder IN ITEMS "CLAP_JUCE_EXTENSIONS;" "CLAP;/clap-libs/clap" "CLAP_HELPERS;/clap-libs/clap-helpers")
        list(GET name_and_folder 0 name)
        list(GET name_and_folder 1 folder)

        if(NOT FETCHCONTENT_SOURCE_DIR_${name})
            set(FETCHCONTENT_SOURCE_DIR_${name} "${dalvune_vendor_extension}${folder}")
        endif()
    endforeach()
endif()

# Why the CLAP cannot be built here, if it cannot.
set(dalvune_clap_missing "")
set(dalvune_clap_to_fetch "")

foreach(name_and_file IN ITEMS "CLAP_JUCE_EXTENSIONS;src/wrapper/clap-juce-wrapper.cpp" "CLAP;include/clap/clap.h"
                               "CLAP_HELPERS;include/clap/helpers/plugin.hh")
    list(GET name_and_file 0 name)
    list(GET name_and_file 1 file)

    if(NOT FETCHCONTENT_SOURCE_DIR_${name})
        list(APPEND dalvune_clap_to_fetch ${name})
    elseif(NOT EXISTS "${FETCHCONTENT_SOURCE_DIR_${name}}/${file}")
        set(dalvune_clap_missing "${FETCHCONTENT_SOURCE_DIR_${name}} does not hold ${file}")
    endif()
endforeach()

if(NOT dalvune_clap_missing AND dalvune_clap_to_fetch)
    if(FETCHCONTENT_FULLY_DISCONNECTED)
        set(dalvune_clap_missing "its sources are not on this machine and FETCHCONTENT_FULLY_DISCONNECTED forbids fetching them")
    else()
        # Asked first, so that a machine without network access says so instead of
        # failing the whole configure step in the middle of a clone.
        find_package(Git QUIET)

        if(NOT GIT_FOUND)
            set(dalvune_clap_missing "git is needed to fetch its sources and is not installed")
        else()
            execute_process(COMMAND "${GIT_EXECUTABLE}" ls-remote --exit-code https://github.com/free-audio/clap-juce-extensions.git HEAD
                            RESULT_VARIABLE dalvune_unreachable OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)

            if(dalvune_unreachable)
                set(dalvune_clap_missing "its sources (the CLAP SDK and clap-juce-extensions) cannot be fetched from github.com from this machine, and no folder holding them was given")
            endif()
        endif()
    endif()
endif()

if(dalvune_clap_missing)
    message(WARNING "CLAP is left out: ${dalvune_clap_missing}. Set DALVUNE_CLAP_VENDOR_DIR to a folder holding "
                    "clap-juce-extensions/ with its clap-libs/ (see cmake/Clap.cmake), or build with network access; "
                    "-DDALVUNE_CLAP=OFF leaves it out without this message.")
    return()
endif()

# Their sources only: their own build files build examples, tests and a JUCE of their
# own, none of which this build wants.
foreach(dependency IN ITEMS clap_juce_extensions clap clap_helpers)
    FetchContent_GetProperties(${dependency})

    if(NOT ${dependency}_POPULATED)
        FetchContent_Populate(${dependency})
    endif()
endforeach()

# The mends below are written for this CLAP; a folder holding another one says so here.
file(STRINGS "${clap_SOURCE_DIR}/include/clap/version.h" dalvune_clap_version_lines REGEX "#define CLAP_VERSION_(MAJOR|MINOR|REVISION) ")
string(REGEX REPLACE "[^;]*CLAP_VERSION_[A-Z]+ ([0-9]+)[^;]*" "\\1" dalvune_clap_version "${dalvune_clap_version_lines}")

if(NOT dalvune_clap_version STREQUAL "1;2;7")
    message(FATAL_ERROR "${clap_SOURCE_DIR} holds CLAP ${dalvune_clap_version}, not the pinned 1.2.7 (see cmake/Clap.cmake).")
endif()

# --- The mends ---------------------------------------------------------------------
# In a copy of the extension's wrapper source, made as cmake/MendJuce.cmake makes its
# copies: each mend names the text it replaces and how often it occurs there, and the
# configure step stops when that text is gone or occurs another number of times.

set(dalvune_clap_wrapper_original "${clap_juce_extensions_SOURCE_DIR}/src/wrapper/clap-juce-wrapper.cpp")
set(dalvune_clap_wrapper_copy "${CMAKE_BINARY_DIR}/clap-mended/clap-juce-wrapper.cpp")

# The factory makes the plug-in's own wrapper class (clap/DalvuneClapWrapper.cpp),
# derived from the extension's. As pinned, the extension's class has no host bypass
# parameter (nothing is flagged CLAP_PARAM_IS_BYPASS) and never calls
# processBlockBypassed; flags only boolean parameters as stepped and gives none the
# range of its steps; applies a block's events at multiples of its resolution, rounded
# up, or once a block; offers only the default layout as audio ports and no
# configurations; tells the processor's listeners about every value an audio call
# brings, under their lock; and reports every state load as taken. The derived class
# replaces each of those functions with one of its own; without this mend the plug-in
# would be the extension's as it is.
dalvune_mend_file("${dalvune_clap_wrapper_original}" "${dalvune_clap_wrapper_copy}" 1
    "    auto *wrapper = new ClapJuceWrapper(host, pluginInstance);"
    "    auto *wrapper = dalvuneCreateClapWrapper(host, pluginInstance); // Dalvune: cmake/Clap.cmake"
    "Without this mend the CLAP is the extension's wrapper as it is: no host bypass, events late, no port configurations."
    "cmake/Clap.cmake")

dalvune_mend_file("${dalvune_clap_wrapper_original}" "${dalvune_clap_wrapper_copy}" 1
    "namespace ClapAdapter\n{\nstatic bool clap_init"
    "// Dalvune: the plug-in's own wrapper class, defined after this file (cmake/Clap.cmake).\nClapJuceWrapper *dalvuneCreateClapWrapper(const clap_host *, juce::AudioProcessor *);\n\nnamespace ClapAdapter\n{\nstatic bool clap_init"
    "The factory's mend needs the plug-in's own wrapper declared before it."
    "cmake/Clap.cmake")

dalvune_write_mended_files()

# --- The plug-in -------------------------------------------------------------------

add_library(DalvuneTQ5190_CLAP MODULE
    ${CMAKE_CURRENT_SOURCE_DIR}/clap/DalvuneClapWrapper.cpp
    ${clap_juce_extensions_SOURCE_DIR}/src/extensions/clap-juce-extensions.cpp)

dalvune_link_shared_code(DalvuneTQ5190_CLAP)

# Theirs as system headers: their warnings are not ours.
target_include_directories(DalvuneTQ5190_CLAP SYSTEM PRIVATE
    "${CMAKE_BINARY_DIR}/clap-mended"
    "${clap_juce_extensions_SOURCE_DIR}/include"
    "${clap_SOURCE_DIR}/include"
    "${clap_helpers_SOURCE_DIR}/include")

# The plug-in id is stored in hosts' sessions: it must never change.
set(DALVUNE_CLAP_ID "com.ostrel.DalvuneTQ5190")

target_compile_definitions(DalvuneTQ5190_CLAP PRIVATE
    CLAP_ID="${DALVUNE_CLAP_ID}"
    CLAP_FEATURES="audio-effect","reverb","stereo","mono"
    CLAP_MANUAL_URL="${OSTREL_WEBSITE}"
    CLAP_SUPPORT_URL="${OSTREL_WEBSITE}"
    CLAP_MISBEHAVIOUR_HANDLER_LEVEL=Ignore
    CLAP_CHECKING_LEVEL=Minimal
    # The extension's own event handling is replaced (clap/DalvuneClapWrapper.cpp
    # splits at every event); its settings stay at their defaults.
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES=0
    CLAP_ALWAYS_SPLIT_BLOCK=0
    CLAP_USE_JUCE_PARAMETER_RANGES=CLAP_USE_JUCE_PARAMETER_RANGES_OFF
    CLAP_SUPPORTS_CUSTOM_FACTORY=0)

target_link_libraries(DalvuneTQ5190_CLAP PRIVATE dalvune_warnings dalvune_determinism)

get_target_property(dalvune_artefacts_dir DalvuneTQ5190 LIBRARY_OUTPUT_DIRECTORY)

if(NOT dalvune_artefacts_dir)
    set(dalvune_artefacts_dir "${CMAKE_BINARY_DIR}/DalvuneTQ5190_artefacts/$<CONFIG>")
endif()

# A CLAP is one shared library named .clap, on Linux and Windows alike; only clap_entry
# is exported.
set_target_properties(DalvuneTQ5190_CLAP PROPERTIES
    OUTPUT_NAME "Dalvune TQ5190"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${dalvune_artefacts_dir}/CLAP"
    RUNTIME_OUTPUT_DIRECTORY "${dalvune_artefacts_dir}/CLAP"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE
    POSITION_INDEPENDENT_CODE TRUE
    JUCE_PLUGIN_ARTEFACT_FILE "${dalvune_artefacts_dir}/CLAP/Dalvune TQ5190.clap")

# For the tests' own CLAP host.
set(DALVUNE_CLAP_INCLUDE_DIR "${clap_SOURCE_DIR}/include")
set(DALVUNE_HAVE_CLAP ON)
message(STATUS "CLAP: ${DALVUNE_CLAP_ID}, from clap-juce-extensions in ${clap_juce_extensions_SOURCE_DIR}")
