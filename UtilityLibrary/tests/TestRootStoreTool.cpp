// TestRootStore add|remove FILE.der: trusts a test CA in this Wine prefix's
// "Root" store, or removes it again.
#include <cwchar>

#include "UtilityLibrary/tests/TestRootStore.h"
#include "tests/support/TempFolder.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || (std::wcscmp(argv[1], L"add") != 0 && std::wcscmp(argv[1], L"remove") != 0)) {
    std::fwprintf(stderr, L"usage: TestRootStore add|remove FILE.der\n");
    return 2;
  }
  const std::string der = Kestrel::Testing::ReadBytes(argv[2]);
  if (der.empty()) return 2;
  return Kestrel::Testing::SetRootTrusted(der, std::wcscmp(argv[1], L"add") == 0) ? 0 : 1;
}
