#!/bin/bash
# run-with-file-server.sh DIR COMMAND...: serves DIR on 127.0.0.1, passes the
# port as KESTREL_TEST_PORT_FILE, runs COMMAND and stops the server again.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1; shift
state=$(mktemp -d)
setsid /usr/bin/python3 "$here/assay-file-server.py" "$dir" "$state/ports" </dev/null >"$state/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 100); do
  [ -f "$state/ports" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$state/server.log"; exit 1; }
  sleep 0.1
done
[ -f "$state/ports" ] || { echo "file server did not start"; exit 1; }
export KESTREL_TEST_PORT_FILE=$(sed -n 's/^file=//p' "$state/ports")
"$@"
