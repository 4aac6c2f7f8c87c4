#pragma once
#include <cstdarg>
#include <string>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor::StringUtility {

// UTF-16 to the ANSI code page; empty when the conversion fails.
std::string ToAnsi(const std::wstring& text);
// ANSI code page to UTF-16; empty when the conversion fails.
std::wstring ToWide(const std::string& text);

// UTF-8 to UTF-16 and back; empty when the conversion fails.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// UTF-8 to UTF-16 refusing invalid bytes: empty when the text does not convert.
std::wstring StrictUtf8ToWide(const std::string& text);

// printf-style formatting with the C run time's own directives (%s takes a
// TCHAR string). An invalid format gives empty text.
tstring Format(const TCHAR* format, ...);
tstring FormatV(const TCHAR* format, va_list args);

}  // namespace Kestrel::Harbor::LibHarbor::StringUtility
