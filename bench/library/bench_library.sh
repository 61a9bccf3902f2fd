#!/usr/bin/env bash
# The library of a fleet: C generated cards of R one-minute recordings each
# (telemetry only, MOV and AVI in turn, a new drive every
# 20 minutes, each card on its own day and in its own place), from the page
# cache:
#   - `library add -j 1` into a new SQLite library against `drives --jsonl
#     -j 1`, which scans the same cards and reads their telemetry;
#   - `library add -j 2` against `-j 1`;
#   - the drives within 200 m of a place and the statistics by day, timed in
#     the process, on SQLite and, with -p URL (or VANTREL_TEST_PG_URL), on
#     PostgreSQL with PostGIS.
#
#   bench/library/bench_library.sh [-b BUILD_DIR] [-w WORK_DIR] [-c CARDS]
#                                  [-m MINUTES] [-r RUNS] [-p POSTGRES_URL]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
work="${TMPDIR:-/tmp}/vantrel-bench-library"
cards=100
minutes=100
runs=3
pg="${VANTREL_TEST_PG_URL:-}"
while getopts "b:w:c:m:r:p:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    w) work=$OPTARG ;;
    c) cards=$OPTARG ;;
    m) minutes=$OPTARG ;;
    r) runs=$OPTARG ;;
    p) pg=$OPTARG ;;
    *) sed -n 2,15p "$0"; exit 2 ;;
  esac
done
cli="$build/cli/vantrel-cli"
gen="$build/tools/recgen/vantrel-gen"
query="$build/bench/library/vantrel-bench-library-query"
for tool in "$cli" "$gen" "$query"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

farm="$work/farm-$cards-$minutes"
if [ ! -f "$farm/.complete" ]; then
  rm -rf "$farm"
  mkdir -p "$farm"
  for ((c = 0; c < cards; c++)); do
    day=$(printf '2024-05-%02d' $((1 + c % 28)))
    # Cards 10 km apart on a grid around Paris.
    lat=$(awk -v c="$c" 'BEGIN {printf "%.4f", 48.70 + 0.09 * int(c / 10)}')
    lon=$(awk -v c="$c" 'BEGIN {printf "%.4f", 2.10 + 0.135 * (c % 10)}')
    "$gen" card "$farm/$(printf 'card%03d' "$c")" --count "$minutes" --gap-every 20 \
      --containers mov,avi --start "$day 08:30:00" --lat "$lat" --lon "$lon" >/dev/null
  done
  touch "$farm/.complete"
fi
mapfile -t paths < <(find "$farm" -mindepth 1 -maxdepth 1 -type d | sort)
recordings=$(find "$farm" -type f \( -name '*.MOV' -o -name '*.AVI' -o -name '*.mp4' \) | wc -l)

now_ms() { date +%s%3N; }
# milliseconds of one run of a command
timed() {
  local start end
  start=$(now_ms)
  "$@" >/dev/null 2>&1 || true
  end=$(now_ms)
  echo $((end - start))
}
median() { sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1000}'; }
add_run() {
  rm -f "$work/bench.sqlite"*
  timed "$cli" library add --db "$work/bench.sqlite" -j "$1" "${paths[@]}"
}

timed "$cli" drives --jsonl -j 1 "${paths[@]}" >/dev/null  # fills the page cache
scan=$(for ((i = 0; i < runs; i++)); do timed "$cli" drives --jsonl -j 1 "${paths[@]}"; done | median)
add1=$(for ((i = 0; i < runs; i++)); do add_run 1; done | median)
add2=$(for ((i = 0; i < runs; i++)); do add_run 2; done | median)

echo "## The library of a fleet ($cards cards, $recordings recordings, median of $runs runs)"
echo
echo "| what | wall s | |"
echo "|---|---:|---|"
echo "| scan and telemetry: \`drives --jsonl -j 1\` | $scan | |"
awk -v a="$add1" -v s="$scan" 'BEGIN {printf "| `library add -j 1` into a new SQLite library | %.3f | %.2fx the scan |\n", a, a / s}'
awk -v a="$add2" -v b="$add1" 'BEGIN {printf "| `library add -j 2` | %.3f | %.2fx faster than -j 1 |\n", a, b / a}'
echo
# A place on the drives of card 0 (its route starts there).
place="48.7000,2.1000"
echo "### Queries, timed in the process (median of 21)"
echo
echo '```'
"$query" "$work/bench.sqlite" "$place"
if [ -n "$pg" ]; then
  "$cli" library add --db "$pg" -j 2 "${paths[@]}" >/dev/null
  "$query" "$pg" "$place"
fi
echo '```'
