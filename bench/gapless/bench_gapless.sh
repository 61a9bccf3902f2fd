#!/usr/bin/env bash
# Picture stand-still at a drive's boundaries, read off the X server.
#   bench/gapless/bench_gapless.sh BUILD_DIR [ENGINE...] [-- bench_gapless options]
# Makes its two drives once (below $TMPDIR/vantrel-bench-gapless, about three
# minutes of CPU): two cameras at 1080p30 and four at 720p30, six recordings
# of 5 s each, every picture numbered; then plays each drive with each
# engine (default: today frames group) on its own Xvfb display.
set -euo pipefail
build=${1:?build directory}
shift
engines=()
while (($#)) && [[ $1 != -- ]]; do engines+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
((${#engines[@]})) || engines=(today frames group)
data=${TMPDIR:-/tmp}/vantrel-bench-gapless
gen=$build/tools/recgen/vantrel-gen
make_drive() {  # name size kbps channels
  [[ -d $data/$1 ]] && return
  local channels=(--rear)
  [[ $4 == 4 ]] && channels=(--channels 4)
  "$gen" card "$data/$1.tmp" --count 6 "${channels[@]}" --video --size "$2" --fps 30 \
    --kbps "$3" --frame-counter --audio --seconds 5 --containers mov --naming suffix >/dev/null
  mv "$data/$1.tmp" "$data/$1"
}
mkdir -p "$data"
make_drive two-1080p30 1920x1080 4000 2
make_drive four-720p30 1280x720 2000 4
for drive in two-1080p30 four-720p30; do
  for engine in "${engines[@]}"; do
    echo "## $drive $engine (load $(cut -d' ' -f1 /proc/loadavg))"
    xvfb-run -a -s "-screen 0 1600x900x24" "$build/bench/gapless/bench_gapless" \
      "$data/$drive" --engine "$engine" "$@" 2>/dev/null
  done
done
