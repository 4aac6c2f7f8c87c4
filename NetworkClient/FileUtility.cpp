/*
 * Win32 file helpers. They test whether a path exists with a find handle, copy a file after
 * creating the target's folder, create a folder tree that throws on failure, and read a file's
 * fixed version as dotted text.
 */
#include "NetworkClient/FileUtility.h"

#include <shlobj.h>

#include <stdexcept>
#include <vector>

#include "NetworkClient/Handles.h"
#include "NetworkClient/PathUtility.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::FileUtility {

bool FileExists(const tstring& path) {
  WIN32_FIND_DATA data{};
  // FindFirstFile accepts wildcards, so a pattern counts as existing when any file matches it.
  const FindHandle search(FindFirstFile(path.c_str(), &data));
  return static_cast<bool>(search);
}

bool CopyFileTo(const tstring& source, const tstring& target) {
  if (!FileExists(source)) return false;
  const size_t slash = target.find_last_of(_T('\\'));
  // For "C:\\out\\a.txt", the folder to create is "C:\\out".
  const tstring folder = slash == tstring::npos ? target : target.substr(0, slash);
  try {
    CreateFolder(folder);
  } catch (const std::exception&) {
    return false;
  }
  // FALSE lets an existing target be overwritten.
  return CopyFile(source.c_str(), target.c_str(), FALSE) != FALSE;
}

void CreateFolder(const tstring& path) {
  const tstring absolute = PathUtility::MakeAbsolutePath(PathUtility::RemoveTrailing(_T("\\"), path));
  // An absolute path without a trailing backslash is passed, and an already existing folder is not
  // an error.
  const int result = SHCreateDirectoryEx(nullptr, absolute.c_str(), nullptr);
  if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS)
    throw std::runtime_error("SHCreateDirectoryEx Failed");
}

tstring GetFileVersion(const tstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSize(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfo(path.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValue(data.data(), _T("\\"), reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return {};
  return StringUtility::Format(_T("%u.%u.%u.%u"), HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                               HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
}

}  // namespace Kestrel::Harbor::LibHarbor::FileUtility
