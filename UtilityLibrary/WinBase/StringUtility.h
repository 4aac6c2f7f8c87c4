#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel::WinBase {

// Conversion selector: 1 is UTF-8, any other value the system's ANSI code page.
using TextCodePage = int32_t;
constexpr TextCodePage kUtf8CodePage = 1;
constexpr TextCodePage kAnsiCodePage = 0;

// UTF-16 to narrow text; empty when the conversion fails.
std::string ToNarrowText(const std::wstring& text, TextCodePage codePage);
// Narrow text to UTF-16; empty when the conversion fails.
std::wstring ToWideText(const std::string& text, TextCodePage codePage);

// The pieces between the separators, empty ones included. The separator must
// not be empty.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);
std::vector<std::wstring> SplitText(const std::wstring& text, const std::wstring& separator);

// The text without the suffix when it ends with it, else unchanged.
std::string RemoveSuffix(const std::string& text, const std::string& suffix);
std::wstring RemoveSuffix(const std::wstring& text, const std::wstring& suffix);

// Removes blanks, ideographic spaces, CR, LF and tabs at both ends.
std::wstring Trim(const std::wstring& text);

// Case mapping of "A" to "Z" only, whatever the process locale.
std::string ToLowerAscii(const std::string& text);
std::wstring ToLowerAscii(const std::wstring& text);
std::wstring ToUpperAscii(const std::wstring& text);
bool EqualsIgnoreAsciiCase(const std::wstring& left, const std::wstring& right);

// Reads an unsigned decimal number after leading white space, up to the first
// character that cannot continue it. False when no number was read, when the
// text has a sign, or when the number does not fit 32 bits.
bool ParseUnsigned(const std::wstring& text, uint32_t& value);

}  // namespace Kestrel::WinBase
