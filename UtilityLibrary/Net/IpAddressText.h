#pragma once
#include <string>

#include "UtilityLibrary/Interface/ZelNetAddr.h"

namespace Kestrel::Net {

enum class IpTextParse {
  Parsed,
  InvalidIpv4,  // more dotted parts than address bytes
  InvalidIpv6,
};

// Reads a numeric address: all digits and dots is IPv4 (each part's low byte,
// missing parts 0), anything else IPv6 in colon form, optionally bracketed.
// Writes out only when the text parses.
IpTextParse ParseIpAddressText(const std::string& text, TZelIpAddr& out);

// IPv4 as dotted decimal; IPv6 as eight groups of four upper-case hex digits,
// without zero compression.
std::wstring FormatIpAddressText(const TZelIpAddr& address);

// Same type and the same 4 (IPv4) or 16 (IPv6) address bytes.
bool IsSameIpAddress(const TZelIpAddr& a, const TZelIpAddr& b);

inline bool IsKnownIpType(int32_t type) { return type == 4 || type == 6; }

}  // namespace Kestrel::Net
