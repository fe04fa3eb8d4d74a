#!/usr/bin/env bash
# Checks a rendered manual: more than one page, the title on the title page, the heading
# of every chapter (the "# " line of each Markdown file) in the contents, and every
# heading of every chapter in the text.
# Usage: check-manual-pdf.sh MANUAL.pdf TITLE CHAPTER_FOLDER
# Exit 77 (skipped) when poppler's pdftotext/pdfinfo are missing.
set -euo pipefail
pdf=$1
title=$2
chapters=$3

if ! command -v pdftotext >/dev/null || ! command -v pdfinfo >/dev/null; then
  echo "pdftotext/pdfinfo not installed (poppler-utils)"
  exit 77
fi
[ -s "$pdf" ] || { echo "FAIL: $pdf missing or empty"; exit 1; }

# Text of a page range with every run of white space made one blank.
text_of() { pdftotext -q -enc UTF-8 "$@" "$pdf" - | tr -s '[:space:]' ' '; }

failed=0
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
echo "$pdf: $pages pages"
if [ "${pages:-0}" -le 1 ]; then
  echo "FAIL: only ${pages:-0} page(s)"
  failed=1
fi

title_page=$(text_of -f 1 -l 1)
if [[ "$title_page" != *"$title"* ]]; then
  echo "FAIL: title \"$title\" not on the title page"
  failed=1
fi

body=$(text_of -f 2)
count=0
for md in "$chapters"/*.md; do
  heading=$(sed -n 's/^# //p' "$md" | head -n 1)
  if [ -z "$heading" ]; then
    echo "FAIL: $md has no chapter heading"
    failed=1
    continue
  fi
  count=$((count + 1))
  if [[ "$title_page" != *"$heading"* ]]; then
    echo "FAIL: chapter \"$heading\" not in the contents"
    failed=1
  fi
  # Every heading of the chapter, its sections too: a construct the Markdown import
  # misreads (raw HTML, an open code fence) swallows the text after it.
  while IFS= read -r line; do
    section=$(printf '%s' "$line" | sed -E 's/^#+ //; s/[`*]//g' | tr -s '[:space:]' ' ')
    if [[ "$body" != *"$section"* ]]; then
      echo "FAIL: heading \"$section\" ($md) not in the text"
      failed=1
    fi
  done < <(grep -E '^#{1,3} ' "$md")
done
if [ "$count" -eq 0 ]; then
  echo "FAIL: no chapters in $chapters"
  failed=1
fi
echo "$count chapters checked"
exit $failed
