#!/usr/bin/env bash
# own-display.sh [--screen WxHxD] [--no-glx] COMMAND...
# Runs COMMAND on an X display of its own: Xvfb picks a free display number
# itself (-displayfd), so GUI suites that run at the same time never share
# a display, and one never takes the keyboard focus of another's window.
# --no-glx starts a server without OpenGL (no GLX extension).
set -uo pipefail
screen=1280x800x24
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen=$2; shift 2 ;;
    --no-glx) extra+=(-extension GLX); shift ;;
    *) break ;;
  esac
done
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${extra[@]}" 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
if ! read -r -t 60 number <"$dir/display"; then
  echo "own-display: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
