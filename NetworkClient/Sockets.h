#pragma once
// Windows sockets helpers of the name resolution: a started session, an
// owned socket and an owned getaddrinfo result.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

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
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(SOCKET socket) : socket_(socket) {}
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SocketHandle(SocketHandle&& other) noexcept : socket_(other.release()) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~SocketHandle() { reset(); }

  SOCKET get() const { return socket_; }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }
  SOCKET release() {
    const SOCKET socket = socket_;
    socket_ = INVALID_SOCKET;
    return socket;
  }
  void reset(SOCKET socket = INVALID_SOCKET) {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = socket;
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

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
