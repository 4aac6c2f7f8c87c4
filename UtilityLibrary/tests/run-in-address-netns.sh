#!/bin/bash
# Runs a Windows test program in a network namespace with a known address
# set: interface KESTREL_TEST_UP_IF (up, to a peer namespace) holds several
# IPv6 and IPv4 addresses, KESTREL_TEST_DOWN_IF is down with one address; the
# resolver file names one IPv4 and one IPv6 DNS server. Removed afterwards.
#
#   run-in-address-netns.sh WINE-RUN PROGRAM [ARGS...]
set -uo pipefail

run=$1; shift
tag="ka$$$RANDOM"
client="$tag-c"; peer="$tag-p"
state=$(mktemp -d /tmp/kestrel-addr-netns.XXXXXX)

cleanup() {
  [ -n "${WINEPREFIX_COPY:-}" ] && WINEPREFIX="$WINEPREFIX_COPY" /usr/lib/wine/wineserver -k 2>/dev/null
  if [ -f "$state/prefix.state/xvfb.pid" ] && ! cmp -s "$state/prefix.state/xvfb.pid" "$KESTREL_WINEPREFIX.state/xvfb.pid"; then
    kill "$(cat "$state/prefix.state/xvfb.pid")" 2>/dev/null
  fi
  ip netns del "$client" 2>/dev/null
  ip netns del "$peer" 2>/dev/null
  rm -rf "$state"
}
trap cleanup EXIT

ip netns add "$client" && ip netns add "$peer" || exit 1
for ns in "$client" "$peer"; do
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
  ip -n "$ns" link set lo up
done
up="${tag}u"; down="${tag}d"
ip link add "$up" netns "$client" type veth peer name "${tag}p" netns "$peer" || exit 1
ip link add "$down" netns "$client" type veth peer name "${tag}q" netns "$peer" || exit 1
ip -n "$client" link set "$up" up
ip -n "$peer" link set "${tag}p" up
for address in fd00:1::10/64 fd00:1::20/64 fd00:2::5/48; do
  ip -n "$client" addr add "$address" dev "$up" nodad
done
ip -n "$client" addr add 192.0.2.10/24 dev "$up"
ip -n "$client" addr add 198.51.100.7/28 dev "$up"
ip -n "$client" addr add 203.0.113.9/24 dev "$down"

printf 'nameserver 192.0.2.53\nnameserver fd00:1::53\n' >"$state/resolv.conf"

# Its own prefix, so that its wineserver starts inside the namespace.
cp -a "$KESTREL_WINEPREFIX" "$state/prefix"
cp -a "$KESTREL_WINEPREFIX.state" "$state/prefix.state" 2>/dev/null
rm -f "$state/prefix.state/lock"
WINEPREFIX_COPY="$state/prefix"

ip netns exec "$client" /bin/sh -c 'mount --bind "$1/resolv.conf" /etc/resolv.conf && shift && exec "$@"' \
  sh "$state" env KESTREL_WINEPREFIX="$state/prefix" KESTREL_TEST_UP_IF="$up" KESTREL_TEST_DOWN_IF="$down" \
  "$run" "$@"
