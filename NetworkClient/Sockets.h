#pragma once
// Windows sockets helpers of the name resolution: a started session, an
// owned socket and an owned getaddrinfo result.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "NetworkClient/Handles.h"

namespace Kestrel::Harbor::LibHarbor {

// WSAStartup (2.2) for its lifetime; WSACleanup when it started.
class WinsockSession {
 public:
  WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  ~WinsockSession();
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

// Owns a socket; closesocket when it goes.
struct SocketTraits {
  using Value = SOCKET;
  static Value Invalid() { return INVALID_SOCKET; }
  static void Close(Value socket) { closesocket(socket); }
};
using SocketHandle = OwnedHandle<SocketTraits>;

// Owns a getaddrinfo result chain; empty when the lookup failed.
class AddressInfo {
 public:
  AddressInfo(const char* host, const char* service, const addrinfo& hints);
  AddressInfo(const AddressInfo&) = delete;
  AddressInfo& operator=(const AddressInfo&) = delete;
  ~AddressInfo();
  const addrinfo* get() const { return result_; }
  explicit operator bool() const { return result_ != nullptr; }

 private:
  addrinfo* result_ = nullptr;
};

// Numeric text of a socket address (getnameinfo, NI_NUMERICHOST | NI_DGRAM);
// empty when it cannot be made.
std::string NumericHostText(const sockaddr* address, int length);

}  // namespace Kestrel::Harbor::LibHarbor
