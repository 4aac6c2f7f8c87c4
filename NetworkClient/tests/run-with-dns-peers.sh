#!/bin/bash
# Runs a command while dnsmasq answers DNS on 127.0.0.53 and [::1], port 53,
# and the scripted responder on 127.0.0.54 (its query log in
# KESTREL_DNS_QUERY_LOG).
#
#   run-with-dns-peers.sh COMMAND [ARGS...]
set -uo pipefail

state=$(mktemp -d /tmp/kestrel-dnsmasq.XXXXXX)
/usr/sbin/dnsmasq -k --conf-file=/dev/null --port=53 --listen-address=127.0.0.53 --listen-address=::1 \
  --bind-interfaces --no-resolv --no-hosts --pid-file="$state/pid" \
  --host-record=v4.test.lan,192.0.2.7 \
  --host-record=dual.test.lan,192.0.2.9,fd00:1::9 \
  --host-record=v6only.test.lan,fd00:1::6 \
  --cname=alias.test.lan,v4.test.lan \
  </dev/null >"$state/log" 2>&1 &
pid=$!
for _ in $(seq 50); do
  ss -Hlun 2>/dev/null | grep -q '127.0.0.53:53 ' && break
  sleep 0.1
done
export KESTREL_DNS_QUERY_LOG="$state/queries.log"
python3 "$(dirname "$0")/dns-responder.py" 127.0.0.54 "$KESTREL_DNS_QUERY_LOG" >"$state/responder.log" 2>&1 &
responder=$!
for _ in $(seq 50); do
  grep -q ready "$state/responder.log" 2>/dev/null && break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null || ! kill -0 "$responder" 2>/dev/null; then
  kill "$pid" "$responder" 2>/dev/null
  echo "run-with-dns-peers: a DNS peer did not start" >&2
  cat "$state/log" "$state/responder.log" >&2
  rm -rf "$state"
  exit 1
fi

"$@"
rc=$?

kill "$pid" "$responder" 2>/dev/null
wait "$pid" "$responder" 2>/dev/null
rm -rf "$state"
exit $rc
