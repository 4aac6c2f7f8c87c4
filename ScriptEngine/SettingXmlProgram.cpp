/*
 * Runs the elements of one program on the calling thread. RunScript walks an element and its
 * following siblings, dispatches each by name to a Run method, ORs RunFlags together and stops at
 * ApplicationExit. Element text and attributes are read through the owner's ReadAttributeText.
 * Execute resolves its program against GetExecuteFolder, which may read the registry. Each object
 * lists itself in the owner's livePrograms_ for its whole life and releases its workers before it
 * leaves that list. Windows API failures are thrown as SettingXmlError codes 13 to 16.
 */
#include "ScriptEngine/SettingXmlProgram.h"

#include <process.h>

#include <algorithm>
#include <map>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/regex.hpp>

#include "NetworkClient/FileUtility.h"
#include "NetworkClient/Handles.h"
#include "ScriptEngine/NumberText.h"
#include "ScriptEngine/ScriptShell.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlBranch.h"
#include "ScriptEngine/SettingXmlError.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"
#ifdef KESTREL_SCRIPT_WORKERS
#include "ScriptEngine/ExecuteThread.h"
#endif

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

namespace {

// A registry value longer than this many bytes makes RegQueryValueEx fail, and ReadRegistry then
// returns empty.
constexpr DWORD kRegistryBufferBytes = 1024;

// Aliases share a value: for example SW_NORMAL and SW_SHOWNORMAL are both 1, and SW_MAX equals
// SW_FORCEMINIMIZE at 11. Lookup is case-sensitive.
const std::map<tstring, int>& ShowCommandNames() {
  static const std::map<tstring, int> names = {
      {_T("SW_HIDE"), 0},          {_T("SW_SHOWNORMAL"), 1},      {_T("SW_NORMAL"), 1},
      {_T("SW_SHOWMINIMIZED"), 2}, {_T("SW_SHOWMAXIMIZED"), 3},   {_T("SW_MAXIMIZE"), 3},
      {_T("SW_SHOWNOACTIVATE"), 4}, {_T("SW_SHOW"), 5},           {_T("SW_MINIMIZE"), 6},
      {_T("SW_SHOWMINNOACTIVE"), 7}, {_T("SW_SHOWNA"), 8},        {_T("SW_RESTORE"), 9},
      {_T("SW_SHOWDEFAULT"), 10},  {_T("SW_FORCEMINIMIZE"), 11},  {_T("SW_MAX"), 11},
  };
  return names;
}

// Each root has a short and a full name that open the same predefined key. Names must match case
// exactly.
const std::map<tstring, HKEY>& RegistryRootNames() {
  static const std::map<tstring, HKEY> names = {
      {_T("HKLM"), HKEY_LOCAL_MACHINE},   {_T("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE},
      {_T("HKCU"), HKEY_CURRENT_USER},    {_T("HKEY_CURRENT_USER"), HKEY_CURRENT_USER},
      {_T("HKCR"), HKEY_CLASSES_ROOT},    {_T("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT},
      {_T("HKU"), HKEY_USERS},            {_T("HKEY_USERS"), HKEY_USERS},
      {_T("HKCC"), HKEY_CURRENT_CONFIG},  {_T("HKEY_CURRENT_CONFIG"), HKEY_CURRENT_CONFIG},
  };
  return names;
}

// ParseMessageBoxType ORs these values together. Aliases share bits: MB_ICONHAND, MB_ICONSTOP and
// MB_ICONERROR are all 0x10.
const std::map<tstring, UINT>& MessageBoxTypeNames() {
  static const std::map<tstring, UINT> names = {
      {_T("MB_OK"), 0x0},
      {_T("MB_OKCANCEL"), 0x1},
      {_T("MB_ABORTRETRYIGNORE"), 0x2},
      {_T("MB_YESNOCANCEL"), 0x3},
      {_T("MB_YESNO"), 0x4},
      {_T("MB_RETRYCANCEL"), 0x5},
      {_T("MB_CANCELTRYCONTINUE"), 0x6},
      {_T("MB_ICONHAND"), 0x10},
      {_T("MB_ICONSTOP"), 0x10},
      {_T("MB_ICONERROR"), 0x10},
      {_T("MB_ICONQUESTION"), 0x20},
      {_T("MB_ICONEXCLAMATION"), 0x30},
      {_T("MB_ICONWARNING"), 0x30},
      {_T("MB_ICONINFORMATION"), 0x40},
      {_T("MB_ICONASTERISK"), 0x40},
      {_T("MB_DEFBUTTON1"), 0x0},
      {_T("MB_DEFBUTTON2"), 0x100},
      {_T("MB_DEFBUTTON3"), 0x200},
      {_T("MB_DEFBUTTON4"), 0x300},
      {_T("MB_APPLMODAL"), 0x0},
      {_T("MB_SYSTEMMODAL"), 0x1000},
      {_T("MB_TASKMODAL"), 0x2000},
      {_T("MB_SETFOREGROUND"), 0x10000},
      {_T("MB_DEFAULT_DESKTOP_ONLY"), 0x20000},
      {_T("MB_TOPMOST"), 0x40000},
      {_T("MB_SERVICE_NOTIFICATION_NT3X"), 0x40000},
      {_T("MB_RIGHT"), 0x80000},
      {_T("MB_RTLREADING"), 0x100000},
      {_T("MB_SERVICE_NOTIFICATION"), 0x200000},
  };
  return names;
}

// The duration travels in the pointer value itself, so nothing is allocated or freed for the
// thread.
unsigned __stdcall SleepThread(void* milliseconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds)));
  return 0;
}

tstring ElementName(const TiXmlElement* element) { return FromDocument(element->Value()); }

}  // namespace

SettingXmlProgram::SettingXmlProgram(SettingXml& owner) : owner_(owner) {
  XmlTrace(_T("SettingXmlProgram::SettingXmlProgram"), L"----- インスタンス作成 -----");
  // The owner's list holds this object from construction until the destructor removes it.
  owner_.livePrograms_.push_back(this);
}

SettingXmlProgram::~SettingXmlProgram() {
  XmlTrace(_T("SettingXmlProgram::~SettingXmlProgram"), L"----- インスタンス破棄 -----");
  // Workers are joined while the option copies they point at still exist.
  ReleaseWorkers();
  auto& live = owner_.livePrograms_;
  // The erase-remove idiom drops every entry equal to this.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void SettingXmlProgram::ReleaseWorkers() {
#ifdef KESTREL_SCRIPT_WORKERS
  // The manager is null before the first Download or Ntp element runs, and after a release.
  if (!threadsManager) return;
  for (const auto& worker : threadsManager->GetThreads())
    if (worker->GetStatus() == EXECUTE_THREAD_NULL) worker->Abort();
  threadsManager.reset();  // joins them
#endif
}

tstring SettingXmlProgram::ReadText(const TiXmlElement* element) const {
  // Only the first child node counts, and only if it is text. An empty element, or one starting
  // with another node, passes null to ReadAttributeText.
  const TiXmlNode* first = element->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return owner_.ReadAttributeText(text ? text->Value() : nullptr);
}

tstring SettingXmlProgram::ReadAttribute(const TiXmlElement* element, const char* name) const {
  return owner_.ReadAttributeText(element->Attribute(name));
}

unsigned SettingXmlProgram::RunScript(const TiXmlElement* first, ProgramResult& result) {
  unsigned flags = 0;
  for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
    const std::string& name = element->ValueStr();
    // These elements are passed over with no action during a run.
    if (name == "Program" || name == "Set" || name == "BootCheck" || name == "Mutex") {
      continue;
    } else if (name == "If") {
      // The branch's flags merge into this level's, so an ApplicationExit inside the If also stops
      // this loop.
      flags |= SettingXmlBranch(owner_).If(result, element->FirstChildElement());
      if (flags & kApplicationExitReached) return flags;
    } else if (name == "Execute") {
      // Execute, MessageBox, ApplicationExit and ShowBrowser run only when the pre-run callback
      // returns true. Sleep, Download and Ntp run without asking it.
      if (owner_.CallPreRunCallback()) RunExecute(element);
    } else if (name == "MessageBox") {
      if (owner_.CallPreRunCallback()) RunMessageBox(element, result);
    } else if (name == "Sleep") {
      RunSleep(element);
    } else if (name == "ApplicationExit") {
      if (owner_.CallPreRunCallback()) RunApplicationExit(element, result);
      // The run ends here even if the callback declined, in which case exitCode is left as it was.
      return flags | kApplicationExitReached;
    } else if (name == "ShowBrowser") {
      if (owner_.CallPreRunCallback()) RunShowBrowser(element, result);
    } else if (name == "Download" || name == "Ntp") {
#ifdef KESTREL_SCRIPT_WORKERS
      if (name == "Download") {
        // kDownloadRan is set only on a true return. An exception from RunDownload or RunNtp
        // leaves RunScript without returning any flags.
        if (RunDownload(element, result)) flags |= kDownloadRan;
      } else {
        RunNtp(element, result);
        // Set on every return from RunNtp, including its early returns for a disabled or invalid
        // element.
        flags |= kNtpRan;
      }
#else
      // Known to the narrow build, which runs no transfers: skipped.
      continue;
#endif
    } else {
      // An unknown element is traced and the run goes on with the next one.
      XmlTrace(_T("SettingXmlProgram::RunScript"), L"要素型が不正", ElementName(element));
    }
  }
  return flags;
}

