#pragma once
// Copies of a program started by a test from a folder of their own; what
// still runs when the starter goes is ended.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kestrel::Testing {

class ProgramStarter {
 public:
  ProgramStarter() = default;
  ProgramStarter(const ProgramStarter&) = delete;
  ProgramStarter& operator=(const ProgramStarter&) = delete;
  ~ProgramStarter() {
    for (PROCESS_INFORMATION& process : started_) {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }

  // Starts folder\program with the arguments, in that folder. A failed
  // start fails the test and gives a record without handles.
  PROCESS_INFORMATION Start(const std::wstring& folder, const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + folder + L"\\" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
      const DWORD error = GetLastError();
      ADD_FAILURE() << "CreateProcessW failed: " << error;
      return process;
    }
    started_.push_back(process);
    return process;
  }

 private:
  std::vector<PROCESS_INFORMATION> started_;
};

// The exit code of a started program; STILL_ACTIVE when it has not ended
// within the limit (ms) or never started.
inline DWORD ExitCodeOf(const PROCESS_INFORMATION& process, DWORD limit = 30000) {
  if (!process.hProcess || WaitForSingleObject(process.hProcess, limit) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

}  // namespace Kestrel::Testing
