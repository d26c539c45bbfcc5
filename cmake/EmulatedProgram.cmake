# dalvune_emulated_program(<target> <variable>): sets <variable> to the path by which
# a program of ours is started from a command that runs on the build machine (a
# test's child process, help2man). That is the program itself, except in a cross
# build with an emulator (cmake/aarch64-linux-gnu.cmake), where it is a script of the
# same name that starts the program under the emulator: then nothing depends on the
# kernel handing foreign binaries to qemu by itself (binfmt_misc), which a container
# may not allow.
function(dalvune_emulated_program target variable)
    if(NOT (CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR))
        set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return()
    endif()

    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()

    # One script for each program, however many callers ask for it.
    set(script "${CMAKE_BINARY_DIR}/emulated/${name}")
    get_property(written GLOBAL PROPERTY dalvune_emulated_${target})
    if(written)
        set(${variable} "${script}" PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY dalvune_emulated_${target} TRUE)

    string(REPLACE ";" "\" \"" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    file(GENERATE OUTPUT "${script}"
         CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(${variable} "${script}" PARENT_SCOPE)
endfunction()
