#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UtilityLibrary/Interface/ZelNetAddr.h"

namespace Kestrel::Nic {

// An address value of the adapter operations: 4 (IPv4) or 16 (IPv6) bytes in
// network order, or an invalid value without bytes.
class IpAddress {
 public:
  enum Kind : int32_t { kIpv4 = 0, kIpv6 = 1, kInvalid = 2 };

  IpAddress() = default;

  // Type 4 or 6; any other type gives an invalid value.
  static IpAddress FromIpAddr(const TZelIpAddr& address);
  // Dotted IPv4 text of exactly four pieces, each a decimal number up to 255
  // read as a stream reads it (leading blanks skipped, reading stops at the
  // first non-digit).
  static IpAddress Parse(const std::wstring& text);

  // Dotted decimal, or eight groups of four upper-case hex digits; empty for
  // any other length.
  std::wstring ToString() const;
  bool IsLinkLocal() const;
  bool IsUsable() const { return valid_ && kind_ != kInvalid; }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool IsValid() const { return valid_; }
  int32_t GetKind() const { return kind_; }

 private:
  IpAddress(std::vector<uint8_t> bytes, int32_t kind);

  std::vector<uint8_t> bytes_;
  bool valid_ = false;
  int32_t kind_ = kInvalid;
};

}  // namespace Kestrel::Nic
