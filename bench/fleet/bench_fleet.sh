#!/usr/bin/env bash
# A fleet's cards summarised in parallel: `vantrel-cli drives --jsonl -j N`
# over a folder of C generated cards of R recordings each (front and rear
# minutes, MOV, AVI and data-track MP4 in turn, telemetry only), from the
# page cache, with one worker thread and with several.
#
#   bench/fleet/bench_fleet.sh [-b BUILD_DIR] [-w WORK_DIR] [-c CARDS] [-m MINUTES]
#                              [-j "1 2"] [-r RUNS]
#
#   -b  build tree with cli/vantrel-cli and tools/recgen/vantrel-gen
#   -w  where the cards are kept (made once)
#   -c  cards (100), -m front minutes per card (5: ten recordings with the rear)
#   -j  worker counts to compare; the first is the baseline
#   -r  runs per count; the median wall time is reported
#
# Prints a Markdown table: wall seconds (median, min, max), drives found, and
# the speed-up over the first worker count.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
work="${TMPDIR:-/tmp}/vantrel-bench-fleet"
cards=100
minutes=5
jobs="1 2"
runs=5
while getopts "b:w:c:m:j:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    w) work=$OPTARG ;;
    c) cards=$OPTARG ;;
    m) minutes=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n 2,17p "$0"; exit 2 ;;
  esac
done
cli="$build/cli/vantrel-cli"
gen="$build/tools/recgen/vantrel-gen"
for tool in "$cli" "$gen"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

farm="$work/farm-$cards-$minutes"
if [ ! -f "$farm/.complete" ]; then
  rm -rf "$farm"
  mkdir -p "$farm"
  for ((c = 0; c < cards; c++)); do
    # One day per card, so every card's drives differ in time.
    day=$(printf '2024-05-%02d' $((1 + c % 28)))
    "$gen" card "$farm/$(printf 'card%03d' "$c")" --count "$minutes" --rear \
      --containers mov,avi,mp4data --start "$day 08:30:00" >/dev/null
  done
  touch "$farm/.complete"
fi
mapfile -t paths < <(find "$farm" -mindepth 1 -maxdepth 1 -type d | sort)
recordings=$(find "$farm" -type f \( -name '*.MOV' -o -name '*.AVI' -o -name '*.mp4' \) | wc -l)

now_ms() { date +%s%3N; }
# seconds of one run of: vantrel-cli drives --jsonl -j N CARDS...
one_run() {
  local start end
  start=$(now_ms)
  "$cli" drives --jsonl -j "$1" "${paths[@]}" >"$work/out-$1.jsonl" || true
  end=$(now_ms)
  echo $((end - start))
}
stats() { sort -n | awk '{a[NR]=$1} END {printf "%.3f %.3f %.3f\n", a[int((NR+1)/2)]/1000, a[1]/1000, a[NR]/1000}'; }

echo "## A fleet's cards summarised in parallel ($cards cards, $recordings recordings, median of $runs runs)"
echo
echo "| worker threads | wall s (median) | min | max | drives | speed-up |"
echo "|---:|---:|---:|---:|---:|---:|"
base=""
for j in $jobs; do
  one_run "$j" >/dev/null  # fills the page cache
  read -r median min max < <(for ((i = 0; i < runs; i++)); do one_run "$j"; done | stats)
  drives=$(grep -c '"type":"drive"' "$work/out-$j.jsonl" || true)
  [ -n "$base" ] || base=$median
  awk -v j="$j" -v m="$median" -v lo="$min" -v hi="$max" -v d="$drives" -v b="$base" \
    'BEGIN {printf "| %d | %.3f | %.3f | %.3f | %d | %.2fx |\n", j, m, lo, hi, d, b / m}'
done
