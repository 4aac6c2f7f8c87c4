/*
 * Parses numeric address text into a TZelIpAddr, formats one back as wide text, and compares two.
 * ParseIpAddressText picks the IPv4 reader when the text holds only digits and dots, else the IPv6
 * reader. Each reader builds its result in a local and copies it to out only on success. The
 * formatter and the comparer treat type 4 as IPv4 and any other type as a 16-byte IPv6 address.
 */
#include "UtilityLibrary/Net/IpAddressText.h"

#include <cstdlib>
#include <cstring>

namespace Kestrel::Net {
namespace {

constexpr size_t kAddressBytes = sizeof(TZelIpAddr::address);
constexpr int kIpv6Groups = 8;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

IpTextParse ParseIpv4(const std::string& text, TZelIpAddr& out) {
  TZelIpAddr value{};
  value.type = 4;
  size_t index = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    // The check runs before each store, so the text fails only once it has more parts than the
    // address array has bytes.
    if (index == kAddressBytes) return IpTextParse::InvalidIpv4;
    // An empty part, as in "10.0.0." or "1..2", is read by strtol as 0; "10.0.0." gives 10, 0, 0,
    // 0.
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // As atoi: overflow saturates; only the low byte is kept.
    value.address[index++] = static_cast<uint8_t>(std::strtol(part.c_str(), nullptr, 10));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  out = value;
  return IpTextParse::Parsed;
}

IpTextParse ParseIpv6(std::string text, TZelIpAddr& out) {
  // Brackets are removed only when both are present; a lone bracket then fails the character
  // check.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (text.empty()) return IpTextParse::InvalidIpv6;
  for (char c : text) {
    if (c != ':' && HexDigitValue(c) < 0) return IpTextParse::InvalidIpv6;
  }

  uint8_t bytes[kAddressBytes] = {};
  int groups = 0;
  int allowed = kIpv6Groups;
  int gap = -1;
  size_t i = 0;
  // Each empty group lowers the number of groups still allowed. For "1::2", group 1 fills bytes
  // 0-1, the second colon sets gap 2 and allowed 7, and group 2 fills bytes 2-3.
  while (i < text.size() && groups < allowed) {
    if (text[i] == ':') {
      // An empty group: the gap of zeros is here (the last one wins).
      gap = groups * 2;
      --allowed;
      ++i;
      continue;
    }
    unsigned value = 0;
    // The mask keeps 16 bits, so a group of more than four digits keeps only its last four.
    for (; i < text.size() && text[i] != ':'; ++i) value = ((value << 4) | HexDigitValue(text[i])) & 0xFFFFu;
    bytes[groups * 2] = static_cast<uint8_t>(value >> 8);
    bytes[groups * 2 + 1] = static_cast<uint8_t>(value);
    ++groups;
    if (i == text.size()) break;
    ++i;  // the colon after the group
  }

  // With fewer than eight groups, the bytes written after the gap move to the end and the gap is
  // zeroed. For "1::2", tail is 2, bytes 2-3 move to 14-15, and bytes 2-13 become 0.
  if (groups < kIpv6Groups) {
    if (gap < 0) return IpTextParse::InvalidIpv6;
    const size_t tail = static_cast<size_t>(groups * 2 - gap);
    std::memmove(bytes + kAddressBytes - tail, bytes + gap, tail);
    std::memset(bytes + gap, 0, kAddressBytes - tail - static_cast<size_t>(gap));
  }
  out.type = 6;
  std::memcpy(out.address, bytes, kAddressBytes);
  return IpTextParse::Parsed;
}

}  // namespace

// Empty text counts as dotted and parses as IPv4 0.0.0.0.
IpTextParse ParseIpAddressText(const std::string& text, TZelIpAddr& out) {
  bool dotted = true;
  for (char c : text) {
    if (!IsDecimalDigit(c) && c != '.') {
      dotted = false;
      break;
    }
  }
  return dotted ? ParseIpv4(text, out) : ParseIpv6(text, out);
}

std::wstring FormatIpAddressText(const TZelIpAddr& address) {
  std::wstring text;
  if (address.type == 4) {
    for (int i = 0; i < 4; ++i) {
      if (i > 0) text += L'.';
      text += std::to_wstring(address.address[i]);
    }
    return text;
  }
  // Two upper-case digits per byte, with a colon before every even byte index but the first.
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (size_t i = 0; i < kAddressBytes; ++i) {
    if (i > 0 && i % 2 == 0) text += L':';
    text += kHex[address.address[i] >> 4];
    text += kHex[address.address[i] & 0x0F];
  }
  return text;
}

bool IsSameIpAddress(const TZelIpAddr& a, const TZelIpAddr& b) {
  if (a.type != b.type) return false;
  // Any type other than 4 is compared over all 16 bytes.
  const size_t length = a.type == 4 ? 4 : kAddressBytes;
  return std::memcmp(a.address, b.address, length) == 0;
}

}  // namespace Kestrel::Net
