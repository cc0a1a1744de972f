#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, then runs each target
# for a bounded time from its seeds. Any crash, leak, hang (a run longer than
# 10 s) or sanitizer report fails the run; the input is left in
# <build>/findings/<target>/ and belongs, once fixed, in fuzz/regressions/.
#   FUZZ_SECONDS  time per target (60)
#   FUZZ_TARGETS  targets to run, space-separated (all)
set -euo pipefail
fuzz_dir=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)

CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLINTMOOR_FUZZ=ON -DGLINTMOOR_BENCH=OFF ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$fuzz_dir" -j "$jobs"

targets=${FUZZ_TARGETS:-$(cd "$root/fuzz/targets" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for name in $targets; do
  corpus="$fuzz_dir/corpus/$name"
  findings="$fuzz_dir/findings/$name"
  log="$fuzz_dir/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  echo "== fuzz_$name for ${seconds}s (log: $log)"
  # New inputs go to the first folder; seeds and past findings are only read.
  if "$fuzz_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/" \
       "$corpus" "$root/fuzz/seeds/$name" $( [ -d "$root/fuzz/regressions/$name" ] && echo "$root/fuzz/regressions/$name" ) \
       >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tail -2 || true
  else
    echo "!! fuzz_$name failed: see $log and $findings/"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
