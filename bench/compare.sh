#!/usr/bin/env bash
# Speed comparisons of Brindle's operations with standard tools on the same data.
#
#   bench/compare.sh [COMPARISON...]     (all comparisons when none is named)
#
# BUILD_DIR: the build folder with the bench programs (default: build). BENCH_DIR: where
# corpora are made once and kept (default: /tmp/brindle-bench). Each comparison is one
# function named compare_<what>; it prints one line: ours, the reference, and the ratio.
# TIMES: what the comparisons of two commands measured in turns take, "wall" (default) or
# "cpu" (user + system, steadier on a shared machine).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
BENCH_DIR=${BENCH_DIR:-/tmp/brindle-bench}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.py}

# corpus NAME POSTS [OPTIONS...]: prints the folder of a group made by make-corpus.py (made
# on first use; a program folder with the groups file lies in NAME-home).
corpus() {
  local name=$1 posts=$2
  shift 2
  local group=$BENCH_DIR/$name
  if [[ ! -f $group/Index.txt ]]; then
    rm -rf "$group" "$group-home"
    mkdir -p "$BENCH_DIR"
    "$MAKE_CORPUS" --posts "$posts" --out "$group" --home "$group-home" "$@" >&2
  fi
  echo "$group"
}

# reference_ms COMMAND [PREPARE]: the mean wall time of a shell command, in milliseconds
# (hyperfine); PREPARE runs before each run, untimed.
reference_ms() {
  local json
  json=$(mktemp)
  hyperfine --warmup 2 --min-runs 10 --style none --export-json "$json" \
    ${2:+--prepare "$2"} "$1" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"]*1000)' \
    "$json"
  rm -f "$json"
}

# benchmark_ms PROGRAM FILTER: the mean real time of one Google Benchmark, in milliseconds (a
# benchmark that measures the process's CPU time is named with "/process_time" after it).
benchmark_ms() {
  "$BUILD_DIR/bench/$1" --benchmark_filter="^$2(/process_time)?\$" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
runs = json.load(sys.stdin)["benchmarks"]
mean = next(r for r in runs if r.get("aggregate_name") == "mean")
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[mean["time_unit"]]
print(mean["real_time"] * scale)'
}

