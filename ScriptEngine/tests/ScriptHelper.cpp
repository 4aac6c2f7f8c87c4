// Helper program of the engine tests, started by them as a second process.
//
//   ScriptEngineHelper record <file> <event|-> <sleep ms> [args...]
//     waits for the named event (when given, at most 30 s), sleeps, then
//     writes its own path, its current folder and its arguments, one a line,
//     to <file> (through a temporary file, so the file appears whole).
//   ScriptEngineHelper bootcheck <settings file> <ready event> <release event>
//     checks the BootCheck list of the top Program "Assay": exit code 3 when
//     refused; else signals <ready event>, holds until <release event> (at
//     most 30 s), releases and exits with 0.
#include <windows.h>

#include <fstream>
#include <string>

#include "NetworkClient/StringUtility.h"
#include "ScriptEngine/SettingXml.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;

namespace {

HANDLE OpenNamedEvent(const wchar_t* name) { return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name); }

int Record(int argc, wchar_t** argv) {
  if (argc < 5) return 64;
  if (std::wstring(argv[3]) != L"-") {
    const HANDLE event = OpenNamedEvent(argv[3]);
    if (!event) return 65;
    WaitForSingleObject(event, 30000);
    CloseHandle(event);
  }
  Sleep(static_cast<DWORD>(_wtoi(argv[4])));
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  std::wstring text = std::wstring(self) + L"\n" + current + L"\n";
  for (int i = 5; i < argc; ++i) text += std::wstring(argv[i]) + L"\n";
  const std::wstring target = argv[2];
  const std::wstring partial = target + L".part";
  std::ofstream(partial.c_str(), std::ios::binary) << LibHarbor::StringUtility::WideToUtf8(text);
  return MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 66;
}

int BootCheck(int argc, wchar_t** argv) {
  if (argc < 5) return 64;
  try {
    SettingXml xml;
    xml.xmlFileName = argv[2];
    xml.Load();
    xml.topProgramName = L"Assay";
    ApplicationMutexes mutexes = xml.GetApplicationMutexes();
    if (!mutexes.CheckAll()) {
      mutexes.Clear();
      return 3;
    }
    const HANDLE ready = OpenNamedEvent(argv[3]);
    const HANDLE release = OpenNamedEvent(argv[4]);
    if (ready) SetEvent(ready);
    if (release) WaitForSingleObject(release, 30000);
    if (ready) CloseHandle(ready);
    if (release) CloseHandle(release);
    const bool released = mutexes.ReleaseAll();
    mutexes.Clear();
    return released ? 0 : 4;
  } catch (const SettingXmlError& error) {
    return 10 + error.code;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  const std::wstring mode = argv[1];
  if (mode == L"record") return Record(argc, argv);
  if (mode == L"bootcheck") return BootCheck(argc, argv);
  return 64;
}
