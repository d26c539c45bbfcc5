# Install rules, by component, and the Debian package made from them.
#
#   cmake --install build --prefix DIR [--component NAME]
#
# Components: vst3, lv2, vst2, clap, standalone, renderer, desktop (the menu entry and its
# icon), presets (the factory bank), doc (the copyright file; in the system layout also
# the user manual, the changelog and the manual pages). The VST3 bundle carries a copy
# of the user manual of its own (cmake/Manual.cmake); the per-user install puts another
# into the user's documents folder (scripts/install.sh), which no install rule can name. Every install() here
# names one of them: the package takes exactly these (CPACK_COMPONENTS_ALL), and
# nothing built for tests or benchmarks is ever installed.
#
# Two layouts, chosen when configuring:
#   system (default): for prefix /usr, where the Debian package puts everything and
#                     where hosts look for plug-ins installed for every user;
#   user:             for prefix $HOME, the folders hosts and desktops scan in a home
#                     (~/.vst3, ~/.lv2, ~/.vst, ~/.clap, ~/.local/bin, ~/.local/share/...).
# scripts/install.sh picks the layout and the prefix and keeps a record of what it
# installed, for its --uninstall. Its list of folders it must never remove repeats
# the folders below: keep the two together.

set(DALVUNE_INSTALL_LAYOUT "system" CACHE STRING
    "Folders cmake --install uses: system (for prefix /usr) or user (for prefix \$HOME)")
set_property(CACHE DALVUNE_INSTALL_LAYOUT PROPERTY STRINGS system user)

if(DALVUNE_INSTALL_LAYOUT STREQUAL "user")
    set(dalvune_vst3_dir ".vst3")
    set(dalvune_lv2_dir ".lv2")
    set(dalvune_vst2_dir ".vst")
    set(dalvune_clap_dir ".clap")
    set(dalvune_bin_dir ".local/bin")
    set(dalvune_share_dir ".local/share")
elseif(DALVUNE_INSTALL_LAYOUT STREQUAL "system")
    set(dalvune_vst3_dir "lib/vst3")
    set(dalvune_lv2_dir "lib/lv2")
    set(dalvune_vst2_dir "lib/vst")
    set(dalvune_clap_dir "lib/clap")
    set(dalvune_bin_dir "bin")
    set(dalvune_share_dir "share")
else()
    message(FATAL_ERROR "DALVUNE_INSTALL_LAYOUT is \"${DALVUNE_INSTALL_LAYOUT}\": it must be system or user")
endif()

# The name the Standalone and the desktop entry go by outside the build: a command
# without spaces or capitals, as a shell user types it.
set(dalvune_command_name "dalvune-tq5190")
set(dalvune_data_dir "${dalvune_share_dir}/dalvune-tq5190")
set(dalvune_doc_dir "${dalvune_share_dir}/doc/dalvune-tq5190")
set(dalvune_applications_dir "${dalvune_share_dir}/applications")
set(dalvune_icon_dir "${dalvune_share_dir}/icons/hicolor/256x256/apps")

