#!/usr/bin/env bash
# Installs a build into a packager's staging folder (DESTDIR), checks the
# desktop entry and icons, then starts the installed `glintmoor` command from
# another folder with the install folder read-only, waits until its window
# shows a drawn frame, closes it, and checks that it ended normally and wrote
# nothing beside itself. Needs DISPLAY, a display of its own with a window
# manager (ctest runs it through scripts/with-display.sh): a game that does
# not get the focus stays inactive and draws nothing.
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
# How long the game may take to draw under a loaded test run.
timeout_seconds=${INSTALL_TEST_TIMEOUT:-120}

if [ -z "${DISPLAY:-}" ]; then
  echo "test-install: no display; skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/glintmoor-test-install-XXXXXX")
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "test-install: $*" >&2
  if [ -f "$work/game.log" ]; then tail -n 30 "$work/game.log" >&2; fi
  exit 1
}

prefix=/opt/glintmoor
root="$work/stage$prefix"
if ! DESTDIR="$work/stage" cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi
[ -L "$root/bin/glintmoor" ] || fail "no glintmoor link in $prefix/bin"
[ -x "$root/lib/glintmoor/glintmoor" ] || fail "no program in $prefix/lib/glintmoor"
[ -f "$root/lib/glintmoor/media/config.lua" ] || fail "no media beside the program"

# The desktop entry names a command and an icon that the install provides.
entry="$root/share/applications/glintmoor.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not in $prefix/bin"
icons=("$root"/share/icons/hicolor/*/apps/"$icon_name".png)
[ -f "${icons[0]}" ] || fail "no icon $icon_name in the hicolor theme"
have_48=no
for icon in "${icons[@]}"; do
  folder=${icon%/apps/*}
  folder=${folder##*/}
  size=$(identify -format '%wx%h' "$icon")
  [ "$size" = "$folder" ] || fail "$icon is $size, not $folder"
  if [ "$folder" = 48x48 ]; then have_48=yes; fi
done
# The icon theme's fallback size, which every application must provide.
[ "$have_48" = yes ] || fail "no 48x48 icon"

chmod -R a-w "$root"
listing() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort); }
listing >"$work/before"

mkdir -p "$work/elsewhere" "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
# Started the way the desktop entry starts it: its Exec command found on PATH.
(
  cd "$work/elsewhere"
  exec env PATH="$root/bin:$PATH" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
    GLINTMOOR_LOG=stderr "$exec_name" >"$work/game.log" 2>&1
) &
game_pid=$!

# Only this process's windows count.
drawn=no
deadline=$((SECONDS + timeout_seconds))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before drawing a frame"
  for window in $(xdotool search --pid "$game_pid" 2>/dev/null || true); do
    brightest=$(xwd -silent -id "$window" 2>/dev/null | convert xwd:- -format '%[fx:maxima]' info: 2>/dev/null || true)
    if [ -n "$brightest" ] && [ "$brightest" != 0 ]; then drawn=yes; fi
  done
  if [ "$drawn" = yes ]; then break; fi
  sleep 0.5
done
[ "$drawn" = yes ] || fail "no drawn frame within ${timeout_seconds}s"

# SIGTERM reaches the game as the window's close request.
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status after being closed"

listing >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the game changed its install folder"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into its working folder: $(ls -A "$work/elsewhere")"
[ -n "$(ls -A "$work/data")" ] || fail "the game saved nothing into the per-user folder"
echo "test-install: the installed game drew its first frame and closed cleanly"
