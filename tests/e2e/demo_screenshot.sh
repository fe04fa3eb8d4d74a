#!/usr/bin/env bash
# demo_screenshot.sh XVFB_RUN ZONARI CHECKER PNG [WINDOW]: the demo's main window after 8
# seconds, or with WINDOW zones the zone selection window after 10 seconds together with
# the tree the program prints beside it (PNG with .txt for .png).
set -euo pipefail
xvfb_run=$1 zonari=$2 checker=$3 png=$4 window=${5:-main}
rm -f "$png"
if [ "$window" = zones ]; then
  tree=${png%.png}.txt
  rm -f "$tree"
  "$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo --screenshot "$png" --after 10 \
    --window zones >"$tree"
  # The window's designed size (no stored layout in the demo's fresh home).
  QT_QPA_PLATFORM=offscreen "$checker" --zones "$png" 600 520 "$tree"
  exit
fi
# The window's designed size (no stored layout in the demo's fresh home).
"$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo --screenshot "$png" --after 8
QT_QPA_PLATFORM=offscreen "$checker" "$png" 760 560