# pair_ms OURS REFERENCE [PREPARE_OURS PREPARE_REFERENCE]: the mean times (TIMES) of two shell
# commands measured in turns (three rounds, each timing both), in milliseconds: "ours ref".
pair_ms() {
  local json round
  local -a ours=() refs=() prepare=()
  [[ $# -ge 4 ]] && prepare=(--prepare "$3" --prepare "$4")
  for round in 1 2 3; do
    json=$(mktemp)
    hyperfine --warmup 1 --runs 5 --style none --export-json "$json" "${prepare[@]}" \
      "$1" "$2" >/dev/null
    read -r o r < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]
t = (lambda x: x["user"] + x["system"]) if sys.argv[2] == "cpu" else (lambda x: x["mean"])
print(t(r[0])*1000, t(r[1])*1000)' "$json" "${TIMES:-wall}")
    ours+=("$o")
    refs+=("$r")
    rm -f "$json"
  done
  python3 -c 'import statistics,sys; o=[float(x) for x in sys.argv[1].split()]; r=[float(x) for x in sys.argv[2].split()]
print(statistics.median(o), statistics.median(r))' "${ours[*]}" "${refs[*]}"
}

# report WHAT OURS_MS REFERENCE REFERENCE_MS
report() {
  python3 -c 'import sys; o, r = float(sys.argv[2]), float(sys.argv[4])
print(f"{sys.argv[1]}: {o:.1f} ms, {sys.argv[3]} {r:.1f} ms, ratio {o / r:.2f}")' "$@"
}

# Loading the topic list of a group of 100,000 posts (first load of a run, and a later load)
# against sorting the same Index.txt with sort -r (byte order).
compare_topic_list_load() {
  local group sort_ms
  group=$(corpus posts-100k 100000)
  sort_ms=$(reference_ms "LC_ALL=C sort -r '$group/Index.txt' >/dev/null")
  export BRINDLE_BENCH_GROUP=$group
  report "topic list, first load" "$(benchmark_ms topic_list_bench BM_TopicListFirstLoad)" \
    "sort -r" "$sort_ms"
  report "topic list, later load" "$(benchmark_ms topic_list_bench BM_TopicListLaterLoad)" \
    "sort -r" "$sort_ms"
}

# Listing the topics of the group of 100,000 posts (brindle-cli topics, a whole process that
# loads and sorts the list) against sorting the same Index.txt with sort -r.
compare_topics() {
  local group home times
  group=$(corpus posts-100k 100000)
  home=$group-home
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 topics >/dev/null 2>&1" \
    "LC_ALL=C sort -r '$group/Index.txt' >/dev/null")
  report "topics, 100,000 posts" "${times[0]}" "sort -r" "${times[1]}"
}

# A title search of the group of 100,000 posts for a word in three titles (brindle-cli search,
# a whole process) against grep -iF over the same Index.txt.
compare_search_titles_process() {
  local group home times
  group=$(corpus posts-100k 100000)
  home=$group-home
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search anansami >/dev/null 2>&1" \
    "grep -iF anansami '$group/Index.txt' >/dev/null")
  report "title search, 100,000 posts, whole process" "${times[0]}" "grep -iF" "${times[1]}"
}

# Parking the group of 20,000 posts with brindle-cli park against gzip -6 over the same post
# bytes (the post files one after another). Each park run starts from the unparked groups file
# and no library.
compare_parking() {
  local group home posts groups park_ms gzip_ms
  group=$(corpus posts-20k 20000)
  home=$group-home
  posts=$BENCH_DIR/posts-20k.bin
  groups=$BENCH_DIR/posts-20k-groups.ini
  [[ -f $groups ]] || cp "$home/Brindle.ini" "$groups"
  [[ -f $posts ]] || find "$group" -maxdepth 1 -name '*.txt' ! -name Index.txt -print0 |
    sort -z | xargs -0 cat >"$posts"
  park_ms=$(reference_ms "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 --yes park 2>/dev/null" \
    "cp '$groups' '$home/Brindle.ini'; rm -rf '$home/PackedLibs'")
  gzip_ms=$(reference_ms "gzip -6 -c '$posts' >/dev/null")
  cp "$groups" "$home/Brindle.ini"
  rm -rf "$home/PackedLibs"
  report "parking 20,000 posts" "$park_ms" "gzip -6" "$gzip_ms"
}

# Full-text search of the group of 20,000 posts for a word in few posts (brindle-cli search
# --full) against grep -rliF on the same folder, as whole processes.
compare_search_full() {
  local group home times
  group=$(corpus posts-20k 20000)
  home=$group-home
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full someone1234 >/dev/null 2>&1" \
    "grep -rliF someone1234 '$group' >/dev/null")
  report "full-text search, 20,000 posts" "${times[0]}" "grep -rliF" "${times[1]}"
}

# A title-only search over 100,000 entries (in process) against its budget of 30 ms.
compare_search_titles() {
  local group
  group=$(corpus posts-100k 100000)
  report "title search, 100,000 entries" \
    "$(BRINDLE_BENCH_HOME=$group-home benchmark_ms search_bench BM_TitleSearchRareWord)" \
    "budget" 30
}

# The duplicate check of the 20,000 posts with the 50,000-entry dictionary (brindle-cli
# dupcheck) against jdupes -r on the same folder: a check after an earlier one (which kept
# every post's fingerprint), and a first check (no fingerprints kept).
compare_dupcheck() {
  local group home times
  group=$(corpus posts-20k 20000)
  home=$group-home
  [[ -f $home/MD5Data.dat ]] || "$BUILD_DIR/src/brindle-cli" dict build \
    "$(dirname "$MAKE_CORPUS")/keywords-50k.gbk.txt" -o "$home/MD5Data.dat"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 dupcheck >/dev/null 2>&1" \
    "jdupes -r '$group' >/dev/null")
  report "duplicate check, 20,000 posts, checked before" "${times[0]}" "jdupes -r" "${times[1]}"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 dupcheck >/dev/null 2>&1" \
    "jdupes -r '$group' >/dev/null" "rm -f '$XDG_CACHE_HOME'/brindle/posts-20k-*.fingerprints" true)
  report "duplicate check, 20,000 posts, first check" "${times[0]}" "jdupes -r" "${times[1]}"
}

# Importing 5,000 posts (brindle-cli import) into an empty group and into groups that list
# 20,000 and 100,000 posts, and 20,000 posts into a group of 100 "tip_" posts (the names grow past
# tip_9999, where the greatest entry in the list's order stops growing), against cp -r of the
# same folder.
compare_import() {
  local source big hundred old home times
  source=$(corpus posts-5k 5000 --seed 11)
  big=$(corpus posts-20k 20000)
  home=$BENCH_DIR/import-home
  mkdir -p "$home"
  printf '[Target]\r\nFolder=Target\r\n' >"$home/Brindle.ini"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' import '$source' >/dev/null 2>&1" \
    "cp -r '$source' '$home/copy'" \
    "rm -rf '$home/Target'" "rm -rf '$home/copy'")
  report "import of 5,000 posts, empty group" "${times[0]}" "cp -r" "${times[1]}"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' import '$source' >/dev/null 2>&1" \
    "cp -r '$source' '$home/copy'" \
    "rm -rf '$home/Target' && mkdir '$home/Target' && cp '$big/Index.txt' '$home/Target/'" \
    "rm -rf '$home/copy'")
  report "import of 5,000 posts, group of 20,000" "${times[0]}" "cp -r" "${times[1]}"
  hundred=$(corpus posts-100k 100000)
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' import '$source' >/dev/null 2>&1" \
    "cp -r '$source' '$home/copy'" \
    "rm -rf '$home/Target' && mkdir '$home/Target' && cp '$hundred/Index.txt' '$home/Target/'" \
    "rm -rf '$home/copy'")
  report "import of 5,000 posts, group of 100,000" "${times[0]}" "cp -r" "${times[1]}"
  old=$(corpus posts-100-old 100 --old-names --seed 13)
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' import '$big' >/dev/null 2>&1" \
    "cp -r '$big' '$home/copy'" \
    "rm -rf '$home/Target' && mkdir '$home/Target' && cp '$old/Index.txt' '$home/Target/'" \
    "rm -rf '$home/copy'")
  report "import of 20,000 posts past tip_9999" "${times[0]}" "cp -r" "${times[1]}"
  rm -rf "$home/Target" "$home/copy"
}

# The search index of a group: its index folder for the benchmarks (never the user's cache).
export XDG_CACHE_HOME=$BENCH_DIR/cache

# Full-text search of the group of 100,000 posts for a word in few posts with a fresh index
# (brindle-cli search --full, a whole process that compares every post's stamp) against
# rg -li -F on the same folder; in process with the folder watched against its budget of
# 50 ms; the stamp comparison of a fresh index against its budget of 150 ms.
compare_search_index() {
  local group home times
  group=$(corpus posts-100k 100000)
  home=$group-home
  "$BUILD_DIR/src/brindle-cli" --home "$home" --group 1 index build >/dev/null 2>&1
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full someone1234 >/dev/null 2>&1" \
    "rg -li -F someone1234 '$group' >/dev/null")
  report "indexed full-text search, 100,000 posts" "${times[0]}" "rg -li -F" "${times[1]}"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full --no-index someone1234 >/dev/null 2>&1" \
    "rg -li -F someone1234 '$group' >/dev/null")
  report "full-text search without the index, 100,000 posts" "${times[0]}" "rg -li -F" "${times[1]}"
  export BRINDLE_BENCH_HOME=$home BRINDLE_BENCH_CACHE=$XDG_CACHE_HOME/brindle
  report "indexed search in process, folder watched" \
    "$(benchmark_ms search_index_bench BM_IndexedSearchWatched)" "budget" 50
  report "stamp check of a fresh index, 100,000 posts" \
    "$(benchmark_ms search_index_bench BM_IndexStampCheck)" "budget" 150
}

# A word in most posts: the search with the index (which must see that it would not narrow)
# against the search without it.
compare_search_index_common_word() {
  local group home times
  group=$(corpus posts-100k 100000)
  home=$group-home
  "$BUILD_DIR/src/brindle-cli" --home "$home" --group 1 index build >/dev/null 2>&1
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full the >/dev/null 2>&1" \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full --no-index the >/dev/null 2>&1")
  report "common word with the index, 100,000 posts" "${times[0]}" "without" "${times[1]}"
}

