#!/bin/bash
# run-download-test.sh [--files DIR] CERTDIR WINE-RUN PROGRAM [ARGS...]
# Runs the program with the HTTP(S) test servers on 127.0.0.1 (serving the
# files of DIR with --files; see run-with-https-server.sh), in a mount
# namespace of its own whose /etc/hosts maps the test host names to 127.0.0.1
# (and time.kestrel.test to ::1 and 127.0.0.1) and whose resolv.conf names a server nobody answers on (127.0.0.9), so no
# query leaves the machine.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d /tmp/kestrel-download.XXXXXX)
trap 'rm -rf "$state"' EXIT
printf '127.0.0.1 localhost\n127.0.0.1 files.kestrel.test\n127.0.0.1 www.kestrel.test\n::1 time.kestrel.test\n127.0.0.1 time.kestrel.test\n' >"$state/hosts"
printf 'nameserver 127.0.0.9\noptions attempts:1 timeout:1\n' >"$state/resolv.conf"
unshare -m /bin/sh -c 'mount --make-rprivate / && mount --bind "$1/hosts" /etc/hosts &&
  mount --bind "$1/resolv.conf" /etc/resolv.conf && shift && exec "$@"' sh "$state" \
  "$here/../../tests/harness/run-with-https-server.sh" "$@"
