#pragma once
// Authenticode check of a downloaded file through the utility library.
#include <windows.h>

#include <string>

#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor::SecurityUtility {

// True when the file's signature is trusted. Checks silently first; when
// allowUntrustedRoot is set and the only fault is an untrusted root, checks
// again with the system's trust dialog (no owner window), whose outcome then
// decides.
bool VerifyAuthenticode(const std::wstring& path, bool allowUntrustedRoot);

// The export's shape; the second, interactive check goes through it.
using VerifyFunction = TZelResult(ZEL_API*)(const wchar_t* path, BOOL showUi, HWND parentWindow,
                                            BOOL revokeWholeChain, BOOL executeContext, LONG* status);

// Replaces the export for the interactive check only (the trust dialog has
// nobody to answer it in tests); null restores the export.
void SetInteractiveVerifyForTesting(VerifyFunction verify);

}  // namespace Kestrel::Harbor::LibHarbor::SecurityUtility
