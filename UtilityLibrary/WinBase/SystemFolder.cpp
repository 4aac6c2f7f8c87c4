/*
 * Locates the system folder and builds on it. GetSystemDirectoryPath is the shared source: the
 * volume serial number, bare file names and bare program names all take their folder from it and
 * fail empty when it cannot be read. Environment expansion grows its buffer to the size the first
 * call asks for.
 */
#include "UtilityLibrary/WinBase/SystemFolder.h"

#include <windows.h>

#include <vector>

namespace Kestrel::WinBase {
namespace {

// Any backslash, slash or colon counts as naming a folder, so "C:cmd.exe" is not bare.
bool NamesFolder(const std::wstring& name) { return name.find_first_of(L"\\/:") != std::wstring::npos; }

}  // namespace

std::wstring GetSystemDirectoryPath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // A result above MAX_PATH is the size the call would need, so it is treated as a failure.
  if (length == 0 || length > MAX_PATH) return std::wstring();
  std::wstring path(buffer, length);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

bool GetSystemVolumeSerialNumber(uint32_t& serialNumber) {
  const std::wstring path = GetSystemDirectoryPath();
  // Needs a drive-letter path such as "C:\Windows\System32", whose volume root is "C:\"; a UNC
  // path fails.
  if (path.size() < 2 || path[1] != L':') return false;
  const std::wstring root = path.substr(0, 2) + L"\\";
  DWORD serial = 0;
  const BOOL read = GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  serialNumber = read ? serial : 0;
  return read != FALSE;
}

std::wstring ExpandEnvironmentText(const std::wstring& text) {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  // The returned count includes the terminator; when it exceeds the buffer, the call is repeated
  // with exactly that size.
  if (needed > buffer.size()) {
    buffer.assign(needed, L'\0');
    needed = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  if (needed == 0 || needed > buffer.size()) return std::wstring();
  return std::wstring(buffer.data());
}

std::wstring InSystemFolderWhenBare(const std::wstring& fileName) {
  if (NamesFolder(fileName)) return fileName;
  const std::wstring folder = GetSystemDirectoryPath();
  if (folder.empty()) return std::wstring();
  return folder + L"\\" + fileName;
}

std::wstring SystemProgramFor(const std::wstring& commandLine) {
  // In `notepad file.txt` the program is "notepad", which becomes "<system folder>\notepad.exe". A
  // quoted first word runs to the closing quote, or to the end of the line when there is none.
  std::wstring::size_type start = commandLine.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return std::wstring();
  std::wstring program;
  if (commandLine[start] == L'"') {
    const auto end = commandLine.find(L'"', start + 1);
    program = commandLine.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
  } else {
    program = commandLine.substr(start, commandLine.find_first_of(L" \t", start) - start);
  }
  if (program.empty() || NamesFolder(program)) return std::wstring();
  // A dot anywhere in the name counts as an extension.
  if (program.find(L'.') == std::wstring::npos) program += L".exe";
  const std::wstring folder = GetSystemDirectoryPath();
  if (folder.empty()) return std::wstring();
  return folder + L"\\" + program;
}

}  // namespace Kestrel::WinBase