# Building the index of the group of 100,000 posts from nothing against gzip -6 over the same
# post bytes; and the size of the index file against the size of the posts.
compare_search_index_build() {
  local group home posts build_ms gzip_ms index_file
  group=$(corpus posts-100k 100000)
  home=$group-home
  posts=$BENCH_DIR/posts-100k.bin
  [[ -f $posts ]] || find "$group" -maxdepth 1 -name '*.txt' -print0 |
    sort -z | xargs -0 cat >"$posts"
  build_ms=$(reference_ms "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 index build 2>/dev/null" \
    "rm -f '$XDG_CACHE_HOME'/brindle/posts-100k-*")
  gzip_ms=$(reference_ms "gzip -6 -c '$posts' >/dev/null")
  report "building the index of 100,000 posts" "$build_ms" "gzip -6" "$gzip_ms"
  index_file=$(ls "$XDG_CACHE_HOME"/brindle/posts-100k-*.trigrams)
  python3 -c 'import os,sys; i, p = os.path.getsize(sys.argv[1]), os.path.getsize(sys.argv[2])
print(f"index file: {i / 1e6:.1f} MB, posts {p / 1e6:.1f} MB, ratio {i / p:.2f}")' "$index_file" "$posts"
}

# A parked group of 20,000 posts: the full-text search with its index against the search
# reading every record.
compare_search_index_parked() {
  local group home times
  group=$(corpus parked-20k 20000)
  home=$group-home
  if ! grep -qi '^Packed=On' "$home/Brindle.ini"; then
    "$BUILD_DIR/src/brindle-cli" --home "$home" --group 1 --yes park >/dev/null 2>&1
  fi
  "$BUILD_DIR/src/brindle-cli" --home "$home" --group 1 index build >/dev/null 2>&1
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full someone1234 >/dev/null 2>&1" \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 search --full --no-index someone1234 >/dev/null 2>&1")
  report "parked group of 20,000 posts, indexed search" "${times[0]}" "without the index" "${times[1]}"
}

