// AmbryVerifyProbe FILE OUT: verifies FILE silently through Ambry.dll and
// writes "result status" to OUT. Wine's chain engine keeps the Root store it
// saw at a process's first check, so checks after a trust change run here.
#include <windows.h>

#include <cstdio>

#include "UtilityLibrary/Ambry.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  LONG status = 0;
  const TZelResult result = ZelWin32_VerifyAuthenticode(argv[1], FALSE, nullptr, FALSE, TRUE, &status);
  FILE* out = _wfopen(argv[2], L"w");
  if (!out) return 2;
  std::fprintf(out, "%d %ld", static_cast<int>(result), static_cast<long>(status));
  std::fclose(out);
  return 0;
}
