/* Authenticode verification and certificate install. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

#include <windows.h>

/* Checks the file's Authenticode signature with WinVerifyTrust. 0 when it is
   trusted; -5 with WinVerifyTrust's answer in *status (may be NULL) when it is
   missing, invalid or not trusted. Only the low byte of each BOOL counts;
   showUi false forbids any dialog. */
ZEL_EXTERN_C TZelResult ZEL_API ZelWin32_VerifyAuthenticode(const wchar_t* path, BOOL showUi, HWND parentWindow,
                                                            BOOL revokeWholeChain, BOOL executeContext,
                                                            LONG* status);
/* Adds an encoded X.509 certificate (at most 131,072 bytes) to the current
   user's system store "ROOT", "CA" or "MY"; an equal one is replaced. */
ZEL_EXTERN_C TZelResult ZEL_API ZelWin32_InstallCertificate(const wchar_t* storeName, const void* data,
                                                            unsigned size);
