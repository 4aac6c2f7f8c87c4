// The system resolver alone, apart from the chain, so that callers that ask
// only it take nothing else with them.
#include "NetworkClient/Sockets.h"

#include "NetworkClient/NameResolution.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::NameResolution {
namespace {

using GetAddrInfoFunction = int(WSAAPI*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFunction = void(WSAAPI*)(addrinfo*);
using GetNameInfoFunction = int(WSAAPI*)(const sockaddr*, socklen_t, char*, DWORD, char*, DWORD, int);

}  // namespace

// Uses only the host part of the URI.
AddressList Resolve_GetAddrInfo(const Uri& uri) { return GetNumericAddresses(uri.GetHost()); }

// The host is narrowed to the ANSI code page for the lookup, and each numeric result is widened
// back.
AddressList GetNumericAddresses(const tstring& host) {
  AddressList addresses;
  for (const std::string& address : GetNumericAddressesA(StringUtility::ToAnsi(host)))
    addresses.push_back(StringUtility::ToWide(address));
  return addresses;
}

std::vector<std::string> GetNumericAddressesA(const std::string& host) {
  // Winsock stays started for the whole lookup and is cleaned up on every return path.
  const WinsockSession session;
  if (!session.Started()) return {};
  // Finds ws2_32.dll already in the process, since WSAStartup above lives in it, and takes the
  // three functions by name; if any is missing, the list is empty.
  const HMODULE module = GetModuleHandleW(L"ws2_32.dll");
  if (!module) return {};
  const auto getAddrInfo = reinterpret_cast<GetAddrInfoFunction>(GetProcAddress(module, "getaddrinfo"));
  const auto freeAddrInfo = reinterpret_cast<FreeAddrInfoFunction>(GetProcAddress(module, "freeaddrinfo"));
  const auto getNameInfo = reinterpret_cast<GetNameInfoFunction>(GetProcAddress(module, "getnameinfo"));
  if (!getAddrInfo || !freeAddrInfo || !getNameInfo) return {};

  addrinfo hints = {};
  // AF_UNSPEC returns IPv4 and IPv6 entries alike; SOCK_STREAM keeps one entry per address rather
  // than one per socket type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  // The echo service only has to resolve; no port is rendered into the address text.
  if (getAddrInfo(host.c_str(), "echo", &hints, &result) != 0) return {};
  std::vector<std::string> addresses;
  for (const addrinfo* entry = result; entry; entry = entry->ai_next) {
    char text[NI_MAXHOST] = {};
    // Entries that fail to render or render empty are skipped, so the list can be shorter than the
    // chain.
    if (getNameInfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof(text), nullptr, 0,
                    NI_NUMERICHOST) == 0 &&
        text[0] != '\0')
      addresses.push_back(text);
  }
  freeAddrInfo(result);
  return addresses;
}

}  // namespace Kestrel::Harbor::LibHarbor::NameResolution
