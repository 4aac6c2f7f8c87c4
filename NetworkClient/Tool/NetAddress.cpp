/*
 * Wraps the utility library's address handle so that one NetAddress owns it and deletes it. Each
 * factory makes a new handle and returns nothing when the library call fails or yields null. The
 * private Handle deletes the address when destroyed, and unique_ptr makes NetAddress move-only.
 */
#include "NetworkClient/Tool/NetAddress.h"

#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor {

struct NetAddress::Handle {
  explicit Handle(TZelNetAddr* address) : value(address) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { TZelNetAddr_Delete(value); }
  TZelNetAddr* value;
};

NetAddress::NetAddress(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// These are defined here, where Handle is complete, because unique_ptr needs the complete type to
// delete it.
NetAddress::NetAddress(NetAddress&&) noexcept = default;
NetAddress& NetAddress::operator=(NetAddress&&) noexcept = default;
NetAddress::~NetAddress() = default;

std::optional<NetAddress> NetAddress::FromText(const std::wstring& text) {
  TZelNetAddr* address = nullptr;
  if (TZelNetAddr_NewCS(&address, text.c_str()) != ZEL_OK || !address) return std::nullopt;
  return NetAddress(std::make_unique<Handle>(address));
}

std::optional<NetAddress> NetAddress::FromBytes(int type, const unsigned char* bytes) {
  if (!bytes || (type != kIpv4 && type != kIpv6)) return std::nullopt;
  TZelIpAddr value = {};
  value.type = type;
  // Copies 4 bytes for IPv4 or 16 for IPv6, so bytes must hold at least that many.
  for (int i = 0; i < (type == kIpv4 ? 4 : 16); ++i) value.address[i] = bytes[i];
  TZelNetAddr* address = nullptr;
  if (TZelNetAddr_NewIP(&address, &value) != ZEL_OK || !address) return std::nullopt;
  return NetAddress(std::make_unique<Handle>(address));
}

std::optional<NetAddress> NetAddress::Copy() const {
  TZelNetAddr* address = nullptr;
  // Makes a separate handle, so the copy can outlive this object.
  if (TZelNetAddr_NewCP(&address, handle_->value) != ZEL_OK || !address) return std::nullopt;
  return NetAddress(std::make_unique<Handle>(address));
}

std::wstring NetAddress::Text() const {
  const wchar_t* text = TZelNetAddr_PeekAddressString(handle_->value);
  // The text is copied into the returned string, so the result does not depend on the handle's
  // storage.
  return text ? text : L"";
}

}  // namespace Kestrel::Harbor::LibHarbor
