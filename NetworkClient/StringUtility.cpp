/*
 * Converts text between UTF-16 and the ANSI or UTF-8 code pages with the two-pass Win32 pattern
 * (measure, then fill), and formats printf-style into tstring. Every failure yields an empty
 * string, so an empty input and a failed conversion look alike to callers.
 */
#include "NetworkClient/StringUtility.h"

#include <vector>

namespace Kestrel::Harbor::LibHarbor::StringUtility {

namespace {

std::string FromWide(UINT codePage, const std::wstring& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so no terminator is counted and embedded nulls are converted
  // too.
  const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  // A second pass that writes a different count than the first measured counts as failure.
  if (WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                          nullptr) != size)
    return {};
  return result;
}

std::wstring ToWideFrom(UINT codePage, const std::string& text, DWORD flags = 0) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), result.data(), size) != size)
    return {};
  return result;
}

}  // namespace

std::string ToAnsi(const std::wstring& text) { return FromWide(CP_ACP, text); }
std::wstring ToWide(const std::string& text) { return ToWideFrom(CP_ACP, text); }
std::wstring Utf8ToWide(const std::string& text) { return ToWideFrom(CP_UTF8, text); }
// MB_ERR_INVALID_CHARS makes invalid UTF-8 a failure instead of producing replacement characters.
std::wstring StrictUtf8ToWide(const std::string& text) { return ToWideFrom(CP_UTF8, text, MB_ERR_INVALID_CHARS); }
std::string WideToUtf8(const std::wstring& text) { return FromWide(CP_UTF8, text); }

tstring FormatV(const TCHAR* format, va_list args) {
  va_list counting;
  // Counting consumes a va_list, so it walks a copy and leaves args untouched for the real
  // formatting.
  va_copy(counting, args);
  const int length = _vsctprintf(format, counting);
  va_end(counting);
  if (length < 0) return {};
  // For example "%d" with 42 measures 2, giving a buffer of 5.
  std::vector<TCHAR> buffer(static_cast<size_t>(length) + 3, 0);
  if (_vstprintf_s(buffer.data(), buffer.size(), format, args) < 0) return {};
  return tstring(buffer.data());
}

tstring Format(const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  tstring result = FormatV(format, args);
  va_end(args);
  return result;
}

}  // namespace Kestrel::Harbor::LibHarbor::StringUtility
