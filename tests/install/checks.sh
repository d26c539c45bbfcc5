# Checks shared by the install and package tests (sourced). Both look at a tree laid
# out as cmake/Install.cmake lays it, compare it with what the build made, and load
# the plug-ins from it as hosts would.
#
# From the test's environment (tests/install/CMakeLists.txt): DALVUNE_SOURCE_DIR,
# DALVUNE_BUILD_DIR, DALVUNE_BUILT_VST3, DALVUNE_BUILT_LV2, DALVUNE_BUILT_VST2,
# DALVUNE_BUILT_STANDALONE, DALVUNE_BUILT_RENDERER, DALVUNE_HOST_TESTS,
# DALVUNE_VST2_HOST_TESTS, DALVUNE_WITH_DISPLAY, DALVUNE_MANUAL_LOOKUP,
# DALVUNE_BUILT_MANUAL.

failures=0

fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the test with the number of failed checks.
finish()
{
    if [ "$failures" -ne 0 ]; then
        echo "$failures checks failed" >&2
        exit 1
    fi
    echo "every check passed"
}

same_file()
{
    if [ ! -f "$2" ]; then
        fail "missing: $2"
    elif ! cmp -s -- "$1" "$2"; then
        fail "$2 differs from $1"
    fi
}

same_folder()
{
    if [ ! -d "$2" ]; then
        fail "missing folder: $2"
    elif ! diff -r -- "$1" "$2" > /dev/null; then
        fail "$2 differs from $1: $(diff -rq -- "$1" "$2" | head -n 3)"
    fi
}

executable()
{
    [ -f "$1" ] && [ -x "$1" ] || fail "not an executable file: $1"
}

# check_tree ROOT VST3 LV2 VST2 BIN SHARE EXEC
# The folders are relative to ROOT; EXEC is the Exec value the menu entry must have.
check_tree()
{
    local root=$1 vst3=$2 lv2=$3 vst2=$4 bin=$5 share=$6 exec=$7

    same_folder "$DALVUNE_BUILT_VST3" "$root/$vst3/Dalvune TQ5190.vst3"
    same_folder "$DALVUNE_BUILT_LV2" "$root/$lv2/Dalvune TQ5190.lv2"
    [ -f "$root/$lv2/Dalvune TQ5190.lv2/manifest.ttl" ] || fail "the LV2 bundle has no manifest.ttl"
    same_file "$DALVUNE_BUILT_VST2" "$root/$vst2/libDalvune TQ5190.so"

    executable "$root/$bin/dalvune-tq5190"
    executable "$root/$bin/dalvune-render"
    same_file "$DALVUNE_BUILT_STANDALONE" "$root/$bin/dalvune-tq5190"

    # The factory bank, every folder and name (names with spaces) as committed.
    same_folder "$DALVUNE_SOURCE_DIR/Resources/Presets/Factory" "$root/$share/dalvune-tq5190/presets/Factory"
    local presets
    presets=$(find "$root/$share/dalvune-tq5190/presets/Factory" -name '*.otqp' 2>/dev/null | wc -l)
    [ "$presets" -ge 35 ] || fail "only $presets factory presets installed"

    same_file "$DALVUNE_SOURCE_DIR/Resources/Linux/copyright" "$root/$share/doc/dalvune-tq5190/copyright"

    local desktop="$root/$share/applications/dalvune-tq5190.desktop"
    if [ ! -f "$desktop" ]; then
        fail "missing: $desktop"
    else
        grep -qx "Name=Dalvune TQ5190" "$desktop" || fail "the menu entry's Name"
        grep -qxF "Exec=$exec" "$desktop" || fail "the menu entry's Exec is $(grep '^Exec=' "$desktop"), not Exec=$exec"
        grep -qx "Icon=dalvune-tq5190" "$desktop" || fail "the menu entry's Icon"
        grep -qx "Terminal=false" "$desktop" || fail "the menu entry's Terminal"
        grep -qx "Categories=AudioVideo;Audio;" "$desktop" || fail "the menu entry's Categories"
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    fi

    local icon="$root/$share/icons/hicolor/256x256/apps/dalvune-tq5190.png"
    case "$(file -b "$icon" 2>&1)" in
        "PNG image data, 256 x 256,"*) ;;
        *) fail "the icon is not a 256 x 256 PNG: $(file -b "$icon" 2>&1)" ;;
    esac
}

