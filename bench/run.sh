#!/usr/bin/env bash
# Every benchmark in one run, figures on stdout (Markdown tables and
# key=value lines). Build first (VANTREL_BENCH=ON, the default).
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
"$root/bench/card/bench_card.sh" -b "$build"
echo
echo "## Loading one recording and following playback"
echo
"$build/bench/telemetry/bench_telemetry" 2>/dev/null
echo
echo "## Cold scan of a card of every camera layout"
echo
"$build/bench/layouts/bench_layout_scan"
echo
echo "## A car's USB drive: listing its tree, one minute's SEI"
echo
"$build/bench/carclips/bench_car_clips"
echo
echo "## Driving events"
echo
"$root/bench/events/bench_events.sh" -b "$build"
"$build/bench/events/bench_events" 2>/dev/null
echo
"$root/bench/fleet/bench_fleet.sh" -b "$build"
echo
"$root/bench/library/bench_library.sh" -b "$build"
echo
echo "## Double-click to first picture, one-hour route on the map, drive boundaries, three cameras"
echo
"$root/bench/gui/bench_gui.sh" "$build"
echo
echo "## Gapless boundaries, read off the X server"
echo
"$root/bench/gapless/bench_gapless.sh" "$build"
echo
echo "## Repairing a cut-off recording"
echo
"$build/bench/repair/vantrel-bench-repair"
