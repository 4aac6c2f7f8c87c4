#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "UtilityLibrary/Interface/ZelNetAddr.h"

namespace Kestrel::Socket {

// Answers of the resolve loop and its handlers.
constexpr int kResolveContinue = ZEL_OK;
constexpr int kResolveStop = ZEL_STOP;
constexpr int kResolveInvalidArgument = ZEL_E_INVALID_ARGUMENT;
constexpr int kResolveFailed = ZEL_E_FAILED;

class INameResolveHandler {
 public:
  virtual ~INameResolveHandler() = default;
  // 0 to go on; any other answer ends the loop and is returned.
  virtual int OnResolving(const std::wstring& host) = 0;
  // The name did not resolve; the answer is not used.
  virtual int OnFailure(const std::wstring& host) = 0;
  // One address of the list; for IPv4 a non-zero answer ends the walk.
  virtual int OnResolve(const std::wstring& host, const TZelIpAddr& address) = 0;
};

struct NameResolverFunctions {
  // getaddrinfo on wide texts (converted to the ANSI code page); service may be null.
  int (*getAddrInfo)(const wchar_t* host, const wchar_t* service, const ADDRINFOA* hints, ADDRINFOA** result);
  void (*freeAddrInfo)(ADDRINFOA* list);
};

// The system's getaddrinfo and freeaddrinfo.
const NameResolverFunctions& SystemNameResolver();

// Looks the host up and hands each IPv4 and IPv6 address of the list to the
// handler in order. 0 at the end of the list, -2 a missing argument, -5 when
// the name does not resolve, else the handler's stopping answer.
int ResolveName(INameResolveHandler* handler, const wchar_t* host, const NameResolverFunctions* functions);

// Frees a getaddrinfo list when it goes out of scope, with the free function
// of the resolver that made it (so no traits-based guard).
class ScopedAddrInfo {
 public:
  ScopedAddrInfo(ADDRINFOA* list, void (*freeAddrInfo)(ADDRINFOA*)) : list_(list), free_(freeAddrInfo) {}
  ScopedAddrInfo(const ScopedAddrInfo&) = delete;
  ScopedAddrInfo& operator=(const ScopedAddrInfo&) = delete;
  ~ScopedAddrInfo() {
    if (list_ && free_) free_(list_);
  }
  ADDRINFOA* Get() const { return list_; }

 private:
  ADDRINFOA* list_;
  void (*free_)(ADDRINFOA*);
};

}  // namespace Kestrel::Socket
