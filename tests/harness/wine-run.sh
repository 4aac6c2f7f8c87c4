#!/bin/bash
# Runs one Windows program under wine64 in the build's private prefix.
#
#   wine-run.sh PROGRAM.exe [ARGS...]
#
# The prefix (KESTREL_WINEPREFIX, else WINEPREFIX, else ./wineprefix next to
# this build) is created once. A display is started with Xvfb when none is
# set. The wineserver of the prefix is kept alive between runs. The program's
# output goes to a file first: Wine's services inherit the output handles and
# would keep a pipe open after the program has ended.
#
# With KESTREL_WINE_ARCH=i686 the program is an i686 one: wine64 starts it in
# the prefix's 32-bit part through the 32-bit loader under qemu-i386
# (in-wine32-namespace.sh). The prefix is made in that namespace too, so that
# its 32-bit part is filled; Wine's own services stay 64-bit and native.
set -uo pipefail

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
HARNESS=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${KESTREL_WINEPREFIX:-${WINEPREFIX:-$PWD/wineprefix}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
STATE="$WINEPREFIX.state"
mkdir -p "$STATE"

# What every Wine command of this run starts through.
LAUNCH=()
if [ "${KESTREL_WINE_ARCH:-x86_64}" = i686 ]; then
  # Where scripts/install-packages.sh unpacks the 32-bit loader.
  loader=${KESTREL_WINE32_LOADER:-${KESTREL_DEPS_CACHE:-/var/cache/kestrel-deps}/wine32/$(dpkg-query -W -f='${Version}' libwine:i386 2>/dev/null)}
  LAUNCH=("$HARNESS/in-wine32-namespace.sh" "$loader" "$STATE/binfmt")
  # A crashed i686 program ends at once: the debugger Wine would start for
  # it runs under qemu too and hangs there (its threads).
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
fi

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
    (close_inherited_fds; DISPLAY=$(display) exec "${LAUNCH[@]}" "$WINE" wineboot -i) </dev/null >"$STATE/wineboot.log" 2>&1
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
(close_inherited_fds; exec "${LAUNCH[@]}" "$WINE" "$@") </dev/null >"$out" 2>&1
rc=$?
cat "$out"
# Wine may end a crashed program (a stack overflow, say) with code 0: a test
# program that started its tests but never reported their end failed.
if [ $rc = 0 ] && grep -aq '^\[==========\] Running' "$out" && ! grep -aq '^\[==========\] .* ran\.' "$out"; then
  echo "wine-run: $1 ended before its tests did" >&2
  rc=1
fi
rm -f "$out"
exit $rc
