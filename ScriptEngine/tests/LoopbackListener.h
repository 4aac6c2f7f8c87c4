#pragma once
// A listening IPv4 socket on loopback for the connection tests; connects
// succeed without an accept.
#include <winsock2.h>

#include <string>

namespace Kestrel::Testing {

// A listening IPv4 socket on the port (0: one the system picks).
class Listener {
 public:
  Listener(const char* address, u_short port) {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = inet_addr(address);
    int length = sizeof(local);
    listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 && listen(socket_, 4) == 0 &&
                 getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    port_ = ntohs(local.sin_port);
  }
  ~Listener() {
    Close();
    WSACleanup();
  }
  void Close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  bool Listening() const { return listening_; }
  std::string Port() const { return std::to_string(port_); }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool listening_ = false;
  u_short port_ = 0;
};

}  // namespace Kestrel::Testing
