// Writes one debug-log record through the real OutputDebugStringW; the test
// reads it from Wine's debug-string trace.
#include "UtilityLibrary/WinBase/DebugLog.h"

int wmain() {
  Kestrel::WinBase::LogWrite(Kestrel::WinBase::kLogLibraryError, L"probe record %s");
  return 0;
}
