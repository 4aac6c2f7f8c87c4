/*
 * Formats a printf-style message and reports it to the Windows event log. On each Write, advapi32
 * is loaded and its three functions are looked up by name, unless a test set was installed through
 * SetApiForTesting. The message is also sent to DebugTrace, then reported as a single string under
 * a source named after the running module, with the source registered and deregistered around that
 * one report.
 */
#include "NetworkClient/EventLog.h"

#include <atomic>
#include <cstdarg>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/PathUtility.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::EventLog {
namespace {

// Atomic, so a test can install or clear the functions while Write reads them on another thread.
std::atomic<const Api*> testApi{nullptr};

#ifdef UNICODE
// The A or W variants are chosen to match the TCHAR strings the Api pointers take.
constexpr const wchar_t* kRegisterName = L"RegisterEventSourceW";
constexpr const wchar_t* kReportName = L"ReportEventW";
#else
constexpr const wchar_t* kRegisterName = L"RegisterEventSourceA";
constexpr const wchar_t* kReportName = L"ReportEventA";
#endif
constexpr const wchar_t* kDeregisterName = L"DeregisterEventSource";

template <typename Function>
Function Lookup(HMODULE module, const wchar_t* name) {
  // GetProcAddress takes only a narrow name, so the wide name is converted first.
  return reinterpret_cast<Function>(GetProcAddress(module, StringUtility::ToAnsi(name).c_str()));
}

void Report(const Api& api, WORD eventType, const tstring& message) {
  const tstring source = SourceNameOf(PathUtility::GetModulePath());
  HANDLE log = api.registerEventSource(nullptr, source.c_str());
  if (!log) return;
  LPCTSTR strings[] = {message.c_str()};
  // Category and event id are 0, and the message is the only insertion string.
  api.reportEvent(log, eventType, 0, 0, nullptr, 1, 0, strings, nullptr);
  api.deregisterEventSource(log);
}

}  // namespace

// The folder part is dropped before the last dot is searched, so "C:\\v1.2\\tool.exe" gives "tool"
// and "a.b.exe" gives "a.b".
tstring SourceNameOf(const tstring& modulePath) {
  tstring name = modulePath;
  const size_t slash = name.find_last_of(_T('\\'));
  if (slash != tstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of(_T('.'));
  if (dot != tstring::npos) name.erase(dot);
  return name;
}

void SetApiForTesting(const Api* api) { testApi = api; }

void Write(WORD eventType, const TCHAR* format, ...) {
  // The library is loaded even when test functions are installed, and Write returns if it cannot
  // be loaded.
  LibraryHandle advapi = LoadSystemLibrary(_T("advapi32.dll"));
  if (!advapi) return;
  Api api{};
  if (const Api* replacement = testApi.load()) {
    api = *replacement;
  } else {
    api.registerEventSource = Lookup<decltype(api.registerEventSource)>(advapi.get(), kRegisterName);
    api.reportEvent = Lookup<decltype(api.reportEvent)>(advapi.get(), kReportName);
    api.deregisterEventSource = Lookup<decltype(api.deregisterEventSource)>(advapi.get(), kDeregisterName);
  }
  if (!api.registerEventSource || !api.reportEvent || !api.deregisterEventSource) return;

  va_list args;
  va_start(args, format);
  tstring message = StringUtility::FormatV(format, args);
  va_end(args);
  message += _T("\r\n");
  DebugTrace(_T("%s"), message.c_str());
  Report(api, eventType, message);
}

}  // namespace Kestrel::Harbor::LibHarbor::EventLog
