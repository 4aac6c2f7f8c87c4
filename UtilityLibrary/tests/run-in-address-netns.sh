#!/bin/bash
# Runs a Windows test program in a network namespace with a known address
# set: interface KESTREL_TEST_UP_IF (up, to a peer namespace) holds several
# IPv6 and IPv4 addresses, KESTREL_TEST_DOWN_IF is down with one address; the
# resolver file names one IPv4 and one IPv6 DNS server. Removed afterwards.
#
#   run-in-address-netns.sh WINE-RUN PROGRAM [ARGS...]
set -uo pipefail
. "$(dirname "$0")/../../tests/harness/netns-common.sh"

run=$1; shift
tag="ka$$$RANDOM"
trap netns_cleanup EXIT
netns_start "$tag" || exit 1
client=$NETNS_CLIENT; peer=$NETNS_PEER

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

printf 'nameserver 192.0.2.53\nnameserver fd00:1::53\n' >"$NETNS_STATE/resolv.conf"
netns_copy_prefix

ip netns exec "$client" /bin/sh -c 'mount --bind "$1/resolv.conf" /etc/resolv.conf && shift && exec "$@"' \
  sh "$NETNS_STATE" env KESTREL_WINEPREFIX="$NETNS_PREFIX" KESTREL_TEST_UP_IF="$up" KESTREL_TEST_DOWN_IF="$down" \
  "$run" "$@"
