#!/bin/bash
# run-startup-bench.sh BUILD-DIR [ROUNDS] [--trace]
# Prints, side by side in one run under wine64, the time from the start of a
# program to its first visible window:
#   - Assay.exe --exec with the sample settings and licence, to its licence
#     dialog;
#   - MinimalDialog.exe, a program that shows a dialog at once;
# each started ROUNDS times (7) by StartupBench.exe in turns, with the median
# and its ratio to the minimal program's. Both sit in one program folder of a
# private prefix (BUILD-DIR/bench-startup). With --trace, one start of Assay
# under Wine's load trace follows: when each library was loaded and when
# Assay reached its start-up traces, in milliseconds from its start.
# BUILD-DIR is the x86_64 build. Figures, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: run-startup-bench.sh BUILD-DIR [ROUNDS] [--trace]}" && pwd)
shift
rounds=7 trace=0
for arg in "$@"; do
  case $arg in
    --trace) trace=1 ;;
    *) rounds=$arg ;;
  esac
done
bin="$build/bin"
run="$repo/tests/harness/wine-run.sh"
export KESTREL_WINEPREFIX=$build/bench-startup/wineprefix

for file in Assay.exe Ambry.dll Quire.dll AssayResource.dll MinimalDialog.exe StartupBench.exe \
            sample/Assay.xml sample/License.rtf; do
  [ -f "$bin/$file" ] || { echo "missing $bin/$file" >&2; exit 1; }
done

# The prefix is made on the first run; its wineserver stays up for the
# rounds, so every start finds it running, and ends with the run.
trap '"$repo/tests/harness/wine-stop.sh" "$KESTREL_WINEPREFIX"' EXIT
(cd "$bin" && "$run" cmd /c exit 0 >/dev/null 2>&1) || true
folder="$KESTREL_WINEPREFIX/drive_c/StartupBench"
rm -rf "$folder" && mkdir -p "$folder"
cp "$bin"/{Assay.exe,Ambry.dll,Quire.dll,AssayResource.dll,MinimalDialog.exe} "$bin"/sample/{Assay.xml,License.rtf} "$folder/"

echo "== first visible window, median of $rounds starts each (aim: Assay at most 1.2x the minimal dialog)"
(cd "$bin" && "$run" ./StartupBench.exe "$rounds" 'minimal=C:\StartupBench\MinimalDialog.exe' \
   'Assay=C:\StartupBench\Assay.exe --exec' 2>/dev/null | tr -d '\r' | grep -v '^StartupBench:')

if [ "$trace" = 1 ]; then
  echo "== one start of Assay under the load trace (ms from its start)"
  log=$(mktemp /tmp/kestrel-startup-trace.XXXXXX)
  (cd "$bin" && WINEDEBUG=+timestamp,+pid,+loaddll,+file "$run" ./StartupBench.exe 1 \
     'Assay=C:\StartupBench\Assay.exe --exec' >"$log" 2>&1) || true
  /usr/bin/python3 "$here/startup-trace.py" "$log"
  rm -f "$log"
fi
