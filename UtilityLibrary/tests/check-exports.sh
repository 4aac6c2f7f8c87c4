#!/bin/bash
# check-exports.sh OBJDUMP DLL DEF: the DLL is PE32 and its export table
# holds exactly the names of the .def file, each plain (no @N).
set -uo pipefail
objdump=$1 dll=$2 def=$3
status=0
desc=$(file -b "$dll")
case "$desc" in
  "PE32 "*) ;;
  *) echo "not a PE32 file: $dll: $desc"; status=1 ;;
esac
actual=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
         sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
wanted=$(grep -v '^[[:space:]]*\(EXPORTS\)\?[[:space:]]*$' "$def" | tr -d ' \t\r' | sed 's/=.*//' | sort)
if [ -z "$actual" ]; then echo "no exports in $dll"; status=1; fi
if grep -q '@' <<<"$actual"; then echo "decorated export names:"; grep '@' <<<"$actual"; status=1; fi
if [ "$actual" != "$wanted" ]; then
  echo "export table differs from $def (< missing, > extra):"
  diff <(echo "$wanted") <(echo "$actual")
  status=1
fi
echo "checked $(wc -l <<<"$actual") exports of $dll"
exit $status
