#include "NetworkClient/Tool/NetAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "NetworkClient/Sockets.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor {

// Stands in for the utility library's address record until its address
// family is linked: numeric parsing by the system, its text form (dotted
// decimal; eight groups of four upper-case hexadecimal digits).
struct NetAddress::Handle {
  int type = 0;
  unsigned char bytes[16] = {};
};

NetAddress::NetAddress(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
NetAddress::NetAddress(NetAddress&&) noexcept = default;
NetAddress& NetAddress::operator=(NetAddress&&) noexcept = default;
NetAddress::~NetAddress() = default;

std::optional<NetAddress> NetAddress::FromText(const std::wstring& text) {
  std::wstring bare = text;
  if (bare.size() >= 2 && bare.front() == L'[' && bare.back() == L']') bare = bare.substr(1, bare.size() - 2);
  if (bare.empty() || bare.find_first_not_of(L"0123456789abcdefABCDEF.:") != std::wstring::npos)
    return std::nullopt;
  addrinfo hints = {};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_DGRAM;
  const AddressInfo result(StringUtility::ToAnsi(bare).c_str(), nullptr, hints);
  if (!result) return std::nullopt;
  const sockaddr* address = result.get()->ai_addr;
  if (address->sa_family == AF_INET)
    return FromBytes(kIpv4, reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr));
  if (address->sa_family == AF_INET6 && bare.find(L'.') == std::wstring::npos)
    return FromBytes(kIpv6, reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr));
  return std::nullopt;
}

std::optional<NetAddress> NetAddress::FromBytes(int type, const unsigned char* bytes) {
  if (!bytes || (type != kIpv4 && type != kIpv6)) return std::nullopt;
  auto handle = std::make_unique<Handle>();
  handle->type = type;
  std::memcpy(handle->bytes, bytes, type == kIpv4 ? 4 : 16);
  return NetAddress(std::move(handle));
}

std::optional<NetAddress> NetAddress::Copy() const { return FromBytes(handle_->type, handle_->bytes); }

std::wstring NetAddress::Text() const {
  wchar_t text[48] = {};
  const unsigned char* b = handle_->bytes;
  if (handle_->type == kIpv4) {
    swprintf(text, 48, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  } else {
    for (int i = 0; i < 16; i += 2)
      swprintf(text + wcslen(text), 48 - wcslen(text), i < 14 ? L"%02X%02X:" : L"%02X%02X", b[i], b[i + 1]);
  }
  return text;
}

}  // namespace Kestrel::Harbor::LibHarbor
