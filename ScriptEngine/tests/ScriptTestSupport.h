/*
 * Support for the engine tests. It writes a settings file from element text and loads it, and it
 * installs replacement functions into seams for one scope. RecordingShell stands in for the script
 * shell: it records each message box and program start and answers with the values a test set in
 * its fields. TableSystemInfo answers the system-information source from one WindowsCase row, can
 * be told to fail chosen calls, and counts or records what the engine asked.
 */
#pragma once
// Settings files written by the tests, and seams that record what a script
// asked of the shell and answer for another Windows.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "NetworkClient/StringUtility.h"
#include "ScriptEngine/ScriptShell.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SystemInfoSource.h"
#include "tests/support/TempFolder.h"

namespace Kestrel::Testing {

using namespace Kestrel::Harbor::LibSettingXml;

// Writes a settings file whose top Program "Assay" holds the given UTF-8
// elements, and loads it.
inline void LoadScript(SettingXml& xml, const TempFolder& folder, const std::string& topProgramBody) {
  // The body is pasted in as raw text, so callers must write quotes and ampersands as entities
  // themselves, as the tests do with &quot;. The file name has to be set before Load reads it.
  xml.xmlFileName = folder.Write(L"script.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>"
                                                "<Program name=\"Assay\">" +
                                                    topProgramBody + "</Program></Settings>");
  xml.Load();
  xml.topProgramName = L"Assay";
}

// A seam's function installed for one scope.
template <typename Function, Function (*Replace)(Function)>
class ScopedSeam {
 public:
  // Replace installs the new function and returns the one it displaced; that one is put back on
  // destruction. Seams declared in one scope therefore unwind in reverse order, and the deleted
  // copy makes sure each previous function is restored exactly once.
  explicit ScopedSeam(Function function) : previous_(Replace(function)) {}
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;
  ~ScopedSeam() { Replace(previous_); }

 private:
  Function previous_;
};

// A Program "time" with one Ntp element, one Thread per server list, and an
// empty Program "nothing" whose run releases the element's workers.
inline std::string NtpElement(const std::string& attributes,
                              const std::vector<std::vector<std::string>>& threads) {
  // Attributes and server names go in unescaped. For example, threads {{"a","b"},{"c"}} give
  // <Thread><Server>a</Server><Server>b</Server></Thread><Thread><Server>c</Server></Thread>.
  std::string text = "<Program name=\"time\"><Ntp " + attributes + ">";
  for (const auto& servers : threads) {
    text += "<Thread>";
    for (const std::string& server : servers) text += "<Server>" + server + "</Server>";
    text += "</Thread>";
  }
  return text + "</Ntp></Program><Program name=\"nothing\"/>";
}

inline std::string Utf8(const std::wstring& text) { return Kestrel::Harbor::LibHarbor::StringUtility::WideToUtf8(text); }

// The code of the SettingXmlError that the action throws; 0 when none.
inline int ErrorCodeOf(const std::function<void()>& action, std::wstring* message = nullptr) {
  // Only SettingXmlError is caught, and any other exception reaches the test. The message is
  // written only when such an error was thrown.
  try {
    action();
  } catch (const SettingXmlError& error) {
    if (message) *message = error.message;
    return error.code;
  }
  return 0;
}

// Records every call and answers as told.
class RecordingShell : public ScriptShell {
 public:
  struct Call {
    std::wstring kind;  // "MessageBox", "ShellExecute", "ShellExecuteEx"
    HWND owner = nullptr;
    std::wstring text, title;  // MessageBox
    UINT type = 0;
    std::wstring file, parameters, folder;  // program starts
    bool hasVerb = false;
    int show = -1;
    ULONG mask = 0;
  };

