/*
 * Checks IpAddress in two ways. Parse takes four dotted decimal pieces, allowing whitespace before
 * a piece and non-dot text after the fourth, and refuses any other piece count and any empty,
 * non-numeric or over-255 piece. FromIpAddr takes four bytes for type 4 and sixteen for type 6,
 * and gives an unusable address with no bytes or text for any other type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UtilityLibrary/Nic/IpAddress.h"

using Kestrel::Nic::IpAddress;

TEST(IpAddress, ParseReadsFourDottedPieces) {
  struct Case {
    const wchar_t* text;
    std::vector<uint8_t> bytes;  // empty: refused
  } cases[] = {
      {L"10.0.0.1", {10, 0, 0, 1}},
      {L" 10. 0.\t0.  1", {10, 0, 0, 1}},
      {L"10.0.0.1abc", {10, 0, 0, 1}},
      {L"255.255.255.255", {255, 255, 255, 255}},
      {L"10.0.0", {}},
      {L"10.0.0.1.5", {}},
      {L"10..0.1", {}},
      {L"256.0.0.1", {}},
      {L"a.b.c.d", {}},
      {L".10.0.1", {}},
      {L"", {}},
      {L"99999999999.0.0.1", {}},
  };
  for (const Case& c : cases) {
    const IpAddress parsed = IpAddress::Parse(c.text);
    EXPECT_EQ(parsed.Bytes(), c.bytes) << c.text;
    EXPECT_EQ(parsed.IsValid(), !c.bytes.empty()) << c.text;
    EXPECT_EQ(parsed.GetKind(), c.bytes.empty() ? IpAddress::kInvalid : IpAddress::kIpv4) << c.text;
  }
}

TEST(IpAddress, FromIpAddrTextAndLinkLocal) {
  TZelIpAddr loopback = {};
  loopback.type = 6;
  // Setting only the last byte makes ::1, which ToString writes as eight full groups.
  loopback.address[15] = 1;
  const IpAddress v6 = IpAddress::FromIpAddr(loopback);
  EXPECT_EQ(v6.GetKind(), IpAddress::kIpv6);
  EXPECT_TRUE(v6.IsUsable());
  EXPECT_EQ(v6.ToString(), L"0000:0000:0000:0000:0000:0000:0000:0001");
  EXPECT_FALSE(v6.IsLinkLocal());

  // Bytes past the fourth are dropped for type 4, so the trailing 9s never appear.
  TZelIpAddr v4 = {4, {192, 168, 0, 1, 9, 9}};
  EXPECT_EQ(IpAddress::FromIpAddr(v4).ToString(), L"192.168.0.1");
  EXPECT_EQ(IpAddress::FromIpAddr(v4).Bytes().size(), 4u);
  TZelIpAddr other = {5, {1}};
  const IpAddress invalid = IpAddress::FromIpAddr(other);
  EXPECT_FALSE(invalid.IsUsable());
  EXPECT_TRUE(invalid.Bytes().empty());
  EXPECT_EQ(invalid.ToString(), L"");
  EXPECT_EQ(IpAddress().ToString(), L"");

  EXPECT_TRUE(IpAddress::Parse(L"169.254.0.1").IsLinkLocal());
  EXPECT_FALSE(IpAddress::Parse(L"169.25.4.1").IsLinkLocal());
  TZelIpAddr linkLocal6 = {6, {0xFE, 0x80}};
  EXPECT_FALSE(IpAddress::FromIpAddr(linkLocal6).IsLinkLocal());
}