# load_plugins VST3_BUNDLE LV2_FOLDER VST2_LIBRARY
# The host test programs, told to load these copies: the identity and a ring after an
# impulse in each format.
load_plugins()
{
    local vst3=$1 lv2=$2 vst2=$3 out

    if out=$(DALVUNE_TEST_VST3="$vst3" DALVUNE_TEST_LV2_DIR="$lv2" "$DALVUNE_WITH_DISPLAY" "$DALVUNE_HOST_TESTS" \
        '--gtest_filter=*ShowsTheProductToTheHost:*RingsAfterAnImpulse*' 2>&1); then
        echo "$out" | grep -E '^(VST3|LV2)|PASSED|FAILED'
    else
        echo "$out"
        fail "the host tests failed on $vst3 and $lv2"
    fi

    # A filter that matches nothing passes: the count shows the tests ran.
    grep -q '^\[  PASSED  \] 3 tests' <<< "$out" || fail "expected 3 host tests to pass"
    grep -qxF "VST3 under test: $vst3" <<< "$out" || fail "the host tests did not load $vst3"
    grep -qxF "LV2 folder under test: $lv2" <<< "$out" || fail "the host tests did not search $lv2"

    # JUCE's LV2 host also scans the standard folders, and the first copy of a URI it
    # meets wins: another one installed there would be the one tested.
    ! grep -q "Duplicate plugin" <<< "$out" \
        || fail "another copy of the LV2 in a standard folder (/usr/lib/lv2, /usr/local/lib/lv2) shadows the one under test"

    if out=$(DALVUNE_TEST_VST2="$vst2" "$DALVUNE_VST2_HOST_TESTS" \
        '--gtest_filter=Vst2Host.LoadsAndReportsTheProduct:Vst2Host.RingsAfterAnImpulse' 2>&1); then
        echo "$out" | grep -E '^VST2|PASSED|FAILED'
    else
        echo "$out"
        fail "the VST2 host tests failed on $vst2"
    fi

    grep -q '^\[  PASSED  \] 2 tests' <<< "$out" || fail "expected 2 VST2 host tests to pass"
    grep -qxF "VST2 under test: $vst2" <<< "$out" || fail "the VST2 host tests did not load $vst2"
}

# check_clap ROOT CLAP_FOLDER
# The CLAP, when the build makes one, as the build has it (or as stripped copies are).
check_clap()
{
    [ -n "${DALVUNE_BUILT_CLAP:-}" ] || return 0
    same_file "$DALVUNE_BUILT_CLAP" "$1/$2/Dalvune TQ5190.clap"
}

# load_clap CLAP_FILE
# The CLAP host test program, told to load this copy: the descriptor, the parameters
# and a render against the renderer.
load_clap()
{
    [ -n "${DALVUNE_BUILT_CLAP:-}" ] || return 0
    local clap=$1 out

    if out=$(DALVUNE_TEST_CLAP="$clap" "$DALVUNE_CLAP_HOST_TESTS" \
        '--gtest_filter=ClapFixture.EntryFactory*:ClapFixture.ParametersAre*:*ClapRender*48000_2_to_2*' 2>&1); then
        echo "$out" | grep -E '^CLAP|PASSED|FAILED'
    else
        echo "$out"
        fail "the CLAP host tests failed on $clap"
    fi

    grep -q '^\[  PASSED  \] 3 tests' <<< "$out" || fail "expected 3 CLAP host tests to pass"
    grep -qxF "CLAP under test: $clap" <<< "$out" || fail "the CLAP host tests did not load $clap"
}

# run_renderer PATH: the installed renderer lists the seven parameters.
run_renderer()
{
    local out
    out=$("$1" --list-params 2>&1) || fail "$1 --list-params failed: $out"

    for id in onBypass reverbType stereoOn reverb tone wetLevel dryLevel; do
        grep -q "^$id " <<< "$out" || fail "$1 --list-params does not list $id"
    done
}

# manual_opens HOME BINARY EXPECTED: what FILE > User Manual opens for a user whose home
# is HOME, in the plug-in at BINARY, is the file EXPECTED, and it is the built manual.
manual_opens()
{
    local home=$1 binary=$2 expected=$3 out
    out=$(HOME="$home" "$DALVUNE_MANUAL_LOOKUP" "$binary" 2>&1) || true

    if [ "$out" != "$expected" ]; then
        fail "FILE > User Manual in $binary (home $home) opens \"$out\", not $expected"
    elif ! cmp -s -- "$DALVUNE_BUILT_MANUAL" "$expected"; then
        fail "$expected is not the built manual"
    fi
}

# The manual an install for every user leaves in the system's documentation folder,
# which a lookup finds whatever it is given: a check that expects none expects it.
system_manual=/usr/share/doc/dalvune-tq5190/"DalvuneTQ5190 Manual.pdf"

# manual_missing HOME BINARY: with no copy for that user and binary, the menu shows
# the designed message, naming the place in HOME's documents folder.
manual_missing()
{
    local home=$1 binary=$2 out
    if [ -f "$system_manual" ]; then
        manual_opens "$home" "$binary" "$system_manual"
        return
    fi
    if out=$(HOME="$home" "$DALVUNE_MANUAL_LOOKUP" "$binary" 2>&1); then
        fail "FILE > User Manual in $binary (home $home) found $out where no copy should be"
    fi
    [ "$out" = "User manual on: \"$home/Documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf\" is not available." ] \
        || fail "FILE > User Manual in $binary (home $home) says: $out"
}
