/*
 * Holds the replaceable interactive verifier in an atomic pointer, so tests can swap it while
 * verification reads it.
 */
#include "NetworkClient/SecurityUtility.h"

#include <atomic>

#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::LibHarbor::SecurityUtility {

namespace {

std::atomic<VerifyFunction> interactiveVerify{nullptr};

}  // namespace

void SetInteractiveVerifyForTesting(VerifyFunction verify) { interactiveVerify = verify; }

bool VerifyAuthenticode(const std::wstring& path, bool allowUntrustedRoot) {
  LONG status = 0;
  TZelResult result = ZelWin32_VerifyAuthenticode(path.c_str(), FALSE, nullptr, FALSE, TRUE, &status);
  DebugTrace(_T("ZelWin32_VerifyAuthenticode 1st verify_result:[%d(%x)]"), result, status);
  // Only ZEL_E_FAILED together with CERT_E_UNTRUSTEDROOT opens the second check; status is reset
  // so the second trace cannot show the first call's code.
  if (allowUntrustedRoot && result == ZEL_E_FAILED && status == CERT_E_UNTRUSTEDROOT) {
    VerifyFunction verify = interactiveVerify.load();
    if (!verify) verify = ZelWin32_VerifyAuthenticode;
    status = 0;
    result = verify(path.c_str(), TRUE, nullptr, FALSE, TRUE, &status);
    DebugTrace(_T("ZelWin32_VerifyAuthenticode 2nd verify_result:[%d(%x)]"), result, status);
  }
  // Success is a result of 0 from whichever check ran last.
  return result == 0;
}

}  // namespace Kestrel::Harbor::LibHarbor::SecurityUtility
