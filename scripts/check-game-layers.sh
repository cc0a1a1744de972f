#!/usr/bin/env bash
# Fails when a folder of game/src/game includes a folder that is not below it.
# The folders are layers, bottom first: the common vocabulary (shell), the
# shared windows and widget helpers, the board, level play, power-ups, the
# screens and the logo, and on top the application that creates them all.
# A lower layer reaches a higher one only through an interface or a message
# it owns itself (level/level_add_ons.h, the names in shell/game_message.h).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/game/src/game"

layers="shell widgets core level powerups screens:logo_state app"

declare -A rank
r=0
for layer in $layers; do
  for folder in ${layer//:/ }; do rank[$folder]=$r; done
  r=$((r + 1))
done

status=0
for dir in */; do
  folder=${dir%/}
  if [ -z "${rank[$folder]+x}" ]; then
    echo "game/src/game/$folder is in no layer: add it to $0"
    status=1
    continue
  fi
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    file=${line%%:*}
    header=$(sed -E 's/.*#include "(game\/[^"]+)".*/\1/' <<<"${line#*:}")
    target=$(cut -d/ -f2 <<<"$header")
    if [ "$target" = "$folder" ]; then continue; fi
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$file -> $header: $target is not below $folder"
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/' "$folder" || true)
done

if [ "$status" -eq 0 ]; then
  echo "The game's folders include downwards only."
fi
exit "$status"
