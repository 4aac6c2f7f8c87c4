/*
 * Holds IPv4 or IPv6 addresses as network-order bytes, built from TZelIpAddr values or dotted
 * text, and formats them back through the shared text formatter by rebuilding a TZelIpAddr from
 * the byte count.
 */
#include "UtilityLibrary/Nic/IpAddress.h"

#include <utility>

#include "UtilityLibrary/Net/IpAddressText.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Nic {

IpAddress::IpAddress(std::vector<uint8_t> bytes, int32_t kind)
    : bytes_(std::move(bytes)), valid_(kind != kInvalid), kind_(kind) {}

IpAddress IpAddress::FromIpAddr(const TZelIpAddr& address) {
  if (address.type == 4) return IpAddress({address.address, address.address + 4}, kIpv4);
  if (address.type == 6) return IpAddress({address.address, address.address + 16}, kIpv6);
  return IpAddress();
}

IpAddress IpAddress::Parse(const std::wstring& text) {
  const std::vector<std::wstring> pieces = WinBase::SplitText(text, L".");
  if (pieces.size() != 4) return IpAddress();
  std::vector<uint8_t> bytes;
  for (const std::wstring& piece : pieces) {
    uint32_t value = 0;
    if (!WinBase::ParseUnsigned(piece, value) || value > 255) return IpAddress();
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return IpAddress(std::move(bytes), kIpv4);
}

std::wstring IpAddress::ToString() const {
  TZelIpAddr address = {};
  if (bytes_.size() == 4) {
    address.type = 4;
  } else if (bytes_.size() == 16) {
    address.type = 6;
  } else {
    return std::wstring();
  }
  std::copy(bytes_.begin(), bytes_.end(), address.address);
  return Net::FormatIpAddressText(address);
}

// Only four-byte values qualify; the text prefix test accepts, for example, 169.254.3.7.
bool IpAddress::IsLinkLocal() const { return bytes_.size() == 4 && ToString().compare(0, 7, L"169.254") == 0; }

}  // namespace Kestrel::Nic
