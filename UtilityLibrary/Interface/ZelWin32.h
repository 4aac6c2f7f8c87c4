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

/* Message wait: entries are caller-side objects laid out as in
   UtilityLibrary/Interface/ZelEventEntry.h. */
struct TZelEventEntry;

/* GetMessageW that also waits on the handles of up to 63 entries and fires
   the entry whose handle is signalled (signalled handles come before
   messages). 1 a message other than WM_QUIT, 0 WM_QUIT, -1 the wait failed,
   entries is NULL, or firing failed (an invocation not waiting to be fired,
   or an exception of the caller's objects, which never leaves the call);
   160 count is 64 or more. With count 0 it is GetMessageW. */
ZEL_EXTERN_C int ZEL_API ZelWin32_GetMessage(unsigned count, struct TZelEventEntry** entries, MSG* msg,
                                             HWND window, UINT filterMin, UINT filterMax);
/* Fires one entry whose handle is signalled, without waiting: 1 fired; 0 none
   signalled (also count 0, entries NULL, an abandoned or failed wait); -1
   firing failed as for ZelWin32_GetMessage; 160 count is 64 or more. */
ZEL_EXTERN_C int ZEL_API ZelWin32_ProcessEvents(unsigned count, struct TZelEventEntry** entries);
