#pragma once
// Host names to numeric address texts, through the system resolver, DNS
// servers announced by DHCPv6, the DNS-servers file and the hosts file.
#include <vector>

#include "NetworkClient/Text.h"
#include "NetworkClient/Uri.h"

namespace Kestrel::Harbor::LibHarbor::NameResolution {

// Numeric address texts in the order a resolver produced them.
using AddressList = std::vector<tstring>;

// The four resolvers of the chain, in the order they are asked.
class ResolverLinks {
 public:
  virtual ~ResolverLinks() = default;
  virtual AddressList SystemResolver(const Uri& uri) = 0;
  virtual tstring Dhcpv6Servers(const Uri& uri) = 0;
  virtual tstring DnsServersFile(const Uri& uri, const tstring& path) = 0;
  virtual AddressList HostsFile(const Uri& uri, const tstring& path) = 0;
};

// The resolvers below.
ResolverLinks& SystemLinks();

// The first resolver that gives an address ends the chain; an empty path
// switches its file's resolver off.
AddressList HostResolve(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath, const tstring& hostsPath);
AddressList HostResolve(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath, const tstring& hostsPath,
                        ResolverLinks& links);
// HostResolve, then the URI text rebuilt with each address.
std::vector<tstring> ResolveUri(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath,
                                const tstring& hostsPath);
std::vector<tstring> ResolveUri(const Uri& uri, bool dhcpv6, const tstring& dnsServersPath,
                                const tstring& hostsPath, ResolverLinks& links);

// The system resolver (getaddrinfo) on the host of the URI.
AddressList Resolve_GetAddrInfo(const Uri& uri);
AddressList GetNumericAddresses(const tstring& host);
std::vector<std::string> GetNumericAddressesA(const std::string& host);

// DNS servers of a DHCPv6 Reply asked for the host; the first address.
tstring Resolve_Ipv6Dhcp(const Uri& uri);
// Servers of the DNS-servers file asked in file order; the first address.
tstring Resolve_DnsFile(const Uri& uri, const tstring& path);
// Addresses of every hosts-file line naming the host, in file order.
AddressList Resolve_HostsFile(const Uri& uri, const tstring& path);

}  // namespace Kestrel::Harbor::LibHarbor::NameResolution
