#!/bin/bash
# Installs the Debian packages the build and the tests need (as root).
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  mingw-w64-tools binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth
  cmake ninja-build make perl python3 dpkg-dev file xz-utils bison
  openssl osslsigncode dnsmasq-base chrony iproute2 gcab locales
  netpbm fonts-ipafont-gothic
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# deb-src entries next to the deb ones, so the dependency sources come from Debian.
SRC_LIST=/etc/apt/sources.list.d/debian-src.sources
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list 2>/dev/null; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$SRC_LIST"
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/debian-src.list
  fi
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  # Keep package scripts from starting daemons (chrony would touch the clock).
  policy=/usr/sbin/policy-rc.d
  created_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"; chmod +x "$policy"; created_policy=1
  fi
  # A chronyd that the package starts writes the system pidfile. One already
  # running (the developer's own) is named there before the install and stays;
  # the tests' instances use pidfiles of their own.
  chrony_pidfile=/run/chrony/chronyd.pid
  chronyd_before=$(cat "$chrony_pidfile" 2>/dev/null || true)
  apt-get install -y -q --no-install-recommends "${missing[@]}"
  [ $created_policy = 1 ] && rm -f "$policy"
  # Should the install have started chronyd all the same, stop that one only:
  # it would hold port 123 and steer the clock.
  chronyd_after=$(cat "$chrony_pidfile" 2>/dev/null || true)
  if [ -n "$chronyd_after" ] && [ "$chronyd_after" != "$chronyd_before" ] &&
     [ "$(ps -o comm= -p "$chronyd_after" 2>/dev/null)" = chronyd ]; then
    kill "$chronyd_after" || true
  fi
fi
# The OS check program's tests run under a Japanese locale (Wine takes the
# ANSI code page 932 from it).
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi
exit 0
