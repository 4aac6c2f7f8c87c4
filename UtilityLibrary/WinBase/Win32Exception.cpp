/*
 * Builds the exception from a message and a Windows error code; the one-argument form takes
 * GetLastError at construction.
 */
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {

Win32Exception::Win32Exception(const std::string& message)
    : Win32Exception(message, GetLastError()) {}

Win32Exception::Win32Exception(const std::string& message, DWORD errorCode)
    : std::runtime_error(message), errorCode_(errorCode) {}

Win32Exception::~Win32Exception() = default;

}  // namespace Kestrel::WinBase
