#!/usr/bin/env bash
# Builds the demo content into <build>/media: the hand-written sources of
# content/ copied as loose files, then whatever the content generators add;
# and the desktop icon, which is installed beside the game, not read by it,
# into <build>/icons.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
media="$build_dir/media"

mkdir -p "$media"
if [ -d "$root/content/media" ]; then
  cp -a "$root/content/media/." "$media/"
fi

# Demo images: gems, tiles, cursor and logo in every image format the engine
# reads; the desktop icon in the icon theme's sizes.
"$build_dir/content/tools/imagegen/imagegen" "$media" "$build_dir/icons"

# Font atlases and font scripts, rasterised from DejaVu (fonts-dejavu-core).
"$build_dir/content/tools/fontgen/fontgen" "$media"

# Demo sounds and music, synthesised and encoded to Ogg Vorbis.
"$build_dir/content/tools/soundgen/soundgen" "$media/sounds"

# Demo videos encoded to Ogg Theora, with the test pattern's sound track.
"$build_dir/content/tools/videogen/videogen" "$media"

# The archives come last, after every generator has added its files: the same
# content as the loose files, except config.lua, which stays loose so it can be
# edited without repacking. The XML files under config/ are packed like the
# rest and the archive copy wins, so edit them under content/ and run make
# content again.
packer="$build_dir/tools/kxp_pack/kxp_pack"
list_archive_files() {
  (cd "$media" && find . -type f ! -name data.kxp ! -name data.zip ! -name config.lua ! -name '*.tmp' \
     | sed 's|^\./||' | LC_ALL=C sort)
}
rm -f "$media/data.kxp" "$media/data.zip"
if [ -x "$packer" ]; then
  list_archive_files | "$packer" "$media/data.kxp" "$media" >/dev/null
else
  echo "make-content: $packer not built; no data.kxp" >&2
fi
list_archive_files | (cd "$media" && zip -q -X data.zip -@)
