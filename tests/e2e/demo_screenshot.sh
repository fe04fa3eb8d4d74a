#!/usr/bin/env bash
# demo_screenshot.sh XVFB_RUN ZONARI CHECKER PNG: the demo's main window after 8 seconds.
set -euo pipefail
xvfb_run=$1 zonari=$2 checker=$3 png=$4
rm -f "$png"
# The window's designed size (no stored layout in the demo's fresh home).
"$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo --screenshot "$png" --after 8
QT_QPA_PLATFORM=offscreen "$checker" "$png" 760 560
