/*
 * Tests for the WinBase string helpers: code-page conversion, splitting, suffix removal, trimming,
 * ASCII-only case mapping and unsigned parsing. Each test feeds literal inputs and compares exact
 * results, mostly from case tables whose failure messages point at the failing entry. The
 * case-mapping test switches the C locale to the user's default and then back to "C", so any
 * mapping that followed the locale would show up as a mismatch.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "UtilityLibrary/WinBase/StringUtility.h"

using namespace Kestrel::WinBase;

TEST(StringUtility, ConversionsFollowTheCodePageSelector) {
  const std::string kanjiUtf8 = "\xE6\xBC\xA2\xE5\xAD\x97";
  EXPECT_EQ(ToWideText(kanjiUtf8, kUtf8CodePage), L"\x6F22\x5B57");
  EXPECT_EQ(ToNarrowText(L"\x6F22\x5B57", kUtf8CodePage), kanjiUtf8);
  // Any other selector reads the same bytes as ANSI text.
  const std::wstring ansi = ToWideText(kanjiUtf8, kAnsiCodePage);
  EXPECT_NE(ansi, L"\x6F22\x5B57");
  EXPECT_EQ(ansi, ToWideText(kanjiUtf8, 7));
  EXPECT_EQ(ToNarrowText(L"plain", kAnsiCodePage), "plain");
  EXPECT_EQ(ToWideText("", kUtf8CodePage), L"");
}

TEST(StringUtility, SplitKeepsEmptyPieces) {
  struct Case {
    std::wstring text, separator;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a,b,", L",", {L"a", L"b", L""}},
      {L",a", L",", {L"", L"a"}},
      {L"abc", L",", {L"abc"}},
      {L"", L",", {L""}},
      {L"a::b::::c", L"::", {L"a", L"b", L"", L"c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text.size();
  EXPECT_EQ(SplitText(std::string("x y"), std::string(" ")), (std::vector<std::string>{"x", "y"}));
}

TEST(StringUtility, RemoveSuffixOnlyWhenPresent) {
  EXPECT_EQ(RemoveSuffix(std::wstring(L"abc\n"), std::wstring(L"\n")), L"abc");
  EXPECT_EQ(RemoveSuffix(std::wstring(L"abc"), std::wstring(L"\n")), L"abc");
  EXPECT_EQ(RemoveSuffix(std::wstring(L""), std::wstring(L"\n")), L"");
  EXPECT_EQ(RemoveSuffix(std::wstring(L"c"), std::wstring(L"abc")), L"c");
  EXPECT_EQ(RemoveSuffix(std::string("name.txt"), std::string(".txt")), "name");
  EXPECT_EQ(RemoveSuffix(std::string(".txt"), std::string(".txt")), "");
}

TEST(StringUtility, TrimRemovesBlanksIdeographicSpaceAndLineBreaks) {
  EXPECT_EQ(Trim(L"\x3000 abc\t\r\n"), L"abc");
  EXPECT_EQ(Trim(L" \t\x3000\r\n"), L"");
  EXPECT_EQ(Trim(L"a b"), L"a b");
  EXPECT_EQ(Trim(L"\xA0x\xA0"), L"\xA0x\xA0");
}

TEST(StringUtility, CaseMappingIgnoresTheLocale) {
  std::setlocale(LC_ALL, "");
  EXPECT_EQ(ToLowerAscii(std::wstring(L"AbZ\xC4\x100")), L"abz\xC4\x100");
  EXPECT_EQ(ToUpperAscii(L"azA\xE4"), L"AZA\xE4");
  EXPECT_EQ(ToLowerAscii(std::string("MiXeD\xC4")), "mixed\xC4");
  EXPECT_TRUE(EqualsIgnoreAsciiCase(L"Ipv6_Enabled", L"IPV6_ENABLED"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase(L"\xC4", L"\xE4"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase(L"ab", L"abc"));
  std::setlocale(LC_ALL, "C");
}

TEST(StringUtility, ParseUnsignedReadsLikeAStream) {
  struct Case {
    const wchar_t* text;
    bool parsed;
    uint32_t value;
  } cases[] = {
      {L"42", true, 42},
      {L"  7x", true, 7},
      {L"\t\n10 20", true, 10},
      {L"4294967295", true, 4294967295u},
      {L"x", false, 0},
      {L"", false, 0},
      {L"-1", false, 0},
      {L"+5", false, 0},
      {L" -5", false, 0},
      {L"4294967296", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(ParseUnsigned(c.text, value), c.parsed) << c.text;
    if (c.parsed) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}
