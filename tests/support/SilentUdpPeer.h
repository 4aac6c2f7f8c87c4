#pragma once
// A UDP socket on [::1] that takes datagrams and never answers: a time
// server that stays silent.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

namespace Kestrel::Testing {

class SilentUdpPeer {
 public:
  explicit SilentUdpPeer(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr.s6_addr[15] = 1;
    bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    u_long nonBlocking = 1;
    ioctlsocket(socket_, FIONBIO, &nonBlocking);
  }
  SilentUdpPeer(const SilentUdpPeer&) = delete;
  SilentUdpPeer& operator=(const SilentUdpPeer&) = delete;
  ~SilentUdpPeer() {
    closesocket(socket_);
    WSACleanup();
  }
  bool Bound() const { return bound_; }
  // Datagrams that arrived so far.
  int Requests() {
    char buffer[512];
    while (recv(socket_, buffer, sizeof buffer, 0) > 0) ++requests_;
    return requests_;
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool bound_ = false;
  int requests_ = 0;
};

}  // namespace Kestrel::Testing
