# Shared by the namespace test scripts; sourced, not run.
#   netns_start TAG      makes namespaces "$TAG-c" (client) and "$TAG-p" (peer)
#                        and a state folder $NETNS_STATE
#   netns_copy_prefix    copies KESTREL_WINEPREFIX into the state folder, so
#                        that its wineserver starts inside the namespace
#   netns_cleanup        stops that wineserver and removes everything;
#                        run it from an EXIT trap

netns_start() {
  NETNS_CLIENT="$1-c"; NETNS_PEER="$1-p"
  NETNS_STATE=$(mktemp -d /tmp/kestrel-netns.XXXXXX)
  ip netns add "$NETNS_CLIENT" && ip netns add "$NETNS_PEER" || return 1
  local ns
  for ns in "$NETNS_CLIENT" "$NETNS_PEER"; do
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
    ip -n "$ns" link set lo up
  done
}

netns_copy_prefix() {
  cp -a "$KESTREL_WINEPREFIX" "$NETNS_STATE/prefix"
  cp -a "$KESTREL_WINEPREFIX.state" "$NETNS_STATE/prefix.state" 2>/dev/null
  rm -f "$NETNS_STATE/prefix.state/lock"
  NETNS_PREFIX="$NETNS_STATE/prefix"
}

netns_cleanup() {
  [ -n "${NETNS_PREFIX:-}" ] && WINEPREFIX="$NETNS_PREFIX" /usr/lib/wine/wineserver -k 2>/dev/null
  local state=${NETNS_STATE:-/nonexistent}
  if [ -f "$state/prefix.state/xvfb.pid" ] &&
     ! cmp -s "$state/prefix.state/xvfb.pid" "$KESTREL_WINEPREFIX.state/xvfb.pid"; then
    kill "$(cat "$state/prefix.state/xvfb.pid")" 2>/dev/null
  fi
  [ -n "${NETNS_CLIENT:-}" ] && ip netns del "$NETNS_CLIENT" 2>/dev/null
  [ -n "${NETNS_PEER:-}" ] && ip netns del "$NETNS_PEER" 2>/dev/null
  [ -n "${NETNS_STATE:-}" ] && rm -rf "$NETNS_STATE"
  return 0
}
