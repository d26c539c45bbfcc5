#!/usr/bin/env bash
# Runs a test program that opens windows: on the display there is, or on a private
# Xvfb server when there is none (CI).
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$@"
