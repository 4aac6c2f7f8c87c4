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

using GetAddrInfoFunction = int(WSAAPI*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFunction = void(WSAAPI*)(addrinfo*);
using GetNameInfoFunction = int(WSAAPI*)(const sockaddr*, socklen_t, char*, DWORD, char*, DWORD, int);

AddressList Found(const Uri& uri, AddressList addresses, const TCHAR* resolver) {
  for (const tstring& address : addresses)
    DebugTrace(_T("%s resolved to %s by %s"), uri.GetHost().c_str(), address.c_str(), resolver);
  return addresses;
}

}  // namespace

ResolverLinks& SystemLinks() {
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
  for (const tstring& address : HostResolve(uri, dhcpv6, dnsServersPath, hostsPath, links))
    uris.push_back(ReplaceUriHost(uri.GetText(), address));
  return uris;
}

AddressList Resolve_GetAddrInfo(const Uri& uri) { return GetNumericAddresses(uri.GetHost()); }

AddressList GetNumericAddresses(const tstring& host) {
  AddressList addresses;
  for (const std::string& address : GetNumericAddressesA(StringUtility::ToAnsi(host)))
    addresses.push_back(StringUtility::ToWide(address));
  return addresses;
}

std::vector<std::string> GetNumericAddressesA(const std::string& host) {
  const WinsockSession session;
  if (!session.Started()) return {};
  const HMODULE module = GetModuleHandleW(L"ws2_32.dll");
  if (!module) return {};
  const auto getAddrInfo = reinterpret_cast<GetAddrInfoFunction>(GetProcAddress(module, "getaddrinfo"));
  const auto freeAddrInfo = reinterpret_cast<FreeAddrInfoFunction>(GetProcAddress(module, "freeaddrinfo"));
  const auto getNameInfo = reinterpret_cast<GetNameInfoFunction>(GetProcAddress(module, "getnameinfo"));
  if (!getAddrInfo || !freeAddrInfo || !getNameInfo) return {};

  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getAddrInfo(host.c_str(), "echo", &hints, &result) != 0) return {};
  std::vector<std::string> addresses;
  for (const addrinfo* entry = result; entry; entry = entry->ai_next) {
    char text[NI_MAXHOST] = {};
    if (getNameInfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof(text), nullptr, 0,
                    NI_NUMERICHOST) == 0 &&
        text[0] != '\0')
      addresses.push_back(text);
  }
  freeAddrInfo(result);
  return addresses;
}

}  // namespace Kestrel::Harbor::LibHarbor::NameResolution
