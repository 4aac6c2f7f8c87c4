// Writes one debug-log record through the real OutputDebugStringW; the test
// reads it from Wine's debug-string trace.
#include "UtilityLibrary/Zel/DebugLog.h"

int wmain() {
  Kestrel::Zel::LogWrite(Kestrel::Zel::kLogLibraryError, L"probe record %s");
  return 0;
}
