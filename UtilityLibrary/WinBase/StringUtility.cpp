/*
 * Provides text helpers over the standard strings. UTF-16 and narrow text convert through the
 * Win32 conversion calls, with a selector that picks UTF-8 or the ANSI code page. Splitting and
 * suffix removal share templates, so the narrow and wide overloads behave alike. Case mapping
 * touches only ASCII letters, whatever the locale. ParseUnsigned reads a leading decimal number
 * with a 32-bit range check.
 */
#include "UtilityLibrary/WinBase/StringUtility.h"

#include <windows.h>

namespace Kestrel::WinBase {
namespace {

// Only kUtf8CodePage picks UTF-8; every other value, kAnsiCodePage included, maps to CP_ACP.
UINT SystemCodePage(TextCodePage codePage) { return codePage == kUtf8CodePage ? CP_UTF8 : CP_ACP; }

template <typename Text>
std::vector<Text> SplitAt(const Text& text, const Text& separator) {
  std::vector<Text> pieces;
  typename Text::size_type start = 0;
  for (auto found = text.find(separator); found != Text::npos; found = text.find(separator, start)) {
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

template <typename Text>
Text WithoutSuffix(const Text& text, const Text& suffix) {
  // An empty text, or one shorter than the suffix, comes back unchanged.
  if (text.empty() || text.size() < suffix.size()) return text;
  if (text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) return text;
  return text.substr(0, text.size() - suffix.size());
}

template <typename Char>
Char LowerAscii(Char c) { return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c; }
template <typename Char>
Char UpperAscii(Char c) { return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c; }

bool IsTrimCharacter(wchar_t c) {
  // L'\x3000' is the ideographic space used in East Asian text.
  return c == L' ' || c == L'\x3000' || c == L'\r' || c == L'\n' || c == L'\t';
}

// White space of the "C" locale, as a stream skips it.
bool IsStreamSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

std::string ToNarrowText(const std::wstring& text, TextCodePage codePage) {
  const UINT page = SystemCodePage(codePage);
  // A length of -1 makes the size include the terminator, which the resize below drops: "abc"
  // gives 4, then 3.
  const int size = WideCharToMultiByte(page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string buffer(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(page, 0, text.c_str(), -1, &buffer[0], size, nullptr, nullptr) <= 0) return std::string();
  buffer.resize(static_cast<size_t>(size) - 1);
  return buffer;
}

std::wstring ToWideText(const std::string& text, TextCodePage codePage) {
  const UINT page = SystemCodePage(codePage);
  const int size = MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring buffer(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(page, 0, text.c_str(), -1, &buffer[0], size) <= 0) return std::wstring();
  buffer.resize(static_cast<size_t>(size) - 1);
  return buffer;
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
  return SplitAt(text, separator);
}

std::vector<std::wstring> SplitText(const std::wstring& text, const std::wstring& separator) {
  return SplitAt(text, separator);
}

std::string RemoveSuffix(const std::string& text, const std::string& suffix) { return WithoutSuffix(text, suffix); }

std::wstring RemoveSuffix(const std::wstring& text, const std::wstring& suffix) { return WithoutSuffix(text, suffix); }

std::wstring Trim(const std::wstring& text) {
  std::wstring::size_type first = 0;
  std::wstring::size_type last = text.size();
  while (first < last && IsTrimCharacter(text[first])) ++first;
  while (last > first && IsTrimCharacter(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string ToLowerAscii(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::wstring ToLowerAscii(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = LowerAscii(c);
  return result;
}

std::wstring ToUpperAscii(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = UpperAscii(c);
  return result;
}

bool EqualsIgnoreAsciiCase(const std::wstring& left, const std::wstring& right) {
  // Equal sizes are checked first, so texts of different lengths skip the lowering.
  return left.size() == right.size() && ToLowerAscii(left) == ToLowerAscii(right);
}

// Digits accumulate in 64 bits and are checked after each one, so "4294967296" fails at its last
// digit rather than wrapping. A sign stops the digits at once, so the parse fails. "12abc" gives
// 12. value is left unchanged on failure.
bool ParseUnsigned(const std::wstring& text, uint32_t& value) {
  std::wstring::size_type position = 0;
  while (position < text.size() && IsStreamSpace(text[position])) ++position;
  uint64_t number = 0;
  bool anyDigit = false;
  for (; position < text.size() && text[position] >= L'0' && text[position] <= L'9'; ++position) {
    number = number * 10 + static_cast<uint64_t>(text[position] - L'0');
    if (number > UINT32_MAX) return false;
    anyDigit = true;
  }
  if (!anyDigit) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace Kestrel::WinBase
