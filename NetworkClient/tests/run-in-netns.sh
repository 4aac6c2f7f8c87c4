#!/bin/bash
# Runs a Windows test program in a network namespace of its own: a veth pair
# to a peer namespace where dnsmasq answers DHCPv6 Information-requests
# (DNS server fd00:1::53) and DNS on fd00:1::53; inside, dnsmasq on
# 127.0.0.53 is the system resolver and /etc/hosts is the test's own.
# Everything is removed afterwards.
#
#   run-in-netns.sh WINE-RUN PROGRAM [ARGS...]
set -uo pipefail

run=$1; shift
. "$(dirname "$0")/../../tests/harness/netns-common.sh"
tag="kr$$$RANDOM"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  netns_cleanup
}
trap cleanup EXIT

netns_start "$tag" || exit 1
client=$NETNS_CLIENT; peer=$NETNS_PEER; state=$NETNS_STATE
ip link add "${tag}c" netns "$client" type veth peer name "${tag}p" netns "$peer" || exit 1
ip -n "$client" link set "${tag}c" up
ip -n "$peer" link set "${tag}p" up
ip -n "$client" addr add fd00:1::10/64 dev "${tag}c" nodad
ip -n "$peer" addr add fd00:1::1/64 dev "${tag}p" nodad
ip -n "$peer" addr add fd00:1::53/64 dev "${tag}p" nodad

cat >"$state/dhcp.conf" <<CONF
port=0
interface=${tag}p
bind-interfaces
no-resolv
no-hosts
enable-ra
dhcp-range=::,constructor:${tag}p,ra-stateless
dhcp-option=option6:dns-server,[fd00:1::53]
dhcp-leasefile=$state/leases
pid-file=$state/dhcp.pid
CONF
ip netns exec "$peer" /usr/sbin/dnsmasq -k --conf-file="$state/dhcp.conf" </dev/null >"$state/dhcp.log" 2>&1 &
pids+=($!)
ip netns exec "$peer" /usr/sbin/dnsmasq -k --conf-file=/dev/null --port=53 --listen-address=fd00:1::53 \
  --bind-interfaces --no-resolv --no-hosts --pid-file="$state/peer-dns.pid" \
  --host-record=dhcp.test.lan,fd00:1::77 --host-record=filedns.test.lan,fd00:1::88 \
  </dev/null >"$state/peer-dns.log" 2>&1 &
pids+=($!)
ip netns exec "$client" /usr/sbin/dnsmasq -k --conf-file=/dev/null --port=53 --listen-address=127.0.0.53 \
  --bind-interfaces --no-resolv --no-hosts --pid-file="$state/system-dns.pid" \
  --host-record=sys.test.lan,192.0.2.50 --address=/test.lan/ \
  </dev/null >"$state/system-dns.log" 2>&1 &
pids+=($!)

printf 'nameserver 127.0.0.53\noptions attempts:1 timeout:1\n' >"$state/resolv.conf"
printf '127.0.0.1 localhost\n192.0.2.51 hostsys.test.lan\n' >"$state/hosts"

netns_copy_prefix
sleep 0.5

ip netns exec "$client" /bin/sh -c 'mount --bind "$1/resolv.conf" /etc/resolv.conf && mount --bind "$1/hosts" /etc/hosts &&
  shift && exec "$@"' sh "$state" env KESTREL_WINEPREFIX="$NETNS_PREFIX" "$run" "$@"
rc=$?
[ $rc -ne 0 ] && cat "$state"/*.log
exit $rc
