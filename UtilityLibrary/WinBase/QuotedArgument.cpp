/*
 * Quotes one command-line argument, escaping backslash runs only where a double quote follows
 * them, so the C run time reads it back unchanged.
 */
#include "UtilityLibrary/WinBase/QuotedArgument.h"

namespace Kestrel::WinBase {

std::wstring QuotedArgument(const std::wstring& text) {
  std::wstring quoted(1, L'"');
  size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes then a quote become five backslashes then the quote: 2 * 2 + 1 escapes.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace Kestrel::WinBase
