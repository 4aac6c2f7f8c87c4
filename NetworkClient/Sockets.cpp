/*
 * Scope-bound wrappers: WinsockSession pairs WSAStartup with WSACleanup, AddressInfo owns a
 * getaddrinfo chain, and NumericHostText renders an address numerically.
 */
#include "NetworkClient/Sockets.h"

namespace Kestrel::Harbor::LibHarbor {

WinsockSession::WinsockSession() {
  WSADATA data = {};
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
  if (started_) WSACleanup();
}

AddressInfo::AddressInfo(const char* host, const char* service, const addrinfo& hints) {
  // A failing lookup leaves result_ null, so the destructor frees nothing.
  if (getaddrinfo(host, service, &hints, &result_) != 0) result_ = nullptr;
}

AddressInfo::~AddressInfo() {
  if (result_) freeaddrinfo(result_);
}

std::string NumericHostText(const sockaddr* address, int length) {
  char host[NI_MAXHOST] = {};
  if (getnameinfo(address, length, host, sizeof(host), nullptr, 0, NI_NUMERICHOST | NI_DGRAM) != 0) return {};
  return host;
}

}  // namespace Kestrel::Harbor::LibHarbor
