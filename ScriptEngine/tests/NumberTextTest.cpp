/*
 * Checks that the text parsers accept only a whole decimal text. The integer parsers reject
 * blanks, suffixes, empty text and values out of range, and ParseDouble reads a dot as the decimal
 * point whatever the C locale says.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "ScriptEngine/NumberText.h"

using namespace Kestrel::Harbor::LibSettingXml;

// Each text goes through both integer parsers. For example, "4294967295" fits only the unsigned
// one because it is past INT32_MAX, and a leading sign, "-1" or "+12", is accepted only by the
// signed one.
TEST(NumberText, WholeTextsOnly) {
  struct Case {
    const wchar_t* text;
    std::optional<uint32_t> unsigned32;
    std::optional<int32_t> int32;
  } cases[] = {
      {L"0", 0u, 0},
      {L"1000", 1000u, 1000},
      {L"4294967295", 4294967295u, std::nullopt},
      {L"4294967296", std::nullopt, std::nullopt},
      {L"-1", std::nullopt, -1},
      {L"+12", std::nullopt, 12},
      {L"-2147483648", std::nullopt, INT32_MIN},
      {L"-2147483649", std::nullopt, std::nullopt},
      {L" 1", std::nullopt, std::nullopt},
      {L"1 ", std::nullopt, std::nullopt},
      {L"1s", std::nullopt, std::nullopt},
      {L"", std::nullopt, std::nullopt},
      {L"-", std::nullopt, std::nullopt},
      {L"\uff11", std::nullopt, std::nullopt},  // full-width digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.unsigned32, ParseUnsigned32(c.text)) << c.text;
    EXPECT_EQ(c.int32, ParseInt32(c.text)) << c.text;
  }
}

TEST(NumberText, DecimalNumbersIgnoreTheLocale) {
  struct Case {
    const wchar_t* text;
    std::optional<double> value;
  } cases[] = {
      {L"5", 5.0},       {L"5.1", 5.1},     {L"-5.25", -5.25}, {L"+2", 2.0},     {L".5", 0.5},
      {L"5.", 5.0},      {L"2.6e3", 2600.0}, {L"1E-2", 0.01},  {L"1e+2", 100.0}, {L"5,1", std::nullopt},
      {L"", std::nullopt}, {L".", std::nullopt}, {L"e5", std::nullopt}, {L"1e", std::nullopt},
      {L" 1", std::nullopt}, {L"1 ", std::nullopt}, {L"inf", std::nullopt}, {L"nan", std::nullopt},
      {L"0x10", std::nullopt}, {L"1..2", std::nullopt}, {L"--1", std::nullopt},
  };
  // setlocale returns null for a name the runtime does not know, and such a locale is skipped. The
  // check after the loop makes sure at least one locale with a decimal comma actually ran the
  // cases.
  const char* locales[] = {"C", "German_Germany.1252", "fr-FR"};
  bool commaSeen = false;
  for (const char* locale : locales) {
    if (!setlocale(LC_ALL, locale)) continue;
    commaSeen = commaSeen || localeconv()->decimal_point[0] == ',';
    for (const auto& c : cases) EXPECT_EQ(c.value, ParseDouble(c.text)) << c.text << " in " << locale;
  }
  // Restores "C" so the later tests in this process do not run under a comma locale.
  setlocale(LC_ALL, "C");
  EXPECT_TRUE(commaSeen) << "no locale with a decimal comma was tried";
}
