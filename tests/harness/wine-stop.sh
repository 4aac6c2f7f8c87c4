#!/bin/bash
# Stops what wine-run.sh left running for a prefix: its wineserver and the
# Xvfb display it started.
#   wine-stop.sh PREFIX
set -u
export WINEPREFIX=${1:?usage: wine-stop.sh PREFIX}
STATE="$WINEPREFIX.state"
[ -d "$WINEPREFIX" ] && /usr/lib/wine/wineserver -k 2>/dev/null
if [ -f "$STATE/xvfb.pid" ]; then
  kill "$(cat "$STATE/xvfb.pid")" 2>/dev/null
  rm -f "$STATE/xvfb.pid" "$STATE/display"
fi
exit 0
