/*
 * Starts a command line as a windowless child whose standard output goes into a pipe, reads the
 * pipe until the child ends, and keeps the exit code and the output split into lines. DrainPipe
 * empties the pipe without blocking, and the constructor alternates it with short waits on the
 * process. Each handle is owned by a KernelHandle, so a throw part way through closes whatever was
 * opened. CloseReporting closes a handle early and reports a failed close.
 */
#include "UtilityLibrary/WinBase/CommandLine.h"

#include "UtilityLibrary/WinBase/OwnedHandle.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {
namespace {

// Closes now, reporting a failure.
void CloseReporting(KernelHandle& handle) {
  // The handle is released first so that its owner does not close it again; a null handle is
  // skipped.
  const HANDLE closing = handle.release();
  if (closing != nullptr && !CloseHandle(closing)) throw Win32Exception("CloseHandle");
}

// Moves every byte waiting in the pipe to the output; false once the pipe is
// closed and empty.
bool DrainPipe(HANDLE pipe, std::string& output) {
  for (;;) {
    DWORD available = 0;
    // PeekNamedPipe does not block. ERROR_BROKEN_PIPE means the child's side is closed, and any
    // other error throws.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return false;
      throw Win32Exception("PeekNamedPipe");
    }
    if (available == 0) return true;
    const size_t offset = output.size();
    // Reading exactly the peeked count does not block. Example: with 10 bytes held and 5
    // available, the string grows to 15 and is then trimmed to 10 plus the count actually read.
    output.resize(offset + available);
    DWORD read = 0;
    if (!ReadFile(pipe, &output[offset], available, &read, nullptr)) throw Win32Exception("ReadFile");
    output.resize(offset + read);
  }
}

}  // namespace

CommandLine::CommandLine(const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  KernelHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) throw Win32Exception("CreatePipe");
  // Only the write end goes to the child.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdOutput = writeEnd.get();
  // CreateProcessW may write into the command-line buffer, so it is given a writable copy.
  std::wstring writable = commandLine;
  writable.push_back(L'\0');
  const std::wstring application = SystemProgramFor(commandLine);
  PROCESS_INFORMATION info = {};
  // An empty application name lets CreateProcessW take the program from the command line itself.
  // The input and error handles in startup stay null.
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), &writable[0], nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    throw Win32Exception("CreateProcess");
  }
  KernelHandle process(info.hProcess), thread(info.hThread);
  // The parent's copy of the write end must close, or the pipe would not break when the child
  // exits and the loop below could not see the end.
  CloseReporting(writeEnd);

  // Read while the child runs, so that it never blocks on a full pipe.
  std::string output;
  for (;;) {
    const bool open = DrainPipe(readEnd.get(), output);
    // The loop waits 20 ms at a time while the pipe is open, and without limit once it has broken.
    const DWORD waited = WaitForSingleObject(process.get(), open ? 20 : INFINITE);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT) throw Win32Exception("WaitForSingleObject");
  }
  // Picks up bytes written between the last drain and the child's exit.
  DrainPipe(readEnd.get(), output);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.get(), &exitCode)) throw Win32Exception("GetExitCodeProcess");
  exitCode_ = exitCode;
  CloseReporting(process);
  CloseReporting(thread);
  lines_ = SplitOutputLines(output);
  CloseReporting(readEnd);
}

CommandLine::~CommandLine() = default;

std::vector<std::wstring> CommandLine::SplitOutputLines(const std::string& bytes) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  // Example: the bytes a CR CR LF b LF LF c give "a", "b" and "". The CR CR LF after a counts as
  // one line end, the two LFs count as two, and c has no end, so it is dropped.
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    // Each line is decoded with kAnsiCodePage.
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