# benchmark_counter PROGRAM FILTER COUNTER: a counter of one Google Benchmark (its mean).
benchmark_counter() {
  "$BUILD_DIR/bench/$1" --benchmark_filter="^$2\$" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
runs = json.load(sys.stdin)["benchmarks"]
print(next(r for r in runs if r.get("aggregate_name") == "mean")[sys.argv[1]])' "$3"
}

# Showing a post of 3 MB as the post window does: the CPU time until its text is shown and
# painted against the budget of 200 ms, and until the whole document is laid out (the window
# idle) against 500 ms.
compare_post_window() {
  report "post of 3 MB, text shown" \
    "$(benchmark_counter post_window_bench Post3MB/iterations:3 shown_cpu_ms)" "budget" 200
  report "post of 3 MB, laid out and idle" \
    "$(benchmark_counter post_window_bench Post3MB/iterations:3 idle_cpu_ms)" "budget" 500
}

# The desktop program started on a group of 150,000 posts, as a whole process until the topic
# list is drawn (bench/desktop_start_window_bench, offscreen): the median CPU time of seven
# starts against the budget of 300 ms.
compare_desktop_start() {
  local group ms
  group=$(corpus posts-150k 150000)
  # The first start warms the file cache.
  ms=$(for run in 0 1 2 3 4 5 6 7; do
    BRINDLE_HOME=$group-home "$BUILD_DIR/bench/desktop_start_window_bench" 2>/dev/null |
      cut -d' ' -f1
  done | tail -n +2 | sort -n | sed -n 4p)
  report "desktop start, 150,000 posts, until the list is drawn" "$ms" "budget" 300
}

