#!/bin/bash
# Runs a Windows test program with the scripted adapter in the test prefix
# (ScriptedAdapter.h describes the script): Ambry.dll loaded by the program
# then lists one adapter, ROOT\KESTRELADAPTER\0000, whose IPv6 state and
# addresses the script file decides, on the Windows version given.
#
#   with-scripted-adapter.sh VERSION WINE-RUN PROGRAM [ARGS...]
#
# In CMake:
#   kestrel_add_test(MyTests SOURCES ... LIBS ...
#     WRAPPER "${KESTREL_SCRIPTED_ADAPTER}" win7 LOCK net-devices)
#   add_dependencies(MyTests ScriptedAdapter)
# The program finds the script's path in KESTREL_NETCFG_SCRIPT (a fresh file
# in the working folder, empty: every key at its default) and may rewrite it
# between cases; Ambry reads it at each network-configuration use.
# Wine reports VERSION to the test program and to the deliverables it may
# start (Assay.exe, Fettle.exe) only; other programs keep the prefix's own.
set -uo pipefail
version=$1 run=$2; shift 2
folder=$(dirname "$1")
[ -f "$folder/ScriptedAdapterSetup.exe" ] || folder=$PWD
export KESTREL_NETCFG_SCRIPT_UNIX=${KESTREL_NETCFG_SCRIPT_UNIX:-$PWD/scripted-adapter-$$.txt}
: >"$KESTREL_NETCFG_SCRIPT_UNIX"
export KESTREL_NETCFG_SCRIPT="Z:${KESTREL_NETCFG_SCRIPT_UNIX//\//\\}"
cleanup() {
  "$run" "$folder/ScriptedAdapterSetup.exe" remove >/dev/null 2>&1
  rm -f "$KESTREL_NETCFG_SCRIPT_UNIX"
}
trap cleanup EXIT
"$run" "$folder/ScriptedAdapterSetup.exe" install "$version" "$(basename "$1")" Assay.exe Fettle.exe || { echo "scripted adapter: set-up failed" >&2; exit 1; }
"$run" "$@"
