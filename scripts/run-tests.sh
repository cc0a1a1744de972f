#!/usr/bin/env bash
# Runs every test of a build folder: a private X server for the tests that
# open windows or draw, OpenAL Soft's null output for sound, then ctest.
# Further arguments go to ctest (`-R Tour` runs the player's tour alone).
set -euo pipefail
build_dir=${1:-build}
shift || true

export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
# Only read by sanitizer builds.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Find a free display number and start Xvfb on it.
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":${n}"
    break
  fi
done
for _ in $(seq 1 50); do
  if [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ]; then break; fi
  sleep 0.1
done

cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" "$@"
