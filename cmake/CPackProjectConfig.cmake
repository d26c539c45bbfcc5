# Read by cpack before it packages. The Debian package holds the system layout (under
# /usr): a build folder last configured for a user install would put ~/.vst3 and
# friends under /usr, so it is refused. scripts/package.sh reconfigures first.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DALVUNE_INSTALL_LAYOUT STREQUAL "system")
    message(FATAL_ERROR "this build folder is configured for the ${CPACK_DALVUNE_INSTALL_LAYOUT} install layout: "
                        "package with scripts/package.sh, or reconfigure with -DDALVUNE_INSTALL_LAYOUT=system")
endif()