void SettingXmlProgram::RunExecute(const TiXmlElement* element) {
  const TCHAR* const where = _T("SettingXmlProgram::RunExecute");
  const tstring program = ReadText(element);
  if (program.empty()) {
    XmlTrace(where, L"Programの要素内容が空");
    return;
  }

  const tstring waitText = ReadAttribute(element, "wait");
  const bool wait = waitText == _T("true");
  // Only "true" waits. Empty and "false" silently mean no wait; any other text is traced and also
  // means no wait.
  if (!wait && !waitText.empty() && waitText != _T("false")) XmlTrace(where, L"wait属性値が不正", waitText);

  const tstring parameters = ReadAttribute(element, "param");
  const tstring showText = ReadAttribute(element, "showCmd");
  const int showCommand = ParseShowCommand(showText);
  // An unknown showCmd is traced and falls back to SW_SHOW.
  if (!showText.empty() && ShowCommandNames().count(showText) == 0)
    XmlTrace(where, L"showCmd属性値が不正", showText);

  // Example: "tool.exe" with folder "C:\app" runs "C:\app\tool.exe", while "C:\x\y.exe" is used as
  // it stands. Index 0 is valid because empty text returned above.
  const bool absolute = program.find(_T(':')) != tstring::npos || program[0] == _T('\\');
  const tstring folder = absolute ? tstring() : GetExecuteFolder(element);
  const tstring fullPath = folder.empty() ? program : folder + _T("\\") + program;
  // A missing program is traced, not thrown, and the run continues.
  if (!FileUtility::FileExists(fullPath)) {
    XmlTrace(where, L"実行するプログラムが存在しない", fullPath);
    return;
  }

  ScriptShell& shell = owner_.Shell();
  if (wait) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = fullPath.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = showCommand;
    const BOOL started = shell.ExecuteEx(info);
    // Taking ownership right after the call closes the process handle on every path, including the
    // throws below.
    const KernelHandle process(info.hProcess);
    const auto instance = reinterpret_cast<INT_PTR>(info.hInstApp);
    // An hInstApp of 32 or less means failure, and that value is reported in code 15.
    if (!started || instance <= 32) throw SettingXmlError(15, static_cast<unsigned long>(instance));
    // Waits with no time limit until the started process ends.
    if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED)
      throw SettingXmlError(16, static_cast<unsigned long>(GetLastError()));
    return;
  }

  // The file that was found is the one started: the bare text could be
  // resolved by the shell to another file.
  const auto instance = reinterpret_cast<INT_PTR>(
      shell.Execute(nullptr, nullptr, fullPath.c_str(), parameters.c_str(), folder.c_str(), showCommand));
  // ShellExecute returns a value above 32 on success; anything else is reported as code 14. The
  // folder is passed as the working directory, and it is empty for an absolute path.
  if (instance <= 32) throw SettingXmlError(14, static_cast<unsigned long>(instance));
}

