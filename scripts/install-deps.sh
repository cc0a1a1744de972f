#!/usr/bin/env bash
# Installs the Debian packages the build, the content tools and the tests
# need (`make run`, `make test`, `make test-asan`); with "fuzz", also what
# only the libFuzzer build needs (`make fuzz`).
# Safe to run twice: packages already present are left alone and apt is only
# asked when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  # The linker the build uses when it is there (much faster than GNU ld on
  # the test programs).
  mold
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-dev
  liblua5.1-0-dev lua5.1
  libpugixml-dev
  libpng-dev libjpeg-dev zlib1g-dev libminizip-dev zip unzip
  libogg-dev libvorbis-dev libtheora-dev
  libutfcpp-dev
  libopenal-dev
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The tests' X displays and their window manager, and the install test's
  # look at the started game.
  xvfb xauth openbox x11-utils xdotool x11-apps imagemagick desktop-file-utils
  # The X fonts SDL draws its message boxes with on a bare X server.
  xfonts-base
  fonts-dejavu-core libfreetype-dev
)
for group in "$@"; do
  case "$group" in
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  *)
    echo "$0: unknown group $group (known: fuzz)" >&2
    exit 2
    ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
