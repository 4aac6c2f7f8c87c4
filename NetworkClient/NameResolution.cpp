/*
 * Runs the host-name resolver chain: the system resolver, then DHCPv6 servers, the DNS-servers
 * file and the hosts file, stopping at the first that yields an address and tracing which one
 * answered. The production links forward each step to the Resolve_ functions, and callers may pass
 * their own ResolverLinks instead. ResolveUri turns each address into a copy of the URI text with
 * that address as host.
 */
#include "NetworkClient/Sockets.h"

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::NameResolution {
namespace {

class Links : public ResolverLinks {
 public:
  AddressList SystemResolver(const Uri& uri) override { return Resolve_GetAddrInfo(uri); }
  tstring Dhcpv6Servers(const Uri& uri) override { return Resolve_Ipv6Dhcp(uri); }
  tstring DnsServersFile(const Uri& uri, const tstring& path) override { return Resolve_DnsFile(uri, path); }
  AddressList HostsFile(const Uri& uri, const tstring& path) override { return Resolve_HostsFile(uri, path); }
};


// Traces every address together with the resolver that found it, and passes the list on unchanged.
AddressList Found(const Uri& uri, AddressList addresses, const TCHAR* resolver) {
  for (const tstring& address : addresses)
    DebugTrace(_T("%s resolved to %s by %s"), uri.GetHost().c_str(), address.c_str(), resolver);
  return addresses;
}

}  // namespace

ResolverLinks& SystemLinks() {
  // A function-local static, built on first use and shared by every caller of the overloads
  // without links.
  static Links links;
  return links;
}

AddressList HostResolve(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath, const tstring& hostsPath) {
  return HostResolve(uri, dhcpv6, dnsServersPath, hostsPath, SystemLinks());
}

AddressList HostResolve(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath, const tstring& hostsPath,
                        ResolverLinks& links) {
  DebugTrace(_T("resolving %s dhcpv6=%s dnsServers=%s hosts=%s"), uri.GetHost().c_str(),
             dhcpv6 ? _T("true") : _T("false"), dnsServersPath.c_str(), hostsPath.c_str());
  AddressList system = links.SystemResolver(uri);
  if (!system.empty()) return Found(uri, std::move(system), _T("the system resolver"));
  if (dhcpv6) {
    // The DHCPv6 and DNS-servers resolvers give at most one address, so each non-empty answer is
    // wrapped into a one-element list.
    tstring address = links.Dhcpv6Servers(uri);
    if (!address.empty()) return Found(uri, {address}, _T("DHCPv6 DNS servers"));
  }
  if (!dnsServersPath.empty()) {
    tstring address = links.DnsServersFile(uri, dnsServersPath);
    if (!address.empty()) return Found(uri, {address}, _T("the DNS-servers file"));
  }
  if (!hostsPath.empty()) {
    AddressList addresses = links.HostsFile(uri, hostsPath);
    if (!addresses.empty()) return Found(uri, std::move(addresses), _T("the hosts file"));
  }
  // Reached when every enabled resolver came back empty; with dhcpv6 false and both paths empty,
  // only the system resolver is asked.
  DebugTrace(_T("%s did not resolve"), uri.GetHost().c_str());
  return {};
}

std::vector<tstring> ResolveUri(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath,
                                const tstring& hostsPath) {
  return ResolveUri(uri, dhcpv6, dnsServersPath, hostsPath, SystemLinks());
}

std::vector<tstring> ResolveUri(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath,
                                const tstring& hostsPath, ResolverLinks& links) {
  std::vector<tstring> uris;
  // One URI per address, in resolver order; a host that does not resolve gives an empty list.
  for (const tstring& address : HostResolve(uri, dhcpv6, dnsServersPath, hostsPath, links))
    uris.push_back(ReplaceUriHost(uri.GetText(), address));
  return uris;
}

}  // namespace Kestrel::Harbor::LibHarbor::NameResolution