# Exporting the group of 20,000 posts to Markdown (brindle-cli export, a whole process that
# writes a file per post with its heading) against cp -r of the same group folder.
compare_export_markdown() {
  local group home out times
  group=$(corpus posts-20k 20000)
  home=$group-home
  out=$BENCH_DIR/export-20k
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' --group 1 export --format markdown '$out/md' >/dev/null 2>&1" \
    "cp -r '$group' '$out/cp'" "rm -rf '$out/md'" "rm -rf '$out/cp'")
  rm -rf "$out"
  report "Markdown export, 20,000 posts" "${times[0]}" "cp -r" "${times[1]}"
}

# Importing 20,000 Markdown notes (the Markdown export of the group of 20,000 posts) into an
# empty group (brindle-cli import-notes, a whole process: titles, conversion, CR LF, the list)
# against cp -r of the same notes folder.
compare_import_notes() {
  local group notes template home out times
  group=$(corpus posts-20k 20000)
  notes=$BENCH_DIR/posts-20k-markdown
  if [[ ! -d $notes ]]; then
    "$BUILD_DIR/src/brindle-cli" --home "$group-home" --group 1 export --format markdown \
      "$notes" >/dev/null 2>&1
  fi
  # The export's one group folder.
  notes=$(find "$notes" -mindepth 1 -maxdepth 1 -type d | head -1)
  template=$BENCH_DIR/import-template
  home=$BENCH_DIR/import-home
  out=$BENCH_DIR/import-cp
  rm -rf "$template"
  mkdir -p "$template/Posts"
  printf '[Notes]\r\nFolder=Posts\r\n' >"$template/Brindle.ini"
  read -r -a times < <(pair_ms \
    "'$BUILD_DIR/src/brindle-cli' --home '$home' import-notes '$notes' --into-this-group >/dev/null 2>&1" \
    "cp -r '$notes' '$out'" "rm -rf '$home' && cp -r '$template' '$home'" "rm -rf '$out'")
  rm -rf "$home" "$out" "$template"
  report "notes import, 20,000 Markdown notes" "${times[0]}" "cp -r" "${times[1]}"
}

# Taking the stamps of the 100,000 post files (bench/post_stamps_bench) against its floor, a
# plain readdir and fstatat loop in the same process.
compare_post_stamps() {
  local group
  group=$(corpus posts-100k 100000)
  export BRINDLE_BENCH_GROUP=$group
  report "post stamps, 100,000 posts" "$(benchmark_ms post_stamps_bench BM_ReadFolderStamps)" \
    "stat floor" "$(benchmark_ms post_stamps_bench BM_StatFloor)"
}

main() {
  local comparisons=("$@")
  if [[ ${#comparisons[@]} -eq 0 ]]; then
    mapfile -t comparisons < <(declare -F | awk '$3 ~ /^compare_/ {sub(/^compare_/, "", $3); print $3}')
  fi
  for comparison in "${comparisons[@]}"; do
    "compare_$comparison"
  done
}

main "$@"
