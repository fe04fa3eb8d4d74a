#!/usr/bin/env bash
# demo_screenshot.sh XVFB_RUN ZONARI CHECKER PNG [WINDOW]: the demo's main window after 8
# seconds, or with WINDOW zones (zones-en: in English, no node in Russian) the zone selection
# window after 10 seconds together with the tree the program prints beside it (PNG with .txt
# for .png). WINDOW peers is the zone
# window of a demo run against a velta-sim line and hub started here, as a soak run does.
# WINDOW rows (rows-en: in English) is the main window again, with the loop rows the
# program prints beside it: each names its path, device and loop and is drawn whole.
set -euo pipefail
xvfb_run=$1 zonari=$2 checker=$3 png=$4 window=${5:-main}
rm -f "$png"
peers=()
if [ "$window" = peers ]; then
  bin=$(dirname "$zonari")
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$work"' EXIT
  "$bin/velta-sim" --pty --link "$work/line" >/dev/null 2>&1 &
  "$bin/velta-sim" --hub 127.0.0.1:0 --tls-self-signed -s "$bin/sim/hub-demo.json" \
    >"$work/hub.out" 2>/dev/null </dev/null &
  for _ in $(seq 100); do
    [ -e "$work/line" ] && [ "$(wc -l <"$work/hub.out")" -ge 2 ] && break
    sleep 0.1
  done
  peers=(--demo-line "$work/line" --demo-hub "$(head -n 1 "$work/hub.out")"
    --trust-certificate "$(sed -n 's/^certificate MD5 //p' "$work/hub.out")")
  window=zones
fi
if [ "$window" = zones ] || [ "$window" = zones-en ]; then
  tree=${png%.png}.txt
  language=(--language 1) check=()
  if [ "$window" = zones-en ]; then
    language=(--language 2) check=(en)
  fi
  rm -f "$tree"
  "$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo "${peers[@]}" "${language[@]}" \
    --screenshot "$png" --after 10 --window zones >"$tree"
  # The window's designed size (no stored layout in the demo's fresh home).
  QT_QPA_PLATFORM=offscreen "$checker" --zones "$png" 600 520 "$tree" "${check[@]}"
  exit
fi
if [ "$window" = rows ] || [ "$window" = rows-en ]; then
  rows=${png%.png}.txt
  language=(--language 1) check=()
  if [ "$window" = rows-en ]; then
    language=(--language 2) check=(en)
  fi
  rm -f "$rows"
  "$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo "${language[@]}" \
    --screenshot "$png" --after 8 >"$rows"
  QT_QPA_PLATFORM=offscreen "$checker" --rows "$png" 760 560 "$rows" "${check[@]}"
  exit
fi
# The window's designed size (no stored layout in the demo's fresh home).
"$xvfb_run" -a -s "-screen 0 1280x1024x24" "$zonari" --demo --screenshot "$png" --after 8
QT_QPA_PLATFORM=offscreen "$checker" "$png" 760 560
