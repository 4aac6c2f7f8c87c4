#pragma once
// Process waits whose exit-code read fails, for the length of a scope.
#include <windows.h>

#include "UtilityLibrary/WinBase/Process.h"

namespace Kestrel::Testing {

class UnreadableExitCodes {
 public:
  UnreadableExitCodes() = default;
  UnreadableExitCodes(const UnreadableExitCodes&) = delete;
  UnreadableExitCodes& operator=(const UnreadableExitCodes&) = delete;

 private:
  static BOOL WINAPI Refuse(HANDLE, LPDWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }

  WinBase::Process::ScopedExitCodeReader reader_{&Refuse};
};

}  // namespace Kestrel::Testing