int SettingXmlProgram::ParseShowCommand(const tstring& showCommandText) {
  const auto found = ShowCommandNames().find(showCommandText);
  return found == ShowCommandNames().end() ? SW_SHOW : found->second;
}

tstring SettingXmlProgram::GetExecuteFolder(const TiXmlElement* element) {
  const char* typeAttribute = element->Attribute("searchPathType");
  // A missing attribute means "current". A present but empty one is traced as invalid below and
  // falls back to the program folder.
  const tstring type = typeAttribute ? ReadAttribute(element, "searchPathType") : tstring(_T("current"));
#ifdef KESTREL_NARROW_ENGINE
  // No registry lookups here: the program name is taken as it stands.
  if (type == _T("registryFullKey") || type == _T("registry")) return {};
#endif
  // The attribute names the full "ROOT\path\valueName", and that value's text is the folder.
  if (type == _T("registryFullKey")) return ReadRegistry(ReadAttribute(element, "registryKey"));
  if (type == _T("registry")) {
    const tstring key = ReadAttribute(element, "registryKey");
    const tstring base = owner_.GetValue(_T("operatorToolInfo:registry:hklm"));
    // The key is read as a value name under HKLM, base and "folder". Example: base "Soft\Op" and
    // key "X" read value "X" of "HKLM\Soft\Op\folder" and prefix the expansion of "%CSIDL_X%". If
    // both parts are empty, the result is "\" alone.
    const tstring relative = ReadRegistry(_T("HKLM\\") + base + _T("\\folder\\") + key);
    const tstring special = SettingXml::ExtendCsidl(_T("%CSIDL_") + key + _T("%"));
    return special + _T("\\") + relative;
  }
  // Any other type is traced and falls back to the program folder.
  if (type != _T("current"))
    XmlTrace(_T("SettingXmlProgram::GetExecuteFolder"), L"searchPathType属性値が不正", type);
  return owner_.GetProgramFolder();
}

