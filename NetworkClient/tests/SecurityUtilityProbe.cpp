// SecurityUtilityProbe FILE ALLOW: the wrapper's answer in a fresh process,
// whose chain engine has not yet read the Root store. Exit code 0 trusted,
// 1 not trusted, 2 the interactive check was asked for, 3 bad arguments.
#include <cwchar>

#include "NetworkClient/SecurityUtility.h"

namespace {

bool interactiveAsked = false;

TZelResult ZEL_API RefuseInteractive(const wchar_t*, BOOL, HWND, BOOL, BOOL, LONG* status) {
  interactiveAsked = true;
  if (status) *status = 0;
  return ZEL_E_FAILED;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 3;
  namespace Security = Kestrel::Harbor::LibHarbor::SecurityUtility;
  Security::SetInteractiveVerifyForTesting(RefuseInteractive);
  const bool trusted = Security::VerifyAuthenticode(argv[1], std::wcscmp(argv[2], L"1") == 0);
  if (interactiveAsked) return 2;
  return trusted ? 0 : 1;
}
