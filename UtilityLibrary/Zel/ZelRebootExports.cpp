// RunOnce registration for the next logon.
#include "UtilityLibrary/Interface/ZelReboot.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/Zel/ExportGuard.h"

using namespace Kestrel;

namespace {

const wchar_t kRunOncePath[] = L"HCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const wchar_t kRunOnceValue[] = L"KestrelRemoteUser";

Zel::ExceptionCodes RunOnceCodes() {
  Zel::ExceptionCodes codes;
  codes.win32 = ZEL_E_ENVIRONMENT;
  codes.other = ZEL_E_ENVIRONMENT;
  return codes;
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API ZelReboot_SetRunOnceForNextBoot(const wchar_t* commandLine) {
  if (!commandLine) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"ZelReboot_SetRunOnceForNextBoot",
      [&] {
        WinBase::RegistryStorage storage(kRunOncePath, false);
        if (!storage.IsOpen()) return ZEL_E_ENVIRONMENT;
        // UTF-16, so that a path outside the ANSI code page runs what it names.
        storage.WriteUnicodeText(kRunOnceValue, commandLine);
        storage.Close();
        return ZEL_OK;
      },
      RunOnceCodes());
}
