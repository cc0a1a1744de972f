#!/usr/bin/env bash
# Fails when a folder of game/src/game includes a folder that is not below it.
# The folders are layers, bottom first: the common vocabulary (shell), the
# shared windows and widget helpers, the board, level play, power-ups, the
# screens and the logo, and on top the application that creates them all.
# A lower layer reaches a higher one only through an interface or a message
# it owns itself (level/level_add_ons.h, the names in shell/game_message.h).
# One grep and one awk read every include line: a process per line made the
# check take minutes on a busy machine.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/game/src/game"

layers="shell widgets core level powerups screens:logo_state app"

status=0
folders=()
for dir in */; do
  folder=${dir%/}
  case " ${layers//:/ } " in
  *" $folder "*) folders+=("$folder") ;;
  *)
    echo "game/src/game/$folder is in no layer: add it to $0"
    status=1
    ;;
  esac
done

if [ ${#folders[@]} -gt 0 ]; then
  if ! { grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/' -- "${folders[@]}" || true; } |
    awk -v layers="$layers" '
      BEGIN {
        n = split(layers, layer, " ")
        for (i = 1; i <= n; i++) {
          m = split(layer[i], names, ":")
          for (j = 1; j <= m; j++) rank[names[j]] = i - 1
        }
        bad = 0
      }
      {
        colon = index($0, ":")
        file = substr($0, 1, colon - 1)
        line = substr($0, colon + 1)
        folder = file
        sub(/\/.*/, "", folder)
        if (!match(line, /"game\/[^"]+"/)) next
        header = substr(line, RSTART + 1, RLENGTH - 2)
        split(header, part, "/")
        target = part[2]
        if (target == folder) next
        if (!(target in rank) || rank[target] >= rank[folder]) {
          print file " -> " header ": " target " is not below " folder
          bad = 1
        }
      }
      END { exit bad }'; then
    status=1
  fi
fi

if [ "$status" -eq 0 ]; then
  echo "The game's folders include downwards only."
fi
exit "$status"
