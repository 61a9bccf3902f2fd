#!/usr/bin/env bash
# One composed export of a two-camera recording, side by side with the full
# overlay, by VANTREL or by the ffmpeg command that does the same
# composition (hstack + drawtext, same encoder, preset and quality, the
# front's sound copied). Time the two with any whole-process timer, in turn.
# Usage: overlay_vs_ffmpeg.sh vantrel|ffmpeg CARD OUT.mp4 [SECONDS]
# CARD holds DCIM/Movie/F/MOV_0001F.MOV and DCIM/Movie/R/MOV_0001R.MOV from
# 2024-05-17 08:30:00 (vantrel-gen mov ... --size 1280x720 --start ...).
set -euo pipefail
mode=${1:?usage: overlay_vs_ffmpeg.sh vantrel|ffmpeg CARD OUT.mp4 [SECONDS]}
card=${2:?card}
out=${3:?out}
seconds=${4:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cli="${VANTREL_BUILD_DIR:-$root/build}/cli/vantrel-cli"
end=$(date -u -d "2024-05-17 08:30:00 UTC + $seconds seconds" '+%Y-%m-%d %H:%M:%S')
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ "$mode" = vantrel ]; then
  TZ=UTC exec "$cli" export "$card" --start '2024-05-17 08:30:00' --end "$end" \
    --layout side-by-side --overlay full --preset superfast --out "$out"
fi
# The clock from the pictures' time, the speed line as fixed text: the
# same amount of drawing per frame, less the work of finding the values.
box="box=1:boxcolor=black@0.55:boxborderw=12:fontcolor=white:fontsize=40:fontfile=$font"
clock="drawtext=$box:x=26:y=26:text='%{pts\\:gmtime\\:1715934600\\:%Y-%m-%d %H\\\\\\:%M\\\\\\:%S}'"
speed="drawtext=$box:x=26:y=80:text='50 km/h   NE 060°   0.00 g'"
exec ffmpeg -nostdin -hide_banner -loglevel error -y -i "$card/DCIM/Movie/F/MOV_0001F.MOV" \
  -i "$card/DCIM/Movie/R/MOV_0001R.MOV" -t "$seconds" \
  -filter_complex "[0:v][1:v]hstack=inputs=2,$clock,$speed[v]" -map '[v]' -map '0:a?' \
  -c:a copy -c:v libx264 -preset superfast -crf 23 -pix_fmt yuv420p "$out"