# The bundles are folders that hosts load whole; the artefact paths are JUCE's own
# (generator expressions, resolved for the configuration that was built).
get_target_property(dalvune_vst3_artefact DalvuneTQ5190_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(dalvune_lv2_artefact DalvuneTQ5190_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(dalvune_vst2_artefact DalvuneTQ5190_VST JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(dalvune_standalone_artefact DalvuneTQ5190_Standalone JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY "${dalvune_vst3_artefact}" DESTINATION "${dalvune_vst3_dir}" USE_SOURCE_PERMISSIONS COMPONENT vst3)
install(DIRECTORY "${dalvune_lv2_artefact}" DESTINATION "${dalvune_lv2_dir}" USE_SOURCE_PERMISSIONS COMPONENT lv2)
install(FILES "${dalvune_vst2_artefact}" DESTINATION "${dalvune_vst2_dir}" COMPONENT vst2)

# The CLAP, where CLAP hosts look on Linux, when this build makes one.
if(DALVUNE_HAVE_CLAP)
    install(FILES "$<TARGET_FILE:DalvuneTQ5190_CLAP>" DESTINATION "${dalvune_clap_dir}" COMPONENT clap)
endif()
install(PROGRAMS "${dalvune_standalone_artefact}" DESTINATION "${dalvune_bin_dir}" RENAME "${dalvune_command_name}" COMPONENT standalone)
install(TARGETS dalvune-render RUNTIME DESTINATION "${dalvune_bin_dir}" COMPONENT renderer)

install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/Resources/Presets/Factory" DESTINATION "${dalvune_data_dir}/presets"
        COMPONENT presets FILES_MATCHING PATTERN "*.otqp")

install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/Resources/Linux/copyright" DESTINATION "${dalvune_doc_dir}" COMPONENT doc)

# What Debian expects beside the programs in the system layout: the package's
# changelog and a manual page for each command, compressed as policy asks (gzip -9n:
# no name or date inside, so the same input gives the same bytes), and the AppStream
# record that software centres list the application by. The renderer's page is made
# from its own --help and --version by help2man, so the two always say the same.
if(DALVUNE_INSTALL_LAYOUT STREQUAL "system")
    set(dalvune_generated "${CMAKE_CURRENT_BINARY_DIR}/install")
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/Resources/Linux/changelog.in" "${dalvune_generated}/changelog" @ONLY)
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/Resources/Linux/com.ostrel.DalvuneTQ5190.metainfo.xml.in"
                   "${dalvune_generated}/com.ostrel.DalvuneTQ5190.metainfo.xml" @ONLY)

    # help2man runs the program it is given by its path: a cross build's renderer
    # through the emulator (cmake/EmulatedProgram.cmake). The page is named after the
    # program, and reads the same either way.
    dalvune_emulated_program(dalvune-render dalvune_render_for_help2man)

    install(CODE "
        set(out \"${dalvune_generated}\")
        execute_process(COMMAND help2man --no-info --section 1 --source Ostrel
                                --name \"render audio files through the Dalvune TQ5190 reverb\"
                                --output \"\${out}/dalvune-render.1\" \"${dalvune_render_for_help2man}\"
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR \"help2man could not make the renderer's manual page\")
        endif()
        file(COPY \"${CMAKE_CURRENT_SOURCE_DIR}/Resources/Linux/dalvune-tq5190.1\" DESTINATION \"\${out}\")
        foreach(name changelog dalvune-render.1 dalvune-tq5190.1)
            execute_process(COMMAND gzip -9nf \"\${out}/\${name}\" COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND chmod 0644 \"\${out}/\${name}.gz\")
        endforeach()
        " COMPONENT doc)
    install(FILES "${dalvune_generated}/changelog.gz" DESTINATION "${dalvune_doc_dir}" COMPONENT doc)

    # Where FILE > User Manual finds it for every user, whose documents folders an
    # install for all of them cannot write into.
    if(DALVUNE_MANUAL_FILE)
        install(FILES "${DALVUNE_MANUAL_FILE}" DESTINATION "${dalvune_doc_dir}" COMPONENT doc)
    endif()
    install(FILES "${dalvune_generated}/dalvune-render.1.gz" "${dalvune_generated}/dalvune-tq5190.1.gz"
            DESTINATION "${dalvune_share_dir}/man/man1" COMPONENT doc)
    install(FILES "${dalvune_generated}/com.ostrel.DalvuneTQ5190.metainfo.xml" DESTINATION "${dalvune_share_dir}/metainfo"
            COMPONENT desktop)
endif()

# The menu entry starts the Standalone by its full path: ~/.local/bin is not on every
# desktop session's PATH. The prefix is known only when installing (--prefix, or
# /usr inside the package), so the entry is written then.
set(dalvune_desktop_file "${CMAKE_CURRENT_BINARY_DIR}/install/${dalvune_command_name}.desktop")
install(CODE "
    set(DALVUNE_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/Resources/Linux/dalvune-tq5190.desktop.in\")
    set(DALVUNE_DESKTOP_FILE \"${dalvune_desktop_file}\")
    set(DALVUNE_DESKTOP_COMMAND \"${dalvune_bin_dir}/${dalvune_command_name}\")
    set(DALVUNE_DESKTOP_ICON \"${dalvune_command_name}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake\")
    " COMPONENT desktop)
install(FILES "${dalvune_desktop_file}" DESTINATION "${dalvune_applications_dir}" COMPONENT desktop)
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/Resources/Icon/dalvune-tq5190.png" DESTINATION "${dalvune_icon_dir}" COMPONENT desktop)

#==============================================================================
# The Debian package: cpack -G DEB in the build folder (scripts/package.sh), always
# from the system layout.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "dalvune-tq5190")
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stereo reverb plug-in with five models (VST3, CLAP, LV2, VST2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION "Dalvune TQ5190 by Ostrel is a stereo reverb with five models:
Room, Hall, Plate, Spring and Shimmer, seven automatable parameters,
host programs with A/B compare and a preset browser. This package holds
the VST3, CLAP, LV2 and VST2 plug-ins, the standalone application, the
dalvune-render command-line renderer, the factory presets and the user
manual.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_COMPONENTS_ALL vst3 lv2 vst2 standalone renderer desktop presets doc)

if(DALVUNE_HAVE_CLAP)
    list(APPEND CPACK_COMPONENTS_ALL clap)
endif()

# One package with every component in it. Packaging as a whole (no per-component
# packages) would install everything, whatever CPACK_COMPONENTS_ALL says: the list of
# projects to install names each component once instead, so that the package holds
# exactly the listed components and an install() of any other goes in no package.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR}" "${PROJECT_NAME}" "${component}" "/")
endforeach()

set(CPACK_DEBIAN_PACKAGE_NAME "${CPACK_PACKAGE_NAME}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ostrel <packages@ostrel.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OSTREL_WEBSITE}")

# cpack names the build machine's architecture unless told: a cross build's package
# is for the architecture it was compiled for (arm64 from aarch64-linux-gnu).
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture --host-type "${CMAKE_LIBRARY_ARCHITECTURE}" --query DEB_HOST_ARCH
                    OUTPUT_VARIABLE dalvune_deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${dalvune_deb_architecture}")
endif()
# Depends comes from the binaries themselves (dpkg-shlibdeps, from dpkg-dev), to which
# cpack adds the libraries JUCE opens only when the program runs, and so escape it:
# Xlib and its extension library, without which no window opens; the cursor,
# multi-screen, resize and render extensions, which it uses when present.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")

# The package is made from the install rules as configured: cpack refuses to run on
# a build folder configured for the user layout (CPackProjectConfig.cmake).
set(CPACK_DALVUNE_INSTALL_LAYOUT "${DALVUNE_INSTALL_LAYOUT}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake")

include(CPack)
