#!/usr/bin/env bash
# Runs every test of a build folder with ctest, side by side, the slowest
# first: a process per test, and each test program once more with all its
# tests in one process in shuffled order (the *.one_process* tests, a long
# program's cut into parts), which shows tests that lean on each other. The
# campaign walk's chunks start before all else. The tests that open windows
# or draw share an X display with a window manager, as a player's desktop is;
# those that assert on window focus (the *_serial programs) each get a display
# of their own (scripts/with-display.sh). Sound goes to OpenAL Soft's null
# output.
#
# The run has a temporary folder of its own: whatever a test leaves in it
# fails the run. Further arguments go to ctest (`-R '^Tour\.'` runs the
# player's tour alone). JOBS caps the tests run side by side; GTEST_SEED
# replays the shuffled order of an earlier run.
set -euo pipefail
build_dir=${1:-build}
shift || true
scripts=$(cd "$(dirname "$0")" && pwd)

export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
# Only read by sanitizer builds.
export LSAN_OPTIONS="suppressions=$scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start
# 16 bytes into a page for an old glibc layout and reads a bogus range from
# the words before it; the leak checker then faults while scanning that range
# at exit ("Tracer caught signal 11"), after a test that passed. Leaving
# __tls_get_addr alone avoids the misreading; the blocks themselves are heap
# memory the checker still sees.
export ASAN_OPTIONS="intercept_tls_get_addr=0"

# shellcheck source=with-display.sh
source "$scripts/with-display.sh"
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/glintmoor-run-XXXXXX")
cleanup() {
  stop_display
  rm -rf "$run_tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The single-instance lock once fell back to a folder of the system's
# temporary folder named after the user when XDG_RUNTIME_DIR was unset, where
# the run's own temporary folder does not see it: one that appears during the
# run fails it too.
user_lock=/tmp/glintmoor-$(id -u)
user_lock_before=$([ -e "$user_lock" ] && echo yes || true)

start_display
export TMPDIR=$run_tmp

# The order of the one-process runs is drawn once per run and printed.
seed=${GTEST_SEED:-$((RANDOM % 99999 + 1))}
export GTEST_RANDOM_SEED=$seed
echo "The one-process runs shuffle their tests with seed $seed (GTEST_SEED=$seed replays it)."

cd "$build_dir"
status=0
ctest --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" "$@" || status=$?

left=$(find "$run_tmp" -mindepth 1 -maxdepth 1 -printf '  %f\n')
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder:" >&2
  echo "$left" >&2
  status=1
fi
if [ -z "$user_lock_before" ] && [ -e "$user_lock" ]; then
  echo "The tests left $user_lock in the system's temporary folder" >&2
  status=1
fi
exit "$status"
