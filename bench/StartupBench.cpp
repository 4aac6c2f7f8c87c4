// Times programs from their start to their first visible window, for
// run-startup-bench.sh:
//   StartupBench ROUNDS LABEL=COMMAND-LINE...
// Each round starts every command once, in the order given, in the folder of
// its program, and ends it as soon as a window of its process is visible.
// Prints each time, then per label the median and its ratio to the first
// label's median.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "NetworkClient/Handles.h"

using Kestrel::Harbor::KernelHandle;

namespace {

constexpr DWORD kTimeoutMs = 30000;

struct Case {
  std::wstring label;
  std::wstring commandLine;
  std::vector<double> times;
};

struct WindowSearch {
  DWORD processId;
  bool found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM user) {
  auto* search = reinterpret_cast<WindowSearch*>(user);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// The folder of the command's program: its first word, quoted or not.
std::wstring ProgramFolder(const std::wstring& commandLine) {
  std::wstring program;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    program = commandLine.substr(1, commandLine.find(L'"', 1) - 1);
  } else {
    program = commandLine.substr(0, commandLine.find(L' '));
  }
  const size_t slash = program.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from CreateProcess to the first visible window; negative when
// the program failed to start, ended first or showed nothing in time.
double TimeToFirstWindow(const std::wstring& commandLine) {
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  const std::wstring folder = ProgramFolder(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  const ULONGLONG startTick = GetTickCount64();
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return -1;
  }
  const KernelHandle process(info.hProcess);
  const KernelHandle thread(info.hThread);
  WindowSearch search{info.dwProcessId, false};
  double elapsed = -1;
  for (;;) {
    EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (search.found) {
      elapsed = Milliseconds(start, now);
      // On the clock of Wine's trace timestamps, for startup-trace.py.
      std::fwprintf(stderr, L"StartupBench: started at tick %llu, window visible at tick %llu\n", startTick,
                    GetTickCount64());
      break;
    }
    if (WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0 || Milliseconds(start, now) > kTimeoutMs) break;
  }
  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), kTimeoutMs);
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: StartupBench ROUNDS LABEL=COMMAND-LINE...\n");
    return 64;
  }
  const int rounds = _wtoi(argv[1]);
  std::vector<Case> cases;
  for (int i = 2; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const size_t equals = argument.find(L'=');
    if (equals == std::wstring::npos || rounds < 1) return 64;
    cases.push_back({argument.substr(0, equals), argument.substr(equals + 1), {}});
  }
  // One start of each first, uncounted: files into the cache.
  for (const Case& each : cases) TimeToFirstWindow(each.commandLine);
  for (int round = 1; round <= rounds; ++round) {
    for (Case& each : cases) {
      const double ms = TimeToFirstWindow(each.commandLine);
      if (ms < 0) {
        std::wprintf(L"%ls: no visible window\n", each.label.c_str());
        return 1;
      }
      each.times.push_back(ms);
      std::wprintf(L"round %d: %-10ls %7.1f ms\n", round, each.label.c_str(), ms);
      std::fflush(stdout);
    }
  }
  const double floor = Median(cases.front().times);
  for (const Case& each : cases) {
    const double median = Median(each.times);
    std::wprintf(L"median %-10ls %7.1f ms  %.2fx %ls\n", each.label.c_str(), median, median / floor,
                 cases.front().label.c_str());
  }
  return 0;
}
