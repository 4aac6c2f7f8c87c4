#!/bin/bash
# run-with-https-server.sh [--files DIR] CERTDIR COMMAND...: starts the test
# servers on 127.0.0.1, passes their ports as KESTREL_TEST_PORT_<NAME>, runs
# COMMAND and stops the servers again. With --files the servers hand out the
# files of DIR (/files/NAME, /trickle/NAME, /nolength/NAME).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --files ]; then
  export KESTREL_TEST_FILES=$2
  shift 2
fi
certdir=$1; shift
state=$(mktemp -d)
setsid /usr/bin/python3 "$here/https-test-server.py" "$certdir" "$state/ports" </dev/null >"$state/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 100); do
  [ -f "$state/ports" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$state/server.log"; exit 1; }
  sleep 0.1
done
[ -f "$state/ports" ] || { echo "test servers did not start"; exit 1; }
while IFS== read -r name port; do
  export "KESTREL_TEST_PORT_${name^^}=$port"
done <"$state/ports"
"$@"
