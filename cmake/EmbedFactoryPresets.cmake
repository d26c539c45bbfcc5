# Compiles the factory preset files into the plug-in: writes a source file defining
# FactoryPresets::entries() with every .otqp file below PRESET_ROOT, byte for byte,
# under its stored preset path (backslash separators, "Factory\..." first).
#
#   dalvune_embed_factory_presets(<preset root> <output .cpp>)
#
# The file is rewritten only when its content changes, and the configure step reruns
# whenever a preset file changes or one is added or removed.
function(dalvune_embed_factory_presets root output)
    file(GLOB_RECURSE presets CONFIGURE_DEPENDS RELATIVE "${root}" "${root}/*.otqp")
    list(SORT presets)

    set(arrays "")
    set(table "")
    set(index 0)

    foreach(preset IN LISTS presets)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${root}/${preset}")
        file(READ "${root}/${preset}" bytes HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
        string(APPEND arrays "const unsigned char preset${index}[] = {\n    ${bytes}\n};\n\n")

        string(REPLACE "/" "\\\\" stored "${preset}")
        string(REPLACE "\"" "\\\"" stored "${stored}")
        string(APPEND table "    { \"${stored}\", preset${index}, sizeof (preset${index}) },\n")
        math(EXPR index "${index} + 1")
    endforeach()

    if(index EQUAL 0)
        message(FATAL_ERROR "no factory presets found below ${root}")
    endif()

    file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT
"// Generated from the files below Resources/Presets by cmake/EmbedFactoryPresets.cmake.

#include \"FactoryPresets.h\"

namespace
{
@arrays@const FactoryPresets::Entry bank[] = {
@table@};
} // namespace

FactoryPresets::Bank FactoryPresets::entries() noexcept
{
    return { bank, sizeof (bank) / sizeof (bank[0]) };
}
")
endfunction()
