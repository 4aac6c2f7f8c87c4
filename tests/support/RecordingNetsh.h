#pragma once
// Puts the recording netsh (RecordingNetsh.exe beside the test program) into
// the prefix's system folder for the life of the object, keeping the
// prefix's own aside, and reads back the argument texts it was started
// with. Register the test with the lock "netsh" and the environment
// WINEDLLOVERRIDES=...;netsh.exe=n, so that Wine starts the file.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Kestrel::Testing {

class RecordingNetsh {
 public:
  RecordingNetsh() {
    if (GetFileAttributesW(Saved().c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(System().c_str()) != INVALID_FILE_ATTRIBUTES)
      MoveFileExW(System().c_str(), Saved().c_str(), MOVEFILE_REPLACE_EXISTING);
    installed_ = CopyFileW((ProgramFolder() + L"\\RecordingNetsh.exe").c_str(), System().c_str(), FALSE) != FALSE;
    Reset();
  }
  RecordingNetsh(const RecordingNetsh&) = delete;
  RecordingNetsh& operator=(const RecordingNetsh&) = delete;
  ~RecordingNetsh() {
    DeleteFileW(System().c_str());
    if (GetFileAttributesW(Saved().c_str()) != INVALID_FILE_ATTRIBUTES)
      MoveFileExW(Saved().c_str(), System().c_str(), MOVEFILE_REPLACE_EXISTING);
    SetEnvironmentVariableW(L"KESTREL_NETSH_LOG", nullptr);
    SetEnvironmentVariableW(L"KESTREL_NETSH_EXITS", nullptr);
  }

  bool Installed() const { return installed_; }
  // Forgets the runs so far; later runs exit with the codes of the comma
  // list, in order (0 past its end).
  void Reset(const wchar_t* exitCodes = nullptr) {
    DeleteFileW(Log().c_str());
    SetEnvironmentVariableW(L"KESTREL_NETSH_LOG", Log().c_str());
    SetEnvironmentVariableW(L"KESTREL_NETSH_EXITS", exitCodes);
  }
  // The command lines of the runs, in order, as UTF-8 text.
  std::vector<std::string> Runs() const {
    std::vector<std::string> runs;
    std::ifstream file{std::filesystem::path(Log())};
    for (std::string line; std::getline(file, line);) runs.push_back(line);
    return runs;
  }

 private:
  static std::wstring ProgramFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\'));
  }
  static std::wstring System() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\netsh.exe";
  }
  static std::wstring Saved() { return System() + L".kept-by-tests"; }
  static std::wstring Log() { return ProgramFolder() + L"\\netsh-runs-" + std::to_wstring(GetCurrentProcessId()) + L".log"; }

  bool installed_ = false;
};

}  // namespace Kestrel::Testing
