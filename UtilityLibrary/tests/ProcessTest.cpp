/*
 * Tests CommandLine, which runs a command, splits its output into lines and keeps the exit code,
 * and Process, which starts from LaunchParameters, waits, reads exit codes and finds child
 * processes. Most cases run AmbryTestChild.exe from the test program's folder, driven by arguments
 * such as --bytes, --text, --sleep, --spawn and --exit. Other cases cover bare program names taken
 * from the system folder, programs that do not exist, and exit codes that cannot be read.
 * SplitOutputLines is also tested directly on raw bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "UtilityLibrary/WinBase/CommandLine.h"
#include "UtilityLibrary/WinBase/Process.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"
#include "UtilityLibrary/tests/UnreadableExitCode.h"

using namespace Kestrel::WinBase;

namespace {

// GetModuleFileNameW with a null module gives the path of the test program itself, truncated to
// MAX_PATH characters.
std::filesystem::path ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

std::wstring ChildPath() { return (ModuleFolder() / L"AmbryTestChild.exe").wstring(); }

// The path is quoted, so a folder name with spaces is not split into arguments.
std::wstring Child(const std::wstring& arguments) { return L"\"" + ChildPath() + L"\" " + arguments; }

}  // namespace

TEST(CommandLine, CapturesLargeOutputAndTheExitCode) {
  const CommandLine run(Child(L"--bytes 1048576 --exit 7"));
  EXPECT_EQ(run.ExitCode(), 7u);
  // 10,485 full lines; the 76 bytes after the last line end are dropped.
  ASSERT_EQ(run.Lines().size(), 10485u);
  // 98 characters per line with 10,485 lines means 100-byte records, since 10,485 × 100 =
  // 1,048,500. Each line therefore ends in two bytes.
  EXPECT_EQ(run.Lines().front(), std::wstring(98, L'x'));
  EXPECT_EQ(run.Lines().back(), std::wstring(98, L'x'));
}

TEST(CommandLine, ChildWithoutOutput) {
  const CommandLine run(Child(L"--exit 3"));
  EXPECT_EQ(run.ExitCode(), 3u);
  EXPECT_TRUE(run.Lines().empty());
}

TEST(CommandLine, LinesOfTheChild) {
  // The backslash escapes are passed to the child as plain text; the expected lines show they come
  // back as line ends. The trailing "rest" has no line end and is dropped.
  const CommandLine run(Child(L"--text one\\r\\ntwo\\r\\nrest"));
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_EQ(run.Lines(), (std::vector<std::wstring>{L"one", L"two"}));
}

// CR, LF and CRLF each end a line. "\r\r\n" counts as one end, while "\n\n" gives an empty line.
// Unterminated text is dropped. A NUL byte stops the split, which is why that string is built with
// an explicit length of 9 so the NUL is kept.
TEST(CommandLine, SplittingOfOutputBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {L"one", L"two"}},
      {"one\ntwo\n", {L"one", L"two"}},
      {"one\rtwo\r", {L"one", L"two"}},
      {"one\r\r\ntwo\r\n", {L"one", L"two"}},
      {"one\n\ntwo\n", {L"one", L"", L"two"}},
      {"partial", {}},
      {"one\npartial", {L"one"}},
      {std::string("one\n\0two\n", 9), {L"one"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine::SplitOutputLines(c.bytes), c.lines) << c.bytes;
}

TEST(CommandLine, BareProgramNamesComeFromTheSystemFolder) {
  // Copies of the child beside the tests, in the current folder: one under a
  // name only it has, one under the name of a system tool.
  const std::filesystem::path only = ModuleFolder() / L"ambrylocalonly.exe";
  const std::filesystem::path impostor = ModuleFolder() / L"hostname.exe";
  std::filesystem::copy_file(ChildPath(), only, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(ChildPath(), impostor, std::filesystem::copy_options::overwrite_existing);
  // A bare name found only beside the tests is not run: CommandLine throws. The quoted full path
  // to the same copy runs and exits with 3.
  EXPECT_THROW(CommandLine(L"ambrylocalonly --exit 3"), Win32Exception);
  EXPECT_EQ(CommandLine(L"\"" + only.wstring() + L"\" --exit 3").ExitCode(), 3u);
  // "hostname" runs the system tool rather than the copy, so the exit code is not the 3 the copy
  // would give. Process::Run with a bare name behaves the same way.
  EXPECT_NE(CommandLine(L"hostname --exit 3").ExitCode(), 3u);
  LaunchParameters tool;
  tool.program = L"hostname";
  tool.arguments = L"--exit 3";
  tool.hidden = true;
  const Process process = Process::Run(tool);
  EXPECT_TRUE(process.IsStarted());
  EXPECT_NE(process.ExitCode(), 3u);
  std::filesystem::remove(only);
  std::filesystem::remove(impostor);
  // Bare names of system programs still run, as cmd shows here.
  EXPECT_EQ(CommandLine(L"cmd /c exit 9").ExitCode(), 9u);
}

TEST(CommandLine, ProgramThatDoesNotExist) {
  try {
    CommandLine run(L"\"C:\\no\\such\\program.exe\"");
    FAIL() << "no exception";
  } catch (const Win32Exception& error) {
    // what() names the failing call, not the program.
    EXPECT_STREQ(error.what(), "CreateProcess");
  }
}

TEST(Process, RunStartsWaitsAndKeepsTheExitCode) {
  LaunchParameters parameters;
  parameters.program = L"\"" + ChildPath() + L"\"";
  // The trailing spaces are kept: Parameters() must return the arguments exactly as given.
  parameters.arguments = L"--sleep 200 --exit 5  ";
  parameters.hidden = true;
  const Process process = Process::Run(parameters);
  EXPECT_TRUE(process.IsStarted());
  // Run waits for the process and then closes it. Afterwards it counts as started but no longer
  // open, while the exit code and process id stay readable.
  EXPECT_FALSE(process.IsOpen());
  EXPECT_EQ(process.ExitCode(), 5u);
  EXPECT_NE(process.ProcessId(), 0u);
  EXPECT_EQ(process.Parameters().arguments, parameters.arguments);

  LaunchParameters system;
  system.program = L"cmd";
  system.arguments = L"/c exit 4";
  system.hidden = true;
  EXPECT_EQ(Process::Run(system).ExitCode(), 4u);
}

TEST(Process, ExitCodeThatCannotBeReadIsNotTakenForZero) {
  LaunchParameters parameters;
  parameters.program = L"\"" + ChildPath() + L"\"";
  parameters.arguments = L"--exit 0";
  parameters.hidden = true;
  {
    // While this object lives, exit codes cannot be read, and HasExitCode is false instead of
    // reporting 0. The child exits with 0, so the run after the scope shows the difference.
    const Kestrel::Testing::UnreadableExitCodes unreadable;
    const Process process = Process::Run(parameters);
    EXPECT_TRUE(process.IsStarted());
    EXPECT_FALSE(process.IsOpen());
    EXPECT_FALSE(process.HasExitCode());
  }
  const Process process = Process::Run(parameters);
  EXPECT_TRUE(process.HasExitCode());
  EXPECT_EQ(process.ExitCode(), 0u);
}

TEST(Process, ProgramThatDoesNotExistIsNotStarted) {
  LaunchParameters parameters;
  parameters.program = L"C:\\no\\such\\program.exe";
  const DWORD before = GetTickCount();
  // Unlike CommandLine, Run does not throw for a missing program. It returns a process that was
  // never started, well within 5 s, and Wait on it answers false.
  Process process = Process::Run(parameters);
  EXPECT_FALSE(process.IsStarted());
  EXPECT_LT(GetTickCount() - before, 5000u);
  EXPECT_FALSE(process.Wait(0, false));
}

TEST(Process, EnumerationAndWaitForChildren) {
  bool foundSelf = false;
  // The callback returns false to stop the walk as soon as this process is seen.
  EnumerateProcesses(0, [&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID == GetCurrentProcessId()) foundSelf = true;
    return !foundSelf;
  });
  EXPECT_TRUE(foundSelf);

  // The child starts a grandchild that outlives it.
  std::wstring commandLine = Child(L"--spawn 2500 --sleep 500 --exit 2");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // The child is started directly, without inheriting handles, and both handles are closed at
  // once. It can then be reached only through GetChildProcesses.
  ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // Waiting 250 ms leaves the child inside its 500 ms sleep, with the grandchild already started.
  Sleep(250);  // the grandchild has started

  std::vector<Process> children = GetChildProcesses(GetCurrentProcessId());
  Process* child = nullptr;
  for (Process& candidate : children) {
    if (candidate.ProcessId() == info.dwProcessId) child = &candidate;
  }
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ParentProcessId(), GetCurrentProcessId());
  // A process found by enumeration reports the bare executable name as its program, not the quoted
  // path.
  EXPECT_EQ(child->Parameters().program, L"AmbryTestChild.exe");
  // The child ends within the first second; its child does not.
  EXPECT_FALSE(child->Wait(0, true));
  EXPECT_FALSE(child->IsOpen());
  const DWORD start = GetTickCount();
  EXPECT_TRUE(child->Wait(INFINITE, true));
  // The wait starts about 250 ms after launch, so at least 200 ms of the child's 500 ms sleep
  // remain.
  EXPECT_GE(GetTickCount() - start, 200u);
  EXPECT_EQ(child->ExitCode(), 2u);
}
