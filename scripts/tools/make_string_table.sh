#!/bin/sh
# Turns the readable string-table source (UTF-8, '#' comment lines) into the shipped file:
# UTF-16 little-endian with a byte-order mark and CRLF line ends, comment lines dropped.
#   make_string_table.sh <source.ini> <output>
set -eu
tmp="$2.tmp"
printf '\377\376' >"$tmp"
grep -v '^#' "$1" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE >>"$tmp"
mv "$tmp" "$2"
