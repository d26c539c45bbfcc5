# Run after JUCE's LV2 helper has written the bundle's Turtle (cmake -P):
#   -DTTL=<bundle>/dsp.ttl -DHOMEPAGE=<address> -DCOMMENT=<one line about the plug-in>
# JUCE 7.0.5 classes every effect as a bare lv2:Plugin and writes an empty maintainer
# mail address; hosts sort plug-ins by class and show these fields in their browsers.

foreach(required TTL HOMEPAGE COMMENT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "PatchLv2Turtle.cmake needs -D${required}=...")
    endif()
endforeach()

file(READ "${TTL}" turtle)

set(plugin_class "\ta lv2:Plugin ;\n")
string(FIND "${turtle}" "${plugin_class}" at)

if(at EQUAL -1)
    string(FIND "${turtle}" "lv2:ReverbPlugin" already)

    if(already EQUAL -1)
        message(FATAL_ERROR "${TTL}: the plug-in's class line was not found; JUCE's Turtle writer has changed")
    endif()

    return() # patched before
endif()

string(REPLACE "${plugin_class}" "\ta lv2:Plugin , lv2:ReverbPlugin ;\n" turtle "${turtle}")

# The description JUCE writes is the short product code; the comment says what it is.
string(REPLACE "\tdoap:description \"TQ5190\" ;\n"
               "\tdoap:description \"TQ5190\" ;\n\trdfs:comment \"${COMMENT}\" ;\n\tdoap:homepage <${HOMEPAGE}> ;\n"
               turtle "${turtle}")

string(REPLACE "\t\tfoaf:mbox <> ;\n" "" turtle "${turtle}")

file(WRITE "${TTL}" "${turtle}")
