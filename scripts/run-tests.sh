#!/usr/bin/env bash
# Runs every test of a build folder: a private X server for the tests that
# open windows or draw, OpenAL Soft's null output for sound, then ctest (a
# process per test), then each test program once more with all its tests in
# one process in shuffled order, which shows tests that lean on each other.
# Further arguments go to ctest alone (`-R Tour` runs the player's tour) and
# skip the one-process runs. JOBS caps the tests ctest runs side by side.
set -euo pipefail
build_dir=${1:-build}
shift || true

export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
# Only read by sanitizer builds.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start
# 16 bytes into a page for an old glibc layout and reads a bogus range from
# the words before it; the leak checker then faults while scanning that range
# at exit ("Tracer caught signal 11"), after a test that passed. Leaving
# __tls_get_addr alone avoids the misreading; the blocks themselves are heap
# memory the checker still sees.
export ASAN_OPTIONS="intercept_tls_get_addr=0"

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
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
if [ "$#" -gt 0 ]; then
  exit 0
fi

# The programs whose tests share the display run side by side; the *_serial
# ones assert on window focus and each run alone after them.
programs=$(find . -path ./CMakeFiles -prune -o -type f -perm -u+x -name '*_tests' -print | LC_ALL=C sort)
serial_programs=$(find . -path ./CMakeFiles -prune -o -type f -perm -u+x -name '*_tests_serial' -print | LC_ALL=C sort)
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/glintmoor-test-logs-XXXXXX")
trap 'cleanup; rm -rf "$log_dir"' EXIT
# The order is drawn once per run and printed, so a failure can be replayed
# with GTEST_SEED=<seed>.
seed=${GTEST_SEED:-$((RANDOM % 99999 + 1))}
one_process() {
  local program=$1
  local log="$log_dir/$(basename "$program").log"
  if "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1; then
    echo "one process, shuffled with seed $seed: $program passed"
  else
    echo "one process, shuffled with seed $seed: $program FAILED" >&2
    cat "$log" >&2
    return 1
  fi
}
failed=0
pids=()
for program in $programs; do
  one_process "$program" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
for program in $serial_programs; do
  one_process "$program" || failed=1
done
exit "$failed"
