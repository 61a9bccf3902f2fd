#!/usr/bin/env bash
# Runs bench_soak under its own Xvfb display and prints its figures; says so
# when the player died (a signal) rather than ending by itself.
#   bench/gui/bench_soak.sh [BUILD_DIR] [--minutes M] [--drive-minutes D]
# The full run (defaults: 30 minutes of a two-hour drive at 4x) takes about
# 32 minutes, plus about 10 to make the drive the first time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
status=0
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/gui/bench_soak" "$@" \
  2>"${BENCH_SOAK_STDERR:-/dev/null}" || status=$?
if [ "$status" -gt 128 ]; then
  echo "bench_soak: the player died of signal $((status - 128))"
elif [ "$status" -ne 0 ]; then
  echo "bench_soak: ended with status $status"
fi
exit "$status"
