/*
 * Starts and stops Winsock 2.2 for callers: ZelInitialize returns 1 only when WSAStartup succeeds,
 * and ZelFinalize calls WSACleanup and reports 1.
 */
#include <winsock2.h>

#include "UtilityLibrary/Interface/ZelSetup.h"
#include "UtilityLibrary/Zel/ExportGuard.h"

using Kestrel::Zel::GuardSocketsExportValue;

ZEL_EXTERN_C int32_t ZEL_API ZelInitialize(void) {
  return GuardSocketsExportValue<int32_t>(0, L"WSAStartup", [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 1 : 0;
  });
}

ZEL_EXTERN_C int32_t ZEL_API ZelFinalize(void) {
  return GuardSocketsExportValue<int32_t>(1, nullptr, [] {
    WSACleanup();
    return 1;
  });
}
