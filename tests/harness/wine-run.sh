#!/bin/bash
# Runs one x86_64 Windows program under wine64 in the build's private prefix.
#
#   wine-run.sh PROGRAM.exe [ARGS...]
#
# The prefix (KESTREL_WINEPREFIX, else WINEPREFIX, else ./wineprefix next to
# this build) is created once. A display is started with Xvfb when none is
# set. The wineserver of the prefix is kept alive between runs. The program's
# output goes to a file first: Wine's services inherit the output handles and
# would keep a pipe open after the program has ended.
set -uo pipefail

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX=${KESTREL_WINEPREFIX:-${WINEPREFIX:-$PWD/wineprefix}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
STATE="$WINEPREFIX.state"
mkdir -p "$STATE"

# Closes every descriptor but the standard three. Wine's services and the
# helpers started here outlive the program; an inherited lock (ctest's, a
# caller's flock) would otherwise stay held for as long as they live.
close_inherited_fds() {
  local fd
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-"
  done
}

# Becomes a long-lived helper; run it in a subshell.
exec_detached() {
  close_inherited_fds
  exec setsid "$@" </dev/null >/dev/null 2>&1
}

start_display() {
  local n pid
  if [ -f "$STATE/xvfb.pid" ] && kill -0 "$(cat "$STATE/xvfb.pid")" 2>/dev/null; then
    return 0
  fi
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    (exec_detached Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp) &
    pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$pid" > "$STATE/xvfb.pid"
      echo ":$n" > "$STATE/display"
      return 0
    fi
  done
  echo "wine-run: could not start Xvfb" >&2
  return 1
}

prepare() {
  if [ -z "${DISPLAY:-}" ]; then
    start_display || return 1
  fi
  if [ ! -f "$STATE/prefix-ready" ]; then
    rm -rf "$WINEPREFIX"
    (close_inherited_fds; DISPLAY=$(display) exec "$WINE" wineboot -i) </dev/null >"$STATE/wineboot.log" 2>&1
    "$WINESERVER" -w
    touch "$STATE/prefix-ready"
  fi
  # One wineserver for the prefix stays up between test programs; a second
  # start while one runs just exits.
  (exec_detached "$WINESERVER" -p60) || true
}

display() { echo "${DISPLAY:-$(cat "$STATE/display")}"; }

# One set-up at a time when ctest runs tests side by side.
exec 9>"$STATE/lock"
flock 9
prepare || exit 1
flock -u 9
exec 9>&-
export DISPLAY=$(display)

out=$(mktemp "$STATE/out.XXXXXX")
(close_inherited_fds; exec "$WINE" "$@") </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
