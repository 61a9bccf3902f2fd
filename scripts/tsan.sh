#!/usr/bin/env bash
# Builds the parts that run work on other threads with ThreadSanitizer
# (clang) into build-tsan/ and runs their suites under one Xvfb display:
#   catalog_card           the folder scan's worker thread (FolderScan)
#   mainwindow_core_tests  the event counter's worker and its cancel
#   export_clip            the export worker, its progress and Cancel
#   mainwindow_job         the worker of the window's export, report and repair
#   player_events          the handoff from the library's threads to the window
#   player_vlc             the same with the real media-player library
#   mpris_service          the D-Bus service
#   mainwindow_player      the window: scan, event counts, playback events
#   cli_test               the command line's workers over many cards (-j)
# Qt, libVLC, FFmpeg, Chromium and Mesa are not instrumented; scripts/tsan.supp
# names the reports that come from their insides. A join inside Qt
# (QThread::wait) is invisible to the sanitizer, so a worker on a QThread
# shows as racing with its owner's destruction; the window's flows run
# their work on BackgroundJob, a std::thread the sanitizer sees joined.
# Usage: scripts/tsan.sh [ctest -R regex]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTREL_TSAN_DIR:-$root/build-tsan}"
suites=(catalog_card mainwindow_core_tests export_clip player_events player_vlc mpris_service
        mainwindow_player cli_test mainwindow_job)
regex="^($(IFS='|'; echo "${suites[*]}"))\$"
[ $# -eq 0 ] || regex=$1

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DVANTREL_TSAN=ON -DVANTREL_BENCH=OFF -DVANTREL_WERROR=ON >/dev/null
# Only the suites above and the program they start.
cmake --build "$build" -j "$(nproc)" --target "${suites[@]}" vantrel-cli

# A report fails the suite (exit code 66) and shows both threads' stacks.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 history_size=4 \
suppressions=$root/scripts/tsan.supp"
export QTWEBENGINE_DISABLE_SANDBOX=1
# libVLC draws with plain X11 and decodes in software, which keeps Mesa's
# EGL out of its threads: those threads end by cancellation, which the
# library exclusions of tsan.supp cannot follow, so libVLC itself is not
# among them.
export VANTREL_VLC_ARGS="--aout=dummy --vout=xcb_x11 --avcodec-hw=none"
cd "$build"
xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --output-on-failure -j 2 -R "$regex" --timeout 900
