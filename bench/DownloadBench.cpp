// Figures for run-download-bench.sh, one line each:
//   DownloadBench get URL OUTPUT         ZelHttp_Get into a file
//   DownloadBench script SETTINGS PATH   RunProgram of a settings file's program
// Each prints the seconds taken, the bytes saved and the peak working set.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ScriptEngine/SettingXml.h"
#include "UtilityLibrary/Interface/ZelHttp.h"

using namespace Kestrel::Harbor::LibSettingXml;

namespace {

// Counts each progress report through the user pointer, which must point to an unsigned long, and
// returns 1 every time.
unsigned char ZEL_CALLBACK CountReports(unsigned, unsigned, void* user) {
  ++*static_cast<unsigned long*>(user);
  return 1;
}

void Report(const char* what, double seconds, const std::wstring& output, unsigned long reports) {
  std::error_code ignored;
  // Any size error is ignored through the error_code overload rather than thrown.
  const auto bytes = static_cast<unsigned long long>(std::filesystem::file_size(output, ignored));
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  // MiB/s is bytes / 1048576 / seconds, so 52428800 bytes in 2.0 s prints 25.0. A zero duration
  // prints 0.0 instead of dividing by zero.
  std::printf("%s seconds=%.3f bytes=%llu MiB/s=%.1f progress=%lu peak_working_set_MiB=%.1f\n", what, seconds, bytes,
              seconds > 0 ? bytes / 1048576.0 / seconds : 0.0, reports, counters.PeakWorkingSetSize / 1048576.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Too few arguments and an unknown mode both exit with 64.
  if (argc < 4) return 64;
  const std::wstring mode = argv[1];
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  if (mode == L"get") {
    unsigned long reports = 0;
    TZelHttpOption option = {};
    option.outputFile = argv[3];
    option.progressCallback = &CountReports;
    option.progressUser = &reports;
    const TZelResult result = ZelHttp_Get(argv[2], L"bench", &option, nullptr, nullptr);
    Report("ZelHttp_Get", elapsed(), argv[3], reports);
    // Report runs whether or not the download succeeded; only the exit code shows ZEL_OK.
    return result == ZEL_OK ? 0 : 1;
  }
  if (mode == L"script") {
    SettingXml xml;
    xml.xmlFileName = argv[2];
    try {
      // Load must come before topProgramName is set and RunProgram runs. Any SettingXmlError
      // prints its code and exits with 1 without a report.
      xml.Load();
      xml.topProgramName = L"Bench";
      xml.RunProgram(argv[3]);
    } catch (const SettingXmlError& error) {
      std::printf("SettingXmlError %d\n", error.code);
      return 1;
    }
    // The time is taken before the downloaded file is looked up and the program is reset, so
    // neither step counts toward the seconds.
    const double seconds = elapsed();
    const std::wstring saved = xml.GetDownloadedFile();
    xml.currentProgram.reset();  // joins the workers that lost
    Report("Download element", seconds, saved, 0);
    return 0;
  }
  return 64;
}