  int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type) override {
    Call call;
    call.kind = L"MessageBox";
    call.owner = owner;
    call.text = text;
    call.title = title;
    call.type = type;
    calls.push_back(call);
    // An answer of 0 stands for a failed box, and the engine then finds answerError as the last
    // error. With any other answer, the last error is left as it was.
    if (answer == 0) SetLastError(answerError);
    return answer;
  }
  HINSTANCE Execute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                    const wchar_t* folder, int show) override {
    Call call;
    call.kind = L"ShellExecute";
    call.owner = owner;
    // Only whether a verb was given is kept, not its text. Null strings become empty, so a missing
    // folder and an empty folder record alike.
    call.hasVerb = verb != nullptr;
    call.file = file ? file : L"";
    call.parameters = parameters ? parameters : L"";
    call.folder = folder ? folder : L"";
    call.show = show;
    calls.push_back(call);
    return reinterpret_cast<HINSTANCE>(executeResult);
  }
  BOOL ExecuteEx(SHELLEXECUTEINFOW& info) override {
    Call call;
    call.kind = L"ShellExecuteEx";
    call.owner = info.hwnd;
    call.hasVerb = info.lpVerb != nullptr;
    call.file = info.lpFile ? info.lpFile : L"";
    call.parameters = info.lpParameters ? info.lpParameters : L"";
    call.folder = info.lpDirectory ? info.lpDirectory : L"";
    call.show = info.nShow;
    call.mask = info.fMask;
    calls.push_back(call);
    info.hInstApp = reinterpret_cast<HINSTANCE>(executeResult);
    // A handle the engine can wait on and must close: a signalled event.
    if (executeResult > 32) info.hProcess = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // Values above 32 count as success, as with ShellExecute. With the default of 42 the call
    // returns TRUE together with an event handle; with 2 it returns FALSE and hProcess stays as
    // the caller left it.
    return executeResult > 32;
  }

  std::vector<Call> calls;
  int answer = IDOK;
  DWORD answerError = 0;
  INT_PTR executeResult = 42;
};

// One Windows version's answers.
struct WindowsCase {
  const wchar_t* label;
  DWORD major, minor, build, platform;
  const wchar_t* servicePack;
  WORD servicePackMajor, servicePackMinor, suiteMask;
  BYTE productType;
  bool hasNativeSystemInfo;
  WORD processorArchitecture;
  bool hasProductInfo;
  DWORD returnedProductType;
};

class TableSystemInfo : public SystemInfoSource {
 public:
  explicit TableSystemInfo(const WindowsCase& windows) : windows_(windows) {}

  bool GetVersion(OSVERSIONINFOW& info, DWORD& error) const override {
    ++versionCalls;
    // The comma operator stores the error code and then returns false. The call is counted even
    // when it fails, so tests can check how often the engine asked.
    if (failVersion) return error = 1150, false;
    FillBasic(info);
    return true;
  }
  bool GetExtendedVersion(OSVERSIONINFOEXW& info, DWORD& error) const override {
    ++extendedCalls;
    if (failExtended) return error = 87, false;
    FillBasic(info);
    info.wServicePackMajor = windows_.servicePackMajor;
    info.wServicePackMinor = windows_.servicePackMinor;
    info.wSuiteMask = windows_.suiteMask;
    info.wProductType = windows_.productType;
    return true;
  }
  Call GetNativeSystemInfo(SYSTEM_INFO& info) const override {
    // Missing reports that the function is absent. On Done, the record is zeroed first, so only
    // the processor architecture carries a value.
    if (!windows_.hasNativeSystemInfo) return Call::Missing;
    info = SYSTEM_INFO{};
    info.wProcessorArchitecture = windows_.processorArchitecture;
    return Call::Done;
  }
  Call GetProductInfo(DWORD major, DWORD minor, DWORD servicePackMajor, DWORD servicePackMinor,
                      DWORD& productType, DWORD& error) const override {
    if (!windows_.hasProductInfo) return Call::Missing;
    // The arguments are recorded before the failure check, so a test sees what was asked even when
    // failProductInfo makes the call fail.
    productInfoArguments = {major, minor, servicePackMajor, servicePackMinor};
    if (failProductInfo) return error = 1168, Call::Failed;
    productType = windows_.returnedProductType;
    return Call::Done;
  }
  int GetSystemMetric(int index) const override { return index == 87 ? 1 : 0; }

  bool failVersion = false;
  bool failExtended = false;
  bool failProductInfo = false;
  // These are mutable because the const overrides update them.
  mutable int versionCalls = 0;
  mutable int extendedCalls = 0;
  mutable std::vector<DWORD> productInfoArguments;

 private:
  template <typename Record>
  void FillBasic(Record& info) const {
    // Record{} zero-fills the record, and the size is taken from the actual type, so the extended
    // record reports its larger size.
    info = Record{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = windows_.major;
    info.dwMinorVersion = windows_.minor;
    info.dwBuildNumber = windows_.build;
    info.dwPlatformId = windows_.platform;
    wcscpy_s(info.szCSDVersion, windows_.servicePack);
  }

  WindowsCase windows_;
};

}  // namespace Kestrel::Testing
