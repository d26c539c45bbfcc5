#!/usr/bin/env bash
# Starts the Standalone app (which opens the editor in its window), lets it run for a
# few seconds and closes it: it must still be running when asked to quit.
set -u
app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$app" &
pid=$!
sleep 5

if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the Standalone app ended by itself with status $?"
    exit 1
fi

kill "$pid"
wait "$pid" 2>/dev/null
echo "the Standalone app ran with its editor open"
