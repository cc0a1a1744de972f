#!/usr/bin/env bash
# Builds the demo content into <build>/media: the hand-written sources of
# content/ copied as loose files, then whatever the content generators add.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
media="$build_dir/media"

mkdir -p "$media"
if [ -d "$root/content/media" ]; then
  cp -a "$root/content/media/." "$media/"
fi

# Demo sounds and music, synthesised and encoded to Ogg Vorbis.
"$build_dir/content/tools/soundgen/soundgen" "$media/sounds"
