/*
 * Supplies a process-wide recursive lock and conversions between wide text and UTF-8 or ANSI
 * narrow text.
 */
#pragma once
// Temporary stand-ins for the library frame; removed when the frame lands.
#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>

namespace Kestrel::Zel {

inline std::recursive_mutex& LibraryMutex() {
  // One mutex per module, built on first call.
  static std::recursive_mutex mutex;
  return mutex;
}

inline std::string ToNarrowText(const std::wstring& text, int codePage) {
  // Code page 1 selects UTF-8; any other value selects the ANSI code page.
  const UINT cp = codePage == 1 ? CP_UTF8 : CP_ACP;
  // With length -1 the count includes the NUL; failure returns empty text.
  const int n = WideCharToMultiByte(cp, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(cp, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr) <= 0) return {};
  // E.g. "ab" gives n 3; resizing to 2 drops the counted NUL.
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

inline std::wstring ToWideText(const std::string& text, int codePage) {
  const UINT cp = codePage == 1 ? CP_UTF8 : CP_ACP;
  const int n = MultiByteToWideChar(cp, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(cp, 0, text.c_str(), -1, &out[0], n) <= 0) return {};
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace Kestrel::Zel
