# Run while installing (install(CODE) in Install.cmake): writes the menu entry with
# the Standalone's full path under the prefix being installed to.
#
# In: DALVUNE_DESKTOP_TEMPLATE, DALVUNE_DESKTOP_FILE (where to write it, in the build
# folder), DALVUNE_DESKTOP_COMMAND (the Standalone, relative to the prefix),
# DALVUNE_DESKTOP_ICON (the icon's theme name).

set(DALVUNE_EXEC "${CMAKE_INSTALL_PREFIX}/${DALVUNE_DESKTOP_COMMAND}")

# A path with a space is one argument only in double quotes (Desktop Entry's own
# quoting); the characters it reserves inside them would need escapes we do not write.
if(DALVUNE_EXEC MATCHES "[\"`$\\\\]")
    message(FATAL_ERROR "cannot write a menu entry for ${DALVUNE_EXEC}: the prefix holds a quote, $, ` or \\")
elseif(DALVUNE_EXEC MATCHES "[ \t]")
    set(DALVUNE_EXEC "\"${DALVUNE_EXEC}\"")
endif()

set(DALVUNE_ICON "${DALVUNE_DESKTOP_ICON}")
configure_file("${DALVUNE_DESKTOP_TEMPLATE}" "${DALVUNE_DESKTOP_FILE}" @ONLY)
