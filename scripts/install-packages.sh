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
  qemu-user-static libwine:i386
)

# The i686 test step runs 32-bit Wine under qemu-i386 and needs Wine's
# i386 libraries.
need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# deb-src entries next to the deb ones, so the dependency sources come from Debian.
SRC_LIST=/etc/apt/sources.list.d/debian-src.sources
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
# The 32-bit Wine loader of the i686 test step, unpacked into the cache and
# never installed: once /usr/lib/wine/wine exists, /usr/bin/wine runs it in
# place of wine64 for every caller, and this kernel cannot execute it.
WINE32_DIR=${KESTREL_DEPS_CACHE:-/var/cache/kestrel-deps}/wine32
wine_version=$(dpkg-query -W -f='${Version}' libwine:i386)
if [ ! -x "$WINE32_DIR/$wine_version/wine" ]; then
  work=$(mktemp -d)
  chown _apt "$work" 2>/dev/null || true
  (cd "$work" && apt-get download -q "wine32:i386=$wine_version" "wine32-preloader:i386=$wine_version")
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
  # Only the loader and its preloader: the tests lay this folder over
  # /usr/lib/wine inside a namespace of their own.
  mkdir -p "$work/loader" "$WINE32_DIR"
  cp -a "$work/root/usr/lib/wine/wine" "$work/root/usr/lib/wine/wine-preloader" \
        "$work/root/usr/lib/wine/wine-preloader.static" "$work/loader/"
  rm -rf "$WINE32_DIR/$wine_version"
  mv "$work/loader" "$WINE32_DIR/$wine_version"
  rm -rf "$work"
fi

# The OS check program's tests run under a Japanese locale (Wine takes the
# ANSI code page 932 from it).
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi
exit 0
