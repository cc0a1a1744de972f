#!/usr/bin/env bash
# Fails when program code outside platform/ includes an operating-system,
# SDL or OpenGL header: the rest of the tree reaches the system only through
# platform/. Tests, benchmarks and fuzz harnesses may drive SDL and POSIX
# directly.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

posix='unistd\.h|fcntl\.h|pthread\.h|dirent\.h|dlfcn\.h|execinfo\.h|ucontext\.h|poll\.h|sched\.h|semaphore\.h|termios\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|libgen\.h|spawn\.h|syslog\.h|utime\.h|strings\.h|wordexp\.h|mqueue\.h|aio\.h|netdb\.h|(sys|netinet|arpa)/[^">]*'
linux='(linux|asm|asm-generic)/[^">]*|link\.h|elf\.h'
sdl='SDL[^">]*|SDL2/[^">]*'
gl='(GL|GLES|GLES2|GLES3|EGL|KHR|epoxy|glad)/[^">]*'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($posix|$linux|$sdl|$gl)[\">]"

dirs=()
for d in engine/src game/src tools content; do
  if [ -d "$d" ]; then dirs+=("$d"); fi
done
found=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.c' --exclude='*_test.cpp' \
  "$pattern" "${dirs[@]}" || true)
if [ -n "$found" ]; then
  echo "System headers outside platform/ (put the call behind platform/ instead):"
  echo "$found"
  exit 1
fi
echo "No system headers outside platform/."
