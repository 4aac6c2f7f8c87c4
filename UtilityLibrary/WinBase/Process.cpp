/*
 * Starts and enumerates processes and waits for them, optionally together with every process they
 * started. Each Process owns a kernel handle; a completed wait reads the exit code through a
 * shared, replaceable reader and then closes the handle, so IsOpen turns false. When the
 * full-access open of an enumerated process fails, its first wait retries with synchronize and
 * query access only. Child lists come from a fresh Toolhelp snapshot each time.
 */
#include "UtilityLibrary/WinBase/Process.h"

#include <string>
#include <utility>

#include "UtilityLibrary/WinBase/Platform.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/DebugLog.h"

namespace Kestrel::WinBase {
namespace {

// Processes of the Windows 98 and Me shells that are not to be listed.
bool IsHidden9xProcess(const PROCESSENTRY32W& entry) {
  // Upper-casing makes the match ignore case.
  const std::wstring image = ToUpperAscii(entry.szExeFile);
  return image.find(L"WNLSSUB.EXE") != std::wstring::npos || image.find(L"PSTORES.EXE") != std::wstring::npos;
}

bool Is9xShell() {
  try {
    const TZelPlatformCode code = GetPlatformCode();
    // Only codes from Win98 through Me, inclusive, hide the shell processes; a failed version read
    // hides none.
    return code >= kPlatformWin98 && code <= kPlatformWinMe;
  } catch (...) {
    return false;
  }
}

Process::ExitCodeReader& CurrentExitCodeReader() {
  // One pointer is shared by every Process. ScopedExitCodeReader swaps it and puts the previous
  // one back, so scopes must end in the reverse order of their creation.
  static Process::ExitCodeReader reader = &GetExitCodeProcess;
  return reader;
}

bool TimeIsUp(DWORD timeoutMs, DWORD startTick) {
  // Unsigned subtraction survives the tick counter wrapping: a start of 0xFFFFFF00 and a current
  // tick of 0x100 differ by 0x200.
  return timeoutMs != INFINITE && GetTickCount() - startTick > timeoutMs;
}

}  // namespace

Process::ScopedExitCodeReader::ScopedExitCodeReader(ExitCodeReader reader) : previous_(CurrentExitCodeReader()) {
  CurrentExitCodeReader() = reader;
}

Process::ScopedExitCodeReader::~ScopedExitCodeReader() { CurrentExitCodeReader() = previous_; }

Process::Process() = default;

Process::Process(uint32_t processId, uint32_t parentProcessId, const std::wstring& imageName)
    : processId_(processId), parentProcessId_(parentProcessId) {
  parameters_.program = imageName;
  handle_.reset(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
  if (!handle_) {
    reopenForWait_ = true;
    const std::wstring message =
        L"Process::Process OpenProcess failed.(" + std::to_wstring(static_cast<int>(GetLastError())) + L")\n";
    LogWrite(kLogLibraryError, message);
  }
}

// The source's reopen flag is cleared so it will not reopen the moved process, and its handle
// becomes null.
Process::Process(Process&& other) noexcept
    : processId_(other.processId_),
      parentProcessId_(other.parentProcessId_),
      handle_(std::move(other.handle_)),
      reopenForWait_(std::exchange(other.reopenForWait_, false)),
      threadId_(other.threadId_),
      exitCode_(other.exitCode_),
      exitCodeRead_(other.exitCodeRead_),
      started_(other.started_),
      parameters_(std::move(other.parameters_)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    processId_ = other.processId_;
    parentProcessId_ = other.parentProcessId_;
    handle_ = std::move(other.handle_);
    reopenForWait_ = std::exchange(other.reopenForWait_, false);
    threadId_ = other.threadId_;
    exitCode_ = other.exitCode_;
    exitCodeRead_ = other.exitCodeRead_;
    started_ = other.started_;
    parameters_ = std::move(other.parameters_);
  }
  return *this;
}

Process::~Process() = default;

void Process::CloseProcessHandle() {
  handle_.reset();
  reopenForWait_ = false;
}

Process Process::Run(const LaunchParameters& parameters) {
  Process process;
  process.Start(parameters);
  return process;
}

bool Process::Start(const LaunchParameters& parameters) {
  parameters_ = parameters;
  exitCodeRead_ = false;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (parameters.hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
  std::wstring commandLine = Trim(parameters.program + L" " + parameters.arguments);
  const std::wstring application = SystemProgramFor(commandLine);
  PROCESS_INFORMATION info = {};
  // An empty application lets CreateProcessW take the program from the command line.
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                      0, nullptr, parameters.workingFolder.empty() ? nullptr : parameters.workingFolder.c_str(),
                      &startup, &info)) {
    return false;
  }
  KernelHandle process(info.hProcess), thread(info.hThread);
  // The thread handle is not needed and is closed at once.
  thread.reset();
  started_ = true;
  // Drops any earlier handle and reopen flag before taking the new handle.
  CloseProcessHandle();
  handle_ = std::move(process);
  processId_ = info.dwProcessId;
  threadId_ = info.dwThreadId;
  Wait(INFINITE, false);
  return true;
}

bool Process::WaitForThis(DWORD timeoutMs) {
  if (reopenForWait_) {
    // A process that cannot be opened for waiting cannot be waited for again.
    reopenForWait_ = false;
    // Only synchronize and query rights are asked for, which covers the wait and the exit-code
    // read below.
    handle_.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId_));
  }
  if (!handle_) return false;
  // A timeout or a failed wait keeps the handle, so a later wait can try again.
  if (WaitForSingleObject(handle_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD exitCode = 0;
  exitCodeRead_ = CurrentExitCodeReader()(handle_.get(), &exitCode) != FALSE;
  if (exitCodeRead_) exitCode_ = exitCode;
  CloseProcessHandle();
  return true;
}

bool Process::Wait(DWORD timeoutMs, bool withChildren) {
  if (!withChildren) return WaitForThis(timeoutMs);
  const DWORD startTick = GetTickCount();
  for (;;) {
    std::vector<Process> children = GetChildProcesses(processId_);
    // The process itself is waited on for at most one second per round, so children it starts
    // meanwhile show up in the next snapshot.
    if (IsWaitable()) WaitForThis(1000);
    // The wait is done when the process itself has finished and no children are left.
    if (!IsWaitable() && children.empty()) return true;
    for (Process& child : children) {
      // A child fails the wait only if it is still open afterwards; a child that could not be
      // opened at all is passed over.
      if (!child.Wait(timeoutMs, true) && child.IsOpen()) return false;
      if (TimeIsUp(timeoutMs, startTick)) return false;
    }
    if (TimeIsUp(timeoutMs, startTick)) return false;
  }
}

void EnumerateProcesses(uint32_t parentProcessId, const std::function<bool(const PROCESSENTRY32W&)>& visit) {
  const FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // Without a snapshot nothing is visited.
  if (!snapshot) return;
  const bool skip9xShell = Is9xShell();
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (parentProcessId != 0 && entry.th32ParentProcessID != parentProcessId) continue;
    if (skip9xShell && IsHidden9xProcess(entry)) continue;
    if (!visit(entry)) return;
  }
}

std::vector<Process> GetChildProcesses(uint32_t processId) {
  std::vector<Process> children;
  // Process id 0 gives no children, rather than the whole list that EnumerateProcesses walks for
  // 0.
  if (processId == 0) return children;
  EnumerateProcesses(processId, [&](const PROCESSENTRY32W& entry) {
    children.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile);
    return true;
  });
  return children;
}

}  // namespace Kestrel::WinBase
