#!/bin/bash
# check-load-imports.sh OBJDUMP FILE DLL...: FILE's import table (what loads
# with it) names none of the DLLs; they are to load on their first call.
set -uo pipefail
objdump=$1 file=$2; shift 2
imports=$("$objdump" -p "$file" | sed -n 's/^\tDLL Name: //p')
[ -n "$imports" ] || { echo "no import table read from $file"; exit 1; }
status=0
for dll in "$@"; do
  if grep -qix "$dll" <<<"$imports"; then
    echo "$file loads $dll with it"
    status=1
  fi
done
echo "$(basename "$file") imports at load: $(tr '\n' ' ' <<<"$imports")"
exit $status
