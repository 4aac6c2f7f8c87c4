#!/bin/bash
# check-pe-format.sh DIR KIND [DIR KIND...]: every .exe and .dll in each DIR
# is a PE file of that KIND ("PE32" for i686, "PE32+" for x86_64).
set -uo pipefail
status=0
checked=0
while [ $# -ge 2 ]; do
  dir=$1 kind=$2; shift 2
  for f in "$dir"/*.exe "$dir"/*.dll; do
    [ -e "$f" ] || continue
    checked=$((checked + 1))
    desc=$(file -b "$f")
    case "$kind:$desc" in
      "PE32:PE32 "*|"PE32+:PE32+ "*) ;;
      *) echo "wrong format: $f: $desc (want $kind)"; status=1 ;;
    esac
  done
done
echo "checked $checked files"
[ $checked -gt 0 ] || { echo "no programs found"; status=1; }
exit $status
