/*
 * Path helpers over fixed MAX_PATH buffers, where every failure, including a result too long to
 * fit, gives an empty string. GetModuleFolder chains the module path, its folder part, the
 * absolute form and removal of a trailing backslash.
 */
#include "NetworkClient/PathUtility.h"

#include <shlwapi.h>
#include <stdlib.h>

namespace Kestrel::Harbor::LibHarbor::PathUtility {

tstring GetModulePath() {
  TCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileName(nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means the name was cut off, so it is treated as failure like 0.
  if (length == 0 || length >= MAX_PATH) return {};
  return tstring(buffer, length);
}

tstring GetModuleFolder() {
  return RemoveTrailing(_T("\\"), MakeAbsolutePath(GetFolderPart(GetModulePath())));
}

tstring GetCurrentFolder() {
  TCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectory(MAX_PATH, buffer);
  // GetCurrentDirectory returns the needed size when the buffer is too small, which the second
  // test catches.
  if (length == 0 || length >= MAX_PATH) return {};
  return tstring(buffer, length);
}

PathParts SplitPath(const tstring& path) {
  TCHAR drive[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {}, extension[MAX_PATH] = {};
  if (_tsplitpath_s(path.c_str(), drive, MAX_PATH, folder, MAX_PATH, name, MAX_PATH, extension, MAX_PATH) != 0)
    return {};
  return {drive, folder, name, extension};
}

tstring GetFolderPart(const tstring& path) {
  const PathParts parts = SplitPath(path);
  // For example C:\Tools\app.exe splits into C: and \Tools\, giving C:\Tools.
  return RemoveTrailing(_T("\\"), parts.drive + parts.folder);
}

tstring MakeAbsolutePath(const tstring& path) {
  if (!PathIsRelative(path.c_str())) return path;
  const tstring joined = GetCurrentFolder() + _T("\\") + path;
  // Refused early because PathCanonicalize writes into a MAX_PATH buffer.
  if (joined.size() >= MAX_PATH) return {};
  TCHAR buffer[MAX_PATH] = {};
  if (!PathCanonicalize(buffer, joined.c_str())) return {};
  return buffer;
}

tstring RemoveTrailing(const tstring& suffix, const tstring& path) {
  if (!suffix.empty() && path.size() >= suffix.size() &&
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path.substr(0, path.size() - suffix.size());
  return path;
}

}  // namespace Kestrel::Harbor::LibHarbor::PathUtility
