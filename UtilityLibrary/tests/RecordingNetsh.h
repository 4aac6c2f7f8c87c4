#pragma once
// Puts the project's recording netsh (RecordingNetsh.exe beside the test
// program) into the prefix's system folder for the length of a test suite,
// keeping the prefix's own aside. The test needs LOCK netsh and
// WINEDLLOVERRIDES with netsh.exe=n, or Wine starts its own netsh instead.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>


namespace Kestrel::Testing::RecordingNetsh {

inline std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring path(self);
  return path.substr(0, path.find_last_of(L'\\'));
}

// Plain system calls only, so that callers of the DLL can use it too.
inline std::wstring SystemNetsh() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length < MAX_PATH ? length : 0) + L"\\netsh.exe";
}

inline std::wstring FromUtf8(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}
inline std::wstring SavedNetsh() { return SystemNetsh() + L".kept-by-tests"; }
inline std::wstring LogPath() { return ProgramFolder() + L"\\netsh-runs.log"; }

inline void Install() {
  const std::wstring netsh = SystemNetsh();
  if (GetFileAttributesW(SavedNetsh().c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(netsh.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ASSERT_TRUE(MoveFileExW(netsh.c_str(), SavedNetsh().c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\RecordingNetsh.exe").c_str(), netsh.c_str(), FALSE));
}

inline void Restore() {
  DeleteFileW(SystemNetsh().c_str());
  if (GetFileAttributesW(SavedNetsh().c_str()) != INVALID_FILE_ATTRIBUTES)
    MoveFileExW(SavedNetsh().c_str(), SystemNetsh().c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A fresh log; the runs answer with these exit codes in turn ("0,1": the
// second fails), 0 past the list.
inline void Start(const wchar_t* exits) {
  DeleteFileW(LogPath().c_str());
  SetEnvironmentVariableW(L"KESTREL_NETSH_LOG", LogPath().c_str());
  SetEnvironmentVariableW(L"KESTREL_NETSH_EXITS", exits);
}

// The argument texts netsh was started with, in order.
inline std::vector<std::wstring> Runs() {
  std::vector<std::wstring> runs;
  std::ifstream file(LogPath().c_str());
  const std::wstring prefix = L"\"" + SystemNetsh() + L"\" ";
  std::string line;
  while (std::getline(file, line)) {
    std::wstring text = FromUtf8(line);
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << "not the system folder's netsh: " << line;
    runs.push_back(text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text);
  }
  return runs;
}

}  // namespace Kestrel::Testing::RecordingNetsh
