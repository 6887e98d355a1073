#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, into build-fuzz/ or $BRINDLE_FUZZ_BUILD_DIR) and runs
# each for SECONDS (default 60) on its corpus in fuzz/corpus/NAME/. New inputs the fuzzer
# finds go to the build folder, not into the committed corpus; a crash leaves its input in
# build-fuzz/crashes/ and makes the script fail.
#
#   fuzz/run.sh [SECONDS] [NAME...]      e.g. fuzz/run.sh 600 library index
#   SECONDS 0 replays each committed corpus once, without searching for new inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDLE_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true

if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRINDLE_BUILD_FUZZ=ON -DBRINDLE_BUILD_GUI=OFF -DBRINDLE_BUILD_TESTS=OFF \
    -DBRINDLE_BUILD_BENCH=OFF >/dev/null
fi
nice cmake --build "$build" -j "$(nproc)" --target fuzz

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    [[ -x "$build/fuzz/${name}_fuzz" ]] && names+=("$name")
  done
fi

mkdir -p "$build/crashes"
failed=0
for name in "${names[@]}"; do
  work="$build/fuzz-work/$name"
  mkdir -p "$work" "$root/fuzz/corpus/$name"
  log="$build/fuzz-work/$name.log"
  length=(-max_total_time="$seconds")
  [[ "$seconds" == 0 ]] && length=(-runs=0)
  if nice "$build/fuzz/${name}_fuzz" "${length[@]}" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
      "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no failure"
  else
    echo "fuzz $name: FAILED (log: $log)"
    grep -E 'ERROR|broken:|SUMMARY|Test unit written' "$log" | head -n 8
    failed=1
  fi
done
exit "$failed"
