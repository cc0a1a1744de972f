#!/usr/bin/env bash
# Runs a command on an X display of its own, as a player's desktop is: a fresh
# Xvfb with openbox managing its windows. Xvfb picks its own free display
# number (-displayfd), so any number of runs can start side by side, on this
# machine shared with other users' test runs too. Both go when the command
# ends; the command's exit status is the script's.
#
#   scripts/with-display.sh build/game/m3_tests_serial --gtest_filter='Tour.*'
#
# ctest runs every test of a *_serial program through it (see
# glintmoor_add_tests): those tests assert on window focus, so each needs a
# display no other test's window can take it from. Asked only for the list of
# a program's tests (--gtest_list_tests), it runs the program without one.
#
# Sourced, it defines start_display and stop_display for scripts that keep one
# display for many commands (run-tests.sh).
#
# GLINTMOOR_TEST_SCREEN sets the screen (1280x1024x24).

# Starts Xvfb and openbox and exports DISPLAY; 1 with a message when either
# does not come up. The time-outs are for a machine far busier than any test
# run needs: both are ready in well under a second.
start_display() {
  local screen=${GLINTMOOR_TEST_SCREEN:-1280x1024x24}
  local number=""
  # Xvfb writes the display number to the pipe once it takes connections.
  exec {display_fd}< <(exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>/dev/null)
  display_xvfb_pid=$!
  if ! read -r -t 120 number <&"$display_fd" || [ -z "$number" ]; then
    exec {display_fd}<&-
    echo "with-display: Xvfb did not start" >&2
    stop_display
    return 1
  fi
  exec {display_fd}<&-
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  display_wm_pid=$!
  local tries
  for tries in $(seq 1 2400); do
    if xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    if ! kill -0 "$display_wm_pid" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  echo "with-display: openbox did not start on $DISPLAY" >&2
  stop_display
  return 1
}

stop_display() {
  local pid
  for pid in ${display_wm_pid:-} ${display_xvfb_pid:-}; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in ${display_wm_pid:-} ${display_xvfb_pid:-}; do
    wait "$pid" 2>/dev/null || true
  done
  display_wm_pid=""
  display_xvfb_pid=""
}

if [[ "${BASH_SOURCE[0]}" != "$0" ]]; then
  return 0
fi

set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

trap stop_display EXIT
start_display
# The command runs in the background so that a signal (ctest ending a test
# past its time-out) reaches this script at once: it passes the signal on and
# the display goes with it.
"$@" &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; exit 143' TERM
trap 'kill -INT "$command_pid" 2>/dev/null; exit 130' INT
status=0
wait "$command_pid" || status=$?
exit "$status"
