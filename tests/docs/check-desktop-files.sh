#!/usr/bin/env bash
# Validates the desktop entry with desktop-file-validate and the AppStream metadata with
# appstreamcli, as the distributions do. Any message fails, except the one warning the
# plain component id "zonari" draws (it is not a reverse domain name: the project has no
# domain of its own). Usage: check-desktop-files.sh DESKTOP_FILE METAINFO_FILE.
# Exit 77 (skipped) when neither validator is installed.
set -uo pipefail
desktop=$1
metainfo=$2

ran=0
failed=0
if command -v desktop-file-validate >/dev/null; then
  ran=1
  messages=$(desktop-file-validate "$desktop" 2>&1)
  if [ $? -ne 0 ] || [ -n "$messages" ]; then
    echo "FAIL: desktop-file-validate $desktop:"
    echo "$messages"
    failed=1
  fi
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  # Tag lines begin with a severity letter (E, W, I, P); explanations are indented.
  messages=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1 |
    grep -E '^[EWIP]: ' | grep -vE '^W: [^ ]+ cid-desktopapp-is-not-rdns ')
  if [ -n "$messages" ]; then
    echo "FAIL: appstreamcli validate $metainfo:"
    echo "$messages"
    failed=1
  fi
fi
if [ "$ran" -eq 0 ]; then
  echo "neither desktop-file-validate (desktop-file-utils) nor appstreamcli (appstream) installed"
  exit 77
fi
[ "$failed" -eq 0 ] && echo "desktop entry and AppStream metadata valid"
exit $failed
