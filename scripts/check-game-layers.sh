#!/usr/bin/env bash
# Fails when a folder of game/src/game includes a folder that is not below it.
# The folders are layers, bottom first: the common vocabulary (shell), the
# shared windows and widget helpers, the board, level play, power-ups, the
# screens and the logo, and on top the application that creates them all.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/game/src/game"

layers="shell widgets core level powerups screens:logo_state app"

# Includes that still reach upwards, each to be turned into an interface or a
# message the lower layer owns. Listed as "file -> included header"; the list
# may only shrink: an entry that no longer occurs fails the check as well.
known="
level/bottle_level_mode.cpp -> game/powerups/bonus_manager.h
level/game_state.cpp -> game/powerups/bonus_token_components.h
level/ingame_booster_panel.cpp -> game/powerups/booster.h
level/ingame_booster_panel.cpp -> game/powerups/booster_system.h
level/ingame_interface.cpp -> game/screens/start_level_ui.h
level/match3_game_extension.cpp -> game/powerups/bonus_manager.h
level/match3_game_extension.cpp -> game/powerups/booster_system.h
level/match3_game_extension.cpp -> game/powerups/totems_manager.h
level/match3_game_extension.cpp -> game/powerups/totems_panel.h
shell/achivment_target.cpp -> game/core/game_element_def.h
shell/achivment_target.cpp -> game/core/game_field_token_component.h
shell/achivment_target.cpp -> game/core/game_field_token_component_def.h
"

declare -A rank
r=0
for layer in $layers; do
  for folder in ${layer//:/ }; do rank[$folder]=$r; done
  r=$((r + 1))
done

status=0
found=""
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
      entry="$file -> $header"
      if grep -qxF "$entry" <<<"$known"; then
        found+="$entry"$'\n'
      else
        echo "$entry: $target is not below $folder"
        status=1
      fi
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/' "$folder" || true)
done

while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  if ! grep -qxF "$entry" <<<"$found"; then
    echo "$entry no longer reaches upwards: remove it from the known list in $0"
    status=1
  fi
done <<<"$known"

if [ "$status" -eq 0 ]; then
  echo "The game's folders include downwards only ($(grep -c . <<<"$known") known upward includes left)."
fi
exit "$status"
