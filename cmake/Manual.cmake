# The user manual, "DalvuneTQ5190 Manual.pdf", and its copy inside the VST3 bundle
# (Contents/Resources), where FILE > User Manual finds it when the documents folder has
# none.
#
# Linux: built from docs/manual/ by scripts/build-manual.sh (pandoc, then WeasyPrint),
# with the pictures of this very build: the editor from its tests in a real window,
# the decay plots and figures from the renderer. Whatever they depend on changing
# builds the manual again, so it never shows an editor that no longer exists.
# Windows, and a Linux cross build (64-bit ARM), whose editor and renderer would have
# to run under emulation to draw the same pictures: the native Linux build's PDF,
# named by DALVUNE_MANUAL_PDF (scripts/build-windows.sh and scripts/build-arm64.sh pass
# it), is copied into the bundle.

set(dalvune_manual_name "DalvuneTQ5190 Manual.pdf")
get_target_property(dalvune_manual_bundle DalvuneTQ5190_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(dalvune_manual_in_bundle "${dalvune_manual_bundle}/Contents/Resources/${dalvune_manual_name}")

# The bundle's path is known only when building (a generator expression), which an
# output may not be: a stamp stands for the copy.
set(dalvune_manual_stamp "${CMAKE_BINARY_DIR}/dalvune-manual-in-vst3-bundle.stamp")

if(WIN32 OR CMAKE_CROSSCOMPILING)
    set(DALVUNE_MANUAL_PDF "" CACHE FILEPATH "The user manual built by the native Linux build, for the VST3 bundle and the packages")
    set(dalvune_manual_pdf "${DALVUNE_MANUAL_PDF}")

    if(NOT dalvune_manual_pdf)
        message(STATUS "No DALVUNE_MANUAL_PDF: the VST3 bundle is built without the user manual")
        return()
    endif()
else()
    option(DALVUNE_MANUAL "Build the user manual (needs the editor's tests, pandoc and WeasyPrint)" ON)

    if(NOT DALVUNE_MANUAL OR NOT DALVUNE_BUILD_TESTS)
        return()
    endif()

    foreach(tool pandoc weasyprint)
        find_program(DALVUNE_${tool} ${tool})

        if(NOT DALVUNE_${tool})
            message(FATAL_ERROR "${tool} not found: bash scripts/install-deps.sh installs it (or configure with -DDALVUNE_MANUAL=OFF)")
        endif()
    endforeach()

    set(dalvune_manual_pdf "${CMAKE_BINARY_DIR}/manual/${dalvune_manual_name}")
    file(GLOB dalvune_manual_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/docs/manual/*")

    add_custom_command(OUTPUT "${dalvune_manual_pdf}"
        COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/build-manual.sh"
                "$<TARGET_FILE:dalvune_gui_tests>" "$<TARGET_FILE:dalvune-render>" "${PROJECT_VERSION}"
                "${CMAKE_BINARY_DIR}/manual" "${CMAKE_BINARY_DIR}/test-output/screenshots"
        DEPENDS ${dalvune_manual_sources} "${CMAKE_SOURCE_DIR}/scripts/build-manual.sh" dalvune_gui_tests dalvune-render
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
        COMMENT "Building the user manual: ${dalvune_manual_pdf}"
        VERBATIM)
endif()

# One target for both steps, so that the PDF's rule belongs to it alone.
add_custom_command(OUTPUT "${dalvune_manual_stamp}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dalvune_manual_bundle}/Contents/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy "${dalvune_manual_pdf}" "${dalvune_manual_in_bundle}"
    COMMAND ${CMAKE_COMMAND} -E touch "${dalvune_manual_stamp}"
    DEPENDS "${dalvune_manual_pdf}"
    COMMENT "The user manual into the VST3 bundle"
    VERBATIM)
add_custom_target(dalvune_manual ALL DEPENDS "${dalvune_manual_stamp}")

# The bundle's folders are JUCE's to make first.
add_dependencies(dalvune_manual DalvuneTQ5190_VST3)
set(DALVUNE_MANUAL_FILE "${dalvune_manual_pdf}")
