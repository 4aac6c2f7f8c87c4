#include "UtilityLibrary/WinBase/CommandLine.h"

#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {
namespace {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE* Out() { return &handle_; }
  HANDLE Get() const { return handle_; }
  // Closes now, reporting a failure.
  void Close() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    if (handle != nullptr && !CloseHandle(handle)) throw Win32Exception("CloseHandle");
  }

 private:
  HANDLE handle_ = nullptr;
};

// Moves every byte waiting in the pipe to the output; false once the pipe is
// closed and empty.
bool DrainPipe(HANDLE pipe, std::string& output) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return false;
      throw Win32Exception("PeekNamedPipe");
    }
    if (available == 0) return true;
    const size_t offset = output.size();
    output.resize(offset + available);
    DWORD read = 0;
    if (!ReadFile(pipe, &output[offset], available, &read, nullptr)) throw Win32Exception("ReadFile");
    output.resize(offset + read);
  }
}

}  // namespace

CommandLine::CommandLine(const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable, 0)) throw Win32Exception("CreatePipe");
  // Only the write end goes to the child.
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdOutput = writeEnd.Get();
  std::wstring writable = commandLine;
  writable.push_back(L'\0');
  const std::wstring application = SystemProgramFor(commandLine);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), &writable[0], nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    throw Win32Exception("CreateProcess");
  }
  OwnedHandle process, thread;
  *process.Out() = info.hProcess;
  *thread.Out() = info.hThread;
  writeEnd.Close();

  // Read while the child runs, so that it never blocks on a full pipe.
  std::string output;
  for (;;) {
    const bool open = DrainPipe(readEnd.Get(), output);
    const DWORD waited = WaitForSingleObject(process.Get(), open ? 20 : INFINITE);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT) throw Win32Exception("WaitForSingleObject");
  }
  DrainPipe(readEnd.Get(), output);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) throw Win32Exception("GetExitCodeProcess");
  exitCode_ = exitCode;
  process.Close();
  thread.Close();
  lines_ = SplitOutputLines(output);
  readEnd.Close();
}

CommandLine::~CommandLine() = default;

std::vector<std::wstring> CommandLine::SplitOutputLines(const std::string& bytes) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(ToWideText(bytes.substr(start, i - start), kAnsiCodePage));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      i += 1;
    } else if (c == '\r' && i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      i += 2;
    }
    start = i + 1;
  }
  return lines;
}

}  // namespace Kestrel::WinBase
