/*
 * Wraps another script shell so that a start of the downloaded file goes through only when its
 * full path matches the file that passed the signature check; any other file, and every message
 * box, goes on to the next shell unchanged. Paths are compared after GetFullPathName, ignoring
 * letter case. A refused start fails with SE_ERR_ACCESSDENIED instead of reaching the next shell.
 * The next shell is held by reference, so it has to outlive this one.
 */
#include "CheckProgram/VerifiedFileShell.h"

#include <vector>

#include "CheckProgram/AssayConstants.h"
#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;

namespace {

// The first call, with no buffer, returns the size needed including the terminator; the second
// returns the characters written without it, so a length of 20 gives a 21-element buffer and
// normally 19 written. A failure or a result longer than the first answer yields an empty string,
// which SamePath never matches.
tstring FullPath(const TCHAR* path) {
  const DWORD length = GetFullPathName(path, 0, nullptr, nullptr);
  if (length == 0) return {};
  std::vector<TCHAR> buffer(length + 1);
  const DWORD written = GetFullPathName(path, length + 1, buffer.data(), nullptr);
  if (written == 0 || written > length) return {};
  return tstring(buffer.data(), written);
}

// Both full paths, the same apart from letter case.
bool SamePath(const tstring& full, const tstring& other) {
  // An empty side never matches, so an empty verified path (no file passed) leaves the downloaded
  // file refused; the lengths are passed explicitly and TRUE ignores case.
  return !full.empty() && !other.empty() &&
         CompareStringOrdinal(full.c_str(), static_cast<int>(full.size()), other.c_str(),
                              static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

// Both stored paths are resolved once here, against the current directory of that moment; files
// asked about later are resolved at call time.
VerifiedFileShell::VerifiedFileShell(LibSettingXml::ScriptShell& next, tstring downloadedFile, tstring verifiedFile)
    : next_(next), downloadedFile_(FullPath(downloadedFile.c_str())), verifiedFile_(FullPath(verifiedFile.c_str())) {}

bool VerifiedFileShell::IsVerified(const TCHAR* file) const { return file && SamePath(FullPath(file), verifiedFile_); }

bool VerifiedFileShell::IsDownloaded(const TCHAR* file) const {
  return file && SamePath(FullPath(file), downloadedFile_);
}

// Example: downloaded C:\t\Skiff.exe with no verified file is refused; with the same file verified
// it starts; helper.exe is not the downloaded file and is never refused.
bool VerifiedFileShell::IsRefused(const TCHAR* file) const {
  if (!IsDownloaded(file) || IsVerified(file)) return false;
  DebugTrace(_T("[%s] not the verified file, not started: %s"), kProgramName, file);
  return true;
}

int VerifiedFileShell::ShowMessageBox(HWND owner, const tstring& text, const tstring& title, UINT type) {
  return next_.ShowMessageBox(owner, text, title, type);
}

HINSTANCE VerifiedFileShell::Execute(HWND owner, const TCHAR* verb, const TCHAR* file, const TCHAR* parameters,
                                     const TCHAR* folder, int showCommand) {
  // ShellExecute reports failure as an HINSTANCE value of 32 or less, so the access-denied code is
  // returned in that form.
  if (IsRefused(file)) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_ACCESSDENIED));
  return next_.Execute(owner, verb, file, parameters, folder, showCommand);
}

BOOL VerifiedFileShell::ExecuteEx(SHELLEXECUTEINFO& info) {
  // The structure is filled as a failed ShellExecuteEx leaves it: no process handle for the caller
  // to wait on or close, and the last error set to match.
  if (IsRefused(info.lpFile)) {
    info.hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_ACCESSDENIED));
    info.hProcess = nullptr;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return next_.ExecuteEx(info);
}

}  // namespace Kestrel::Harbor::Assay
