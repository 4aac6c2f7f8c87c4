/*
 * Loads the named DLL only from the Windows system folder, returning an empty handle when that
 * folder's path cannot be read or is too long.
 */
#include "NetworkClient/Handles.h"

#include <string>

namespace Kestrel::Harbor {

LibraryHandle LoadSystemLibrary(const TCHAR* fileName) {
  TCHAR folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectory(folder, MAX_PATH);
  // GetSystemDirectory returns the needed size when the buffer is too small, so any length at or
  // above MAX_PATH counts as failure, like 0.
  if (length == 0 || length >= MAX_PATH) return LibraryHandle();
  std::basic_string<TCHAR> path(folder, length);
  path += _T("\\");
  path += fileName;
  return LibraryHandle(LoadLibrary(path.c_str()));
}

}  // namespace Kestrel::Harbor