tstring SettingXmlProgram::ReadRegistry(const tstring& keyText) {
  const size_t first = keyText.find(_T('\\'));
  const auto root = first == tstring::npos ? RegistryRootNames().end()
                                           : RegistryRootNames().find(keyText.substr(0, first));
  // The root is the text before the first backslash; no backslash or an unknown root gives an
  // empty result.
  if (root == RegistryRootNames().end()) {
    XmlTrace(_T("SettingXmlProgram::ReadRegistry"), L"取得対象のレジストリキーが不正", keyText);
    return {};
  }
  const size_t last = keyText.find_last_of(_T('\\'));
  // Example: "HKLM\Soft\App\Path" gives first 4 and last 13, so keyPath is "Soft\App" and
  // valueName is "Path". "HKLM\Path" reads the value "Path" directly under the root.
  const tstring keyPath = last > first ? keyText.substr(first + 1, last - first - 1) : tstring();
  const tstring valueName = keyText.substr(last + 1);

  RegistryKey opened;
  // An open or query failure returns empty without a trace.
  if (RegOpenKeyEx(root->second, keyPath.c_str(), 0, KEY_READ, opened.out()) != ERROR_SUCCESS) return {};
  std::vector<BYTE> buffer(kRegistryBufferBytes);
  DWORD size = kRegistryBufferBytes;
  const LONG status = RegQueryValueEx(opened.get(), valueName.c_str(), nullptr, nullptr, buffer.data(), &size);
  if (status != ERROR_SUCCESS) return {};

  // Only the bytes the call gave count: the value need not be text nor
  // end in a NUL.
  const size_t units = std::min<size_t>(size, kRegistryBufferBytes) / sizeof(TCHAR);
  const TCHAR* data = reinterpret_cast<const TCHAR*>(buffer.data());
  size_t length = 0;
  while (length < units && data[length] != 0) ++length;
  return tstring(data, length);
}

