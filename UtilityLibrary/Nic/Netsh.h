#pragma once
#include <cstdint>
#include <string>

namespace Kestrel::Nic {

// Runs the system folder's netsh with the argument text as a hidden child and
// waits for it without a time limit. The exit code, or -1 when the text does
// not pass unchanged through the ANSI code page (nothing runs then), the
// process did not start, the wait did not complete or the exit code could not
// be read.
int32_t RunNetsh(const std::wstring& arguments);

// True when the text can go between the double quotes of a netsh argument:
// no double quote and no control character.
bool IsQuotableName(const std::wstring& text);

// The text in the ANSI code page and back, when it comes back unchanged with
// no character replaced by the default one; false otherwise.
bool RoundTripsThroughAnsi(const std::wstring& text);

}  // namespace Kestrel::Nic
