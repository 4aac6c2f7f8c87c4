#!/bin/bash
# Runs a command in a user and mount namespace of its own where wine64 starts
# i686 Windows programs: i386 Linux programs go through qemu-i386-static (the
# namespace's own binfmt_misc), and /usr/lib/wine also holds the 32-bit Wine
# loader of LOADER. Nothing changes outside the namespace.
#
#   in-wine32-namespace.sh LOADER BINFMT COMMAND [ARGS...]
#
# LOADER holds wine, wine-preloader and wine-preloader.static of the 32-bit
# Wine (scripts/install-packages.sh unpacks them into the dependency cache);
# BINFMT is an empty folder to mount the namespace's binfmt_misc on. The
# 32-bit Wine libraries come from the system (libwine:i386).
set -euo pipefail
loader=${1:?usage: in-wine32-namespace.sh LOADER BINFMT COMMAND [ARGS...]}
binfmt=${2:?usage: in-wine32-namespace.sh LOADER BINFMT COMMAND [ARGS...]}
shift 2
QEMU=${QEMU_I386:-/usr/bin/qemu-i386-static}
for f in "$QEMU" "$loader/wine" "$loader/wine-preloader"; do
  [ -x "$f" ] || { echo "in-wine32-namespace: $f is missing (scripts/install-packages.sh)" >&2; exit 1; }
done
mkdir -p "$binfmt"

# i386 ELF executables (the header's class, data, version, type and
# machine), run by qemu opened once here (flag F), as seen from any mount.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
exec unshare --user --map-root-user --mount --fork /bin/sh -c '
  set -e
  qemu=$1 loader=$2 binfmt=$3 rule=$4; shift 4
  mount -t binfmt_misc binfmt_misc "$binfmt"
  printf "%s" "$rule" > "$binfmt/register"
  mount -t overlay overlay -o "lowerdir=$loader:/usr/lib/wine" /usr/lib/wine
  exec "$@"' sh "$QEMU" "$loader" "$binfmt" ":kestrel-i386:M::$magic:$mask:$QEMU:F" "$@"
