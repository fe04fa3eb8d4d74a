#!/usr/bin/env bash
# Renders every man page of a folder with groff's man macros, every warning switched on;
# any message fails. Usage: check-man-pages.sh MAN_FOLDER. Exit 77 (skipped) without groff.
set -euo pipefail
folder=$1

if ! command -v groff >/dev/null; then
  echo "groff not installed (groff-base)"
  exit 77
fi

failed=0
count=0
for page in "$folder"/*.[1-8]; do
  [ -e "$page" ] || continue
  count=$((count + 1))
  messages=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1) || failed=1
  if [ -n "$messages" ]; then
    echo "FAIL: $page:"
    echo "$messages"
    failed=1
  fi
  # The page must say something: a NAME line and a synopsis.
  rendered=$(LC_ALL=C.UTF-8 groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')
  for section in NAME SYNOPSIS DESCRIPTION; do
    if ! grep -q "^$section" <<<"$rendered"; then
      echo "FAIL: $page has no $section section"
      failed=1
    fi
  done
done
if [ "$count" -eq 0 ]; then
  echo "FAIL: no man pages in $folder"
  failed=1
fi
echo "$count man pages checked"
exit $failed
