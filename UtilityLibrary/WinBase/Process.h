#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinBase {

struct LaunchParameters {
  std::wstring program;
  std::wstring arguments;
  std::wstring workingFolder;  // empty: the caller's current folder
  bool hidden = false;
};

// A started or enumerated process and its wait.
class Process {
 public:
  // A fresh record: nothing started, no handle.
  Process();
  // From a process entry: opens the process with full access; when that
  // fails the handle stays null and the debug log says why.
  Process(uint32_t processId, uint32_t parentProcessId, const std::wstring& imageName);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Starts the program and waits for it to end.
  static Process Run(const LaunchParameters& parameters);

  // Starts the program (a program named without a folder is taken from the
  // system folder) and waits for it without a time limit; false when it did
  // not start.
  bool Start(const LaunchParameters& parameters);

  // Waits up to timeoutMs (INFINITE for no limit) for the process, and with
  // withChildren for every process it started, to end.
  bool Wait(DWORD timeoutMs, bool withChildren);

  uint32_t ProcessId() const { return processId_; }
  uint32_t ParentProcessId() const { return parentProcessId_; }
  uint32_t ThreadId() const { return threadId_; }
  // The code read by the last completed wait; 0 before one.
  uint32_t ExitCode() const { return exitCode_; }
  // False until a completed wait has read the exit code, and when that read
  // failed: the process then counts as failed whatever ExitCode says.
  bool HasExitCode() const { return exitCodeRead_; }
  bool IsStarted() const { return started_; }
  // True while the process handle is open (before a completed wait).
  bool IsOpen() const { return static_cast<bool>(handle_); }
  const LaunchParameters& Parameters() const { return parameters_; }

  // The exit-code read of the waits (GetExitCodeProcess). A child's code
  // stays readable once it has ended, so tests make the read fail through
  // this for the waits that follow.
  using ExitCodeReader = BOOL(WINAPI*)(HANDLE process, LPDWORD exitCode);
  class ScopedExitCodeReader {
   public:
    explicit ScopedExitCodeReader(ExitCodeReader reader);
    ~ScopedExitCodeReader();
    ScopedExitCodeReader(const ScopedExitCodeReader&) = delete;
    ScopedExitCodeReader& operator=(const ScopedExitCodeReader&) = delete;

   private:
    ExitCodeReader previous_;
  };

 private:
  bool WaitForThis(DWORD timeoutMs);
  void CloseProcessHandle();
  // Open, or still to be opened for waiting.
  bool IsWaitable() const { return handle_ || reopenForWait_; }

  uint32_t processId_ = 0;
  uint32_t parentProcessId_ = 0;
  KernelHandle handle_;
  // The full-access open failed: the wait opens it with less access once.
  bool reopenForWait_ = false;
  uint32_t threadId_ = 0;
  uint32_t exitCode_ = 0;
  bool exitCodeRead_ = false;
  bool started_ = false;
  LaunchParameters parameters_;
};

// Walks the system's process list: every entry whose parent is
// parentProcessId, or all entries for 0, until visit returns false.
void EnumerateProcesses(uint32_t parentProcessId, const std::function<bool(const PROCESSENTRY32W&)>& visit);

// The processes whose parent is the given process.
std::vector<Process> GetChildProcesses(uint32_t processId);

}  // namespace Kestrel::WinBase
