# Shared by scripts/install.sh and scripts/package.sh (sourced, from the repository's
# root): the build folder they install or package from, and how the package strips.

jobs=$(nproc 2>/dev/null || echo 2)

# Strips binaries in place as Debian's dh_strip does: what the package ships, and
# what its test compares the package with. A cross build's binaries take its own
# strip (named in its CMake cache, as package.sh sets strip_program from it).
strip_program=strip
strip_as_debian()
{
    "$strip_program" --strip-unneeded --remove-section=.comment --remove-section=.note "$@"
}

# Builds the folder when it has never been configured, else brings it up to date
# (a no-op when nothing changed). A folder that belongs to another user (a
# `sudo ... --system` after building as oneself) is installed as it is: building in
# it as root would leave files its owner cannot replace.
ensure_built()
{
    local build=$1

    if [ ! -f "$build/CMakeCache.txt" ]; then
        if [ "$build" = "build" ]; then
            bash scripts/build.sh
        elif [ "$build" = "build-arm64" ]; then
            # The cross build's folder is configured by its own script only: a plain
            # configure here would make a build for this machine under its name.
            bash scripts/build-arm64.sh
        else
            bash scripts/install-deps.sh
            cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 \
                || { cat "$build.configure.log"; exit 1; }
            rm -f "$build.configure.log"
            cmake --build "$build" --parallel "$jobs"
        fi
    elif [ -O "$build" ]; then
        echo "Bringing $build up to date (log: $build/install-build.log)..."
        cmake --build "$build" --parallel "$jobs" > "$build/install-build.log" 2>&1 \
            || { tail -n 40 "$build/install-build.log"; exit 1; }
    else
        echo "Not rebuilding $build: it belongs to another user; installing what it holds."
    fi
}

# Reconfigures the folder for an install layout (system or user) unless it already
# has it: the install rules, and the package made from them, follow the layout.
use_install_layout()
{
    local build=$1 layout=$2 current
    current=$(sed -n 's/^DALVUNE_INSTALL_LAYOUT:[A-Z]*=//p' "$build/CMakeCache.txt")

    if [ "$current" != "$layout" ]; then
        cmake -S . -B "$build" "-DDALVUNE_INSTALL_LAYOUT=$layout" > "$build/configure-layout.log" 2>&1 \
            || { cat "$build/configure-layout.log"; exit 1; }
    fi
}
