#!/usr/bin/env bash
# Rebuilds the seed corpora of fuzz/seeds/ from the content a build made
# (make content): small valid files of every kind, and archives packed from a
# few of them by our own packer. Seeds of formats no content tool writes (the
# archive record, the save files, the patch lists and the layout scripts) are
# written by hand after the tests' own fixtures and kept as they are.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
media="$build_dir/media"
seeds="$root/fuzz/seeds"

copy() { # target file...
  local target=$1; shift
  mkdir -p "$seeds/$target"
  for f in "$@"; do cp "$f" "$seeds/$target/$(basename "$f")"; done
}

copy png_image "$media"/textures/{cursor,tiles,particle_glow,token_white,token_red}.png
copy jpeg_image "$media"/textures/logo_image.jpg "$media"/textures/logo_a_image.jpg
cat "$media"/textures/logo_image.jpg "$media"/textures/logo_a_image.jpg > "$seeds/jpeg_image/logo_with_alpha.jpg"
copy dds_image "$media"/textures/tokens_atlas.dds
copy kxt_image "$media"/textures/tiles.kxt "$media"/textures/token_red.kxt
copy ogg_vorbis "$media"/sounds/button_clicked.ogg "$media"/sounds/gem_out.ogg
copy lua_script "$media"/config.lua "$media"/sprites/cursor.lua "$media"/particles/trail_path.lua \
  "$media"/fonts/*.lua
copy xml_data_reader "$media"/config/*.xml "$media"/text/en/font_settings.xml
copy particle_effect "$media"/particles/*_fx.xml

# Archives of a few small files, packed as make-content.sh packs data.kxp and data.zip.
small="config.lua sprites/cursor.lua textures/cursor.png textures/tiles.png"
mkdir -p "$seeds/kxp_archive" "$seeds/zip_reader"
printf '%s\n' $small | "$build_dir/tools/kxp_pack/kxp_pack" "$seeds/kxp_archive/small.kxp" "$media" >/dev/null
rm -f "$seeds/zip_reader/small.zip"
(cd "$media" && printf '%s\n' $small | zip -q -X "$seeds/zip_reader/small.zip" -@)
(cd "$media" && printf '%s\n' $small | zip -q -X -0 "$seeds/zip_reader/stored.zip" -@)
copy level_file "$media"/levels/*.xml
copy ogg_theora "$media"/videos/*.ogv
copy scene_file "$media"/scenes/*.xml