UINT SettingXmlProgram::ParseMessageBoxType(const tstring& typeText) {
  UINT flags = 0;
  // Empty text means 0, which is MB_OK.
  if (typeText.empty()) return flags;
#ifdef KESTREL_NARROW_ENGINE
  // Every part between "|" signs, trimmed; unknown parts are left out.
  std::vector<tstring> parts;
  // Unknown parts are skipped without a trace, and this build returns before the regex path below.
  boost::algorithm::split(parts, typeText, [](TCHAR c) { return c == _T('|'); });
  for (tstring& part : parts) {
    boost::algorithm::trim(part);
    const auto found = MessageBoxTypeNames().find(part);
    if (found != MessageBoxTypeNames().end()) flags |= found->second;
  }
  return flags;
#endif
  // Only a "|" with whitespace on both sides is collapsed. Example: "MB_YESNO |MB_ICONQUESTION"
  // leaves the piece "MB_YESNO " with its space, which matches no name.
  static const boost::basic_regex<TCHAR> separator(_T("\\s+\\|\\s+"));
  const tstring joined = boost::regex_replace(typeText, separator, tstring(_T("|")));
  std::vector<tstring> pieces;
  boost::algorithm::split(pieces, joined, [](TCHAR c) { return c == _T('|'); });
  for (const tstring& piece : pieces) {
    const auto found = MessageBoxTypeNames().find(piece);
    if (found == MessageBoxTypeNames().end()) {
      // The whole text is traced for each unknown piece, and the pieces that match are still
      // combined.
      XmlTrace(_T("SettingXmlProgram::RunMessageBox"), L"type属性の値が不正", typeText);
      continue;
    }
    flags |= found->second;
  }
  return flags;
}

void SettingXmlProgram::RunMessageBox(const TiXmlElement* element, ProgramResult& result) {
#ifdef KESTREL_NARROW_ENGINE
  const HWND chosen = owner_.messageBoxOwner.load();
  // The engine's chosen owner window is used when one is set; otherwise the desktop window owns
  // the box.
  const HWND owner = chosen ? chosen : GetDesktopWindow();
#else
  const HWND owner = GetDesktopWindow();
#endif
  const tstring text = WithLineBreaks(ReadText(element));
  const tstring title = ReadAttribute(element, "title");
  const UINT type = ParseMessageBoxType(ReadAttribute(element, "type"));

  const int answer = owner_.Shell().ShowMessageBox(owner, text, title, type);
  // An answer of 0 is treated as failure, with GetLastError reported in code 13.
  if (answer == 0) throw SettingXmlError(13, static_cast<unsigned long>(GetLastError()));

  const tstring returnName = ReadAttribute(element, "setReturnParam");
  // The answer is stored as decimal text under the named key, replacing any earlier entry with
  // that key; for example an answer of 6 is stored as "6".
  if (!returnName.empty()) result.returnParameters[returnName] = ToText(static_cast<unsigned long>(answer));
}

void SettingXmlProgram::RunSleep(const TiXmlElement* element) {
  const TiXmlNode* first = element->FirstChild();
  // With no text child, nothing sleeps and nothing is traced.
  if (!first || !first->ToText()) return;
  const tstring text = ReadText(element);
  const auto milliseconds = ParseUnsigned32(text);
  if (!milliseconds) XmlTrace(_T("SettingXmlProgram::RunSleep"), L"Sleepの要素内容が数値ではない", text);
  // Non-numeric text counts as 0, as does an explicit 0, so neither sleeps.
  if (milliseconds.value_or(0) == 0) return;

  // The sleep runs on a helper thread that this thread waits for. If _beginthreadex returns 0, the
  // same duration is slept directly.
  const KernelHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, 0, SleepThread, reinterpret_cast<void*>(static_cast<uintptr_t>(*milliseconds)), 0, nullptr)));
  if (thread) {
    WaitForSingleObject(thread.get(), INFINITE);
  } else {
    Sleep(*milliseconds);
  }
}

void SettingXmlProgram::RunApplicationExit(const TiXmlElement* element, ProgramResult& result) {
  // A missing returnValue sets exit code 0. Non-numeric text is traced below and leaves exitCode
  // unchanged.
  if (!element->Attribute("returnValue")) {
    result.exitCode = 0;
    return;
  }
  const tstring text = ReadAttribute(element, "returnValue");
  const auto value = ParseInt32(text);
  if (!value) {
    XmlTrace(_T("SettingXmlProgram::RunApplicationExit"), L"RunApplicationのreturnValue属性値が数値ではない", text);
    return;
  }
  result.exitCode = *value;
}

}  // namespace Kestrel::Harbor::LibSettingXml
