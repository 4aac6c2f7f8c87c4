#!/bin/bash
# with-chronyd.sh COMMAND [ARGS...]
# Runs the command while chronyd serves its own clock on 127.0.0.1:123.
# chronyd runs with -x, so it never touches this machine's clock.
set -uo pipefail

work=$(mktemp -d /tmp/kestrel-chronyd.XXXXXX)
chmod 777 "$work"  # chronyd drops to its own user
cat > "$work/chrony.conf" <<CONF
local stratum 8
allow 127.0.0.1
bindaddress 127.0.0.1
port 123
cmdport 0
bindcmdaddress /
pidfile $work/chronyd.pid
driftfile $work/drift
CONF

(cd "$work" && exec chronyd -x -d -f "$work/chrony.conf") >"$work/chronyd.log" 2>&1 &
chronyd_pid=$!
stop() {
  kill "$chronyd_pid" 2>/dev/null && wait "$chronyd_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# Ready when it listens on the port.
for _ in $(seq 100); do
  ss -Hnlu 'sport = :123' 2>/dev/null | grep -q '127.0.0.1:123' && break
  kill -0 "$chronyd_pid" 2>/dev/null || { echo "chronyd did not start:"; cat "$work/chronyd.log"; exit 1; }
  sleep 0.1
done

"$@"
