/*
 * Resolves a host name for a handler through a pair of function pointers, the system's or a
 * caller's. ResolveName asks the handler first, calls getAddrInfo, frees the list with the
 * matching function through ScopedAddrInfo and reports IPv4 and IPv6 entries in list order.
 */
#include "UtilityLibrary/Socket/NameResolve.h"

#include <cstring>

#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Socket {
namespace {

int SystemGetAddrInfo(const wchar_t* host, const wchar_t* service, const ADDRINFOA* hints, ADDRINFOA** result) {
  // Null stays null for getaddrinfo rather than becoming empty text.
  const std::string narrowHost = host ? WinBase::ToNarrowText(host, WinBase::kAnsiCodePage) : std::string();
  const std::string narrowService = service ? WinBase::ToNarrowText(service, WinBase::kAnsiCodePage) : std::string();
  return getaddrinfo(host ? narrowHost.c_str() : nullptr, service ? narrowService.c_str() : nullptr, hints, result);
}

void SystemFreeAddrInfo(ADDRINFOA* list) { freeaddrinfo(list); }

}  // namespace

const NameResolverFunctions& SystemNameResolver() {
  // Built once, on first use.
  static const NameResolverFunctions functions{&SystemGetAddrInfo, &SystemFreeAddrInfo};
  return functions;
}

int ResolveName(INameResolveHandler* handler, const wchar_t* host, const NameResolverFunctions* functions) {
  if (!handler || !host || !functions || !functions->getAddrInfo || !functions->freeAddrInfo) {
    return kResolveInvalidArgument;
  }
  const std::wstring hostText(host);
  const int answer = handler->OnResolving(hostText);
  if (answer != kResolveContinue) return answer;

  ADDRINFOA hints{};
  hints.ai_family = AF_UNSPEC;
  // Stream entries only, so an address normally appears once rather than once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOA* list = nullptr;
  const int status = functions->getAddrInfo(host, nullptr, &hints, &list);
  // Taken only on success, so a failed call frees nothing.
  ScopedAddrInfo guard(status == 0 ? list : nullptr, functions->freeAddrInfo);
  if (status != 0 || !guard.Get()) {
    handler->OnFailure(hostText);
    return kResolveFailed;
  }

  for (const ADDRINFOA* entry = guard.Get(); entry; entry = entry->ai_next) {
    TZelIpAddr address{};
    // The length check bounds the cast; other families are skipped.
    if (entry->ai_family == AF_INET6 && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
      address.type = 6;
      std::memcpy(address.address, &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
      // Its answer is not used, so only an IPv4 answer ends the walk.
      handler->OnResolve(hostText, address);
    } else if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      address.type = 4;
      std::memcpy(address.address, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
      const int stop = handler->OnResolve(hostText, address);
      if (stop != kResolveContinue) return stop;
    }
  }
  return kResolveContinue;
}

}  // namespace Kestrel::Socket
