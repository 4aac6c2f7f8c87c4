#pragma once
#include <string>

namespace Kestrel::WinBase {

// The text as one command-line argument between double quotes, by the rules
// that the C run time and CommandLineToArgvW read it back with: backslashes
// before a double quote (the closing one included) are doubled, and a double
// quote in the text is escaped. Other backslashes stay as they are.
std::wstring QuotedArgument(const std::wstring& text);

}  // namespace Kestrel::WinBase
