/*
 * Runs ParseIpAddressText over a table of texts, then checks the refusal kind, FormatIpAddressText
 * and IsSameIpAddress. The parser writes the TZelIpAddr only when it returns Parsed. The table
 * pins its tolerances: short IPv4 text is filled with zeros, up to sixteen dotted pieces are
 * accepted, large pieces shrink to one byte, extra IPv6 groups are ignored, and a long group keeps
 * its last four hex digits. Formatting writes IPv4 as dotted decimal and IPv6 as eight uppercase
 * four-digit groups.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "UtilityLibrary/Net/IpAddressText.h"

using Kestrel::Net::FormatIpAddressText;
using Kestrel::Net::IpTextParse;
using Kestrel::Net::IsSameIpAddress;
using Kestrel::Net::ParseIpAddressText;

namespace {

// When accepted is false, the type and bytes fields are never checked.
struct ParseCase {
  std::string text;
  bool accepted;
  int32_t type;
  std::vector<uint8_t> bytes;  // all 16 for IPv6, the first 4 for IPv4
};

// Joins count copies of piece with separator between them: Repeat("1", 3, ".") gives "1.1.1", and
// Repeat(":", 5000, "") gives 5000 colons.
std::string Repeat(const std::string& piece, int count, const std::string& separator) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? separator : "") + piece;
  return text;
}

const std::vector<uint8_t> kIpv6Zero(16, 0);

// Starts from sixteen zero bytes and sets each listed index; {{15, 1}} gives the bytes of ::1.
std::vector<uint8_t> Ipv6(std::initializer_list<std::pair<int, uint8_t>> set) {
  std::vector<uint8_t> bytes(16, 0);
  for (const auto& [index, value] : set) bytes[static_cast<size_t>(index)] = value;
  return bytes;
}

// Worked values from the table: 300 keeps its low byte, 300 - 256 = 44, while 99999999999 reads as
// 0xFF. "12345::" keeps 2345, so byte 0 is 0x23 and byte 1 is 0x45.
const ParseCase kCases[] = {
    {"192.168.0.1", true, 4, {192, 168, 0, 1}},
    {"10.0.0.1", true, 4, {10, 0, 0, 1}},
    {"1.2.3", true, 4, {1, 2, 3, 0}},
    {"", true, 4, {0, 0, 0, 0}},
    {"1..3.", true, 4, {1, 0, 3, 0}},
    {"300.1.1.1", true, 4, {44, 1, 1, 1}},
    {"99999999999.1.1.1", true, 4, {0xFF, 1, 1, 1}},
    {Repeat("1", 16, "."), true, 4, {1, 1, 1, 1}},
    {Repeat("1", 17, "."), false, 0, {}},
    {Repeat("7", 5000, "."), false, 0, {}},
    {"::1", true, 6, Ipv6({{15, 1}})},
    {"1::", true, 6, Ipv6({{1, 1}})},
    {"::", true, 6, kIpv6Zero},
    {"fe80::1:2", true, 6, Ipv6({{0, 0xFE}, {1, 0x80}, {13, 1}, {15, 2}})},
    {"[2001:db8::1]", true, 6, Ipv6({{0, 0x20}, {1, 0x01}, {2, 0x0D}, {3, 0xB8}, {15, 1}})},
    {"[::]", true, 6, kIpv6Zero},
    {"1:2:3:4:5:6:7:8", true, 6, Ipv6({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}, {15, 8}})},
    {"1:2:3:4:5:6:7:8:9:a:b", true, 6, Ipv6({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}, {15, 8}})},
    {Repeat("ffff", 4000, ":"), true, 6, std::vector<uint8_t>(16, 0xFF)},
    {"12345::", true, 6, Ipv6({{0, 0x23}, {1, 0x45}})},
    {"123456789abcdef::", true, 6, Ipv6({{0, 0xCD}, {1, 0xEF}})},
    {"1:2:3:4:5:6:7::", true, 6, Ipv6({{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}, {13, 7}})},
    {"1:2:3", false, 0, {}},
    {"1:", false, 0, {}},
    {"cafe", false, 0, {}},
    {"ntp", false, 0, {}},
    {"[]", false, 0, {}},
    {"[::1", false, 0, {}},
    {"::1]", false, 0, {}},
    {"[[::1]]", false, 0, {}},
    {"[::ffff:10.0.0.1]", false, 0, {}},
    {"::ffff:10.0.0.1", false, 0, {}},
    {"1.2.3.4x", false, 0, {}},
    {" ::1", false, 0, {}},
    {Repeat(":", 5000, ""), true, 6, kIpv6Zero},
    {Repeat("1", 5000, "") + "::", true, 6, Ipv6({{0, 0x11}, {1, 0x11}})},
};

}  // namespace

TEST(IpAddressText, ParsesTheTableOfTexts) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE("text: \"" + c.text.substr(0, 60) + "\"");
    TZelIpAddr address;
    // Filling with 0xAB makes any write on a refused text visible, because an untouched type reads
    // 0xABABABAB.
    std::memset(&address, 0xAB, sizeof(address));
    const IpTextParse result = ParseIpAddressText(c.text, address);
    if (!c.accepted) {
      EXPECT_NE(result, IpTextParse::Parsed);
      EXPECT_EQ(address.type, static_cast<int32_t>(0xABABABAB)) << "refused text wrote the value";
      continue;
    }
    ASSERT_EQ(result, IpTextParse::Parsed);
    EXPECT_EQ(address.type, c.type);
    // Only the first c.bytes.size() bytes are compared, so the last twelve bytes of an IPv4 result
    // may hold anything.
    EXPECT_EQ(std::vector<uint8_t>(address.address, address.address + c.bytes.size()), c.bytes);
  }
}

TEST(IpAddressText, RefusalKindFollowsTheForm) {
  TZelIpAddr address{};
  // Seventeen dotted pieces, one more than the table accepts, are refused as IPv4. Colon forms and
  // text that is not dotted numbers are refused as IPv6.
  EXPECT_EQ(ParseIpAddressText(Repeat("1", 17, "."), address), IpTextParse::InvalidIpv4);
  EXPECT_EQ(ParseIpAddressText("1:2:3", address), IpTextParse::InvalidIpv6);
  EXPECT_EQ(ParseIpAddressText("host.example", address), IpTextParse::InvalidIpv6);
}

TEST(IpAddressText, FormatsWithoutZeroCompression) {
  const struct {
    std::string text;
    std::wstring formatted;
  } cases[] = {
      {"10.0.0.1", L"10.0.0.1"},
      {"192.168.0.1", L"192.168.0.1"},
      {"0.0.0.0", L"0.0.0.0"},
      {"255.255.255.255", L"255.255.255.255"},
      {"1:2:3:4:5:6:7:8", L"0001:0002:0003:0004:0005:0006:0007:0008"},
      {"2001:db8::1", L"2001:0DB8:0000:0000:0000:0000:0000:0001"},
      {"::", L"0000:0000:0000:0000:0000:0000:0000:0000"},
      {"fe80::1:2", L"FE80:0000:0000:0000:0000:0000:0001:0002"},
  };
  for (const auto& c : cases) {
    TZelIpAddr address{};
    ASSERT_EQ(ParseIpAddressText(c.text, address), IpTextParse::Parsed) << c.text;
    EXPECT_EQ(FormatIpAddressText(address), c.formatted) << c.text;
  }
}

TEST(IpAddressText, ComparesTypeAndTheBytesOfTheType) {
  TZelIpAddr v4a{}, v4b{}, v6{};
  ASSERT_EQ(ParseIpAddressText("10.0.0.1", v4a), IpTextParse::Parsed);
  // This text parses with a fifth piece, yet it still compares equal below.
  ASSERT_EQ(ParseIpAddressText("10.0.0.1.9", v4b), IpTextParse::Parsed);
  ASSERT_EQ(ParseIpAddressText("a00:1::", v6), IpTextParse::Parsed);
  EXPECT_TRUE(IsSameIpAddress(v4a, v4b));  // only the first four bytes count
  EXPECT_FALSE(IsSameIpAddress(v4a, v6));  // 0A 00 00 01 in both, types differ
  TZelIpAddr v6b = v6;
  EXPECT_TRUE(IsSameIpAddress(v6, v6b));
  // Changing only the last byte makes the two differ, so all sixteen bytes count for type 6.
  v6b.address[15] = 1;
  EXPECT_FALSE(IsSameIpAddress(v6, v6b));
}
