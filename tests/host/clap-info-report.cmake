# clap-info's report of the built CLAP, held to what the plug-in declares: the
# descriptor, the eight parameters (the seven and the host's bypass) with their flags
# and ranges, and the audio ports. Prints the lines it checked.
#
#   cmake -DCLAP_INFO=... -DCLAP=... -DREPORT=... -P clap-info-report.cmake

execute_process(COMMAND "${CLAP_INFO}" "${CLAP}" OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE failed)
file(WRITE "${REPORT}" "${report}")

if(failed)
    message(FATAL_ERROR "clap-info failed (${failed}) on ${CLAP}:\n${errors}")
endif()

set(problems "")

macro(expect what actual wanted)
    message("${what}: ${actual}")

    if(NOT "${actual}" STREQUAL "${wanted}")
        string(APPEND problems "\n  ${what} is \"${actual}\", not \"${wanted}\"")
    endif()
endmacro()

string(JSON plugin GET "${report}" plugins 0)
string(JSON descriptor GET "${plugin}" descriptor)

foreach(field_and_value IN ITEMS "id;com.ostrel.DalvuneTQ5190" "name;Dalvune TQ5190" "vendor;Ostrel" "version;1.0.0")
    list(GET field_and_value 0 field)
    list(GET field_and_value 1 value)
    string(JSON actual GET "${descriptor}" ${field})
    expect("descriptor ${field}" "${actual}" "${value}")
endforeach()

set(features "")
string(JSON count LENGTH "${descriptor}" features)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON feature GET "${descriptor}" features ${i})
    list(APPEND features "${feature}")
endforeach()
expect("descriptor features" "${features}" "audio-effect;reverb;stereo;mono")

string(JSON params GET "${plugin}" extensions clap.params)
string(JSON count GET "${params}" param-count)
expect("param-count" "${count}" "8")

# name, flags as clap-info lists them, max
set(expected_parameters
    "onBypass|stepped,auto|1.0" "reverbType|stepped,auto|4.0" "stereoOn|stepped,auto|1.0" "reverb|auto|1.0"
    "tone|auto|1.0" "wetLevel|auto|1.0" "dryLevel|auto|1.0" "Bypass|stepped,bypass,auto|1.0")
set(index 0)

foreach(parameter IN LISTS expected_parameters)
    string(REPLACE "|" ";" parts "${parameter}")
    list(GET parts 0 name)
    list(GET parts 1 flags)
    list(GET parts 2 max)
    string(REPLACE "," ";" flags "${flags}")

    string(JSON info GET "${params}" param-info ${index})
    string(JSON actual_name GET "${info}" name)
    string(JSON actual_id GET "${info}" id)
    string(JSON actual_max GET "${info}" values max)
    string(JSON actual_min GET "${info}" values min)
    string(JSON flag_count LENGTH "${info}" flags)
    set(actual_flags "")
    math(EXPR last_flag "${flag_count} - 1")
    foreach(f RANGE ${last_flag})
        string(JSON flag GET "${info}" flags ${f})
        list(APPEND actual_flags "${flag}")
    endforeach()

    expect("parameter ${index} (${actual_id})" "${actual_name}" "${name}")
    expect("  ${name} flags" "${actual_flags}" "${flags}")
    expect("  ${name} range" "${actual_min} to ${actual_max}" "0.0 to ${max}")
    math(EXPR index "${index} + 1")
endforeach()

string(JSON ports GET "${plugin}" extensions clap.audio-ports)
foreach(side IN ITEMS input output)
    string(JSON channels GET "${ports}" ${side}-ports 0 channel-count)
    string(JSON type GET "${ports}" ${side}-ports 0 port-type)
    expect("${side} port" "${channels} ${type}" "2 stereo")
endforeach()

string(JSON configs LENGTH "${plugin}" extensions clap.audio-ports-config configs)
expect("audio-ports configurations" "${configs}" "3")

if(problems)
    message(FATAL_ERROR "clap-info's report (${REPORT}) differs:${problems}")
endif()
