#pragma once
// An IPv4 or IPv6 address held in the utility library's address handle.
#include <memory>
#include <optional>
#include <string>

namespace Kestrel::Harbor::LibHarbor {

class NetAddress {
 public:
  static constexpr int kIpv4 = 4;
  static constexpr int kIpv6 = 6;

  // A numeric address text; nothing when it does not parse.
  static std::optional<NetAddress> FromText(const std::wstring& text);
  // Type 4 with 4 bytes or type 6 with 16 bytes, network order.
  static std::optional<NetAddress> FromBytes(int type, const unsigned char* bytes);

  NetAddress(NetAddress&&) noexcept;
  NetAddress& operator=(NetAddress&&) noexcept;
  ~NetAddress();

  // A second handle with the same value; nothing when it cannot be made.
  std::optional<NetAddress> Copy() const;
  // The address text of the handle; empty when it cannot be formatted.
  std::wstring Text() const;

 private:
  struct Handle;
  explicit NetAddress(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace Kestrel::Harbor::LibHarbor
