#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <tinyxml.h>

#include "NetworkClient/Text.h"
#include "ScriptEngine/ApplicationMutexes.h"
#include "ScriptEngine/ProgramResult.h"
#include "ScriptEngine/ScriptShell.h"
#include "ScriptEngine/SettingXmlError.h"
#include "ScriptEngine/SystemInfoSource.h"
#ifdef KESTREL_SCRIPT_WORKERS
#include "ScriptEngine/DownloadCallbacks.h"
#include "UtilityLibrary/Interface/ZelHttp.h"
#endif

namespace Kestrel::Harbor::LibSettingXml {

// Asked before Execute, MessageBox, ApplicationExit and ShowBrowser; true
// lets the element run.
using PreRunCallback = bool (*)(void* userData);

class SettingXmlProgram;

// The engine object of one program run: the settings file, its lookups,
// the version variables and the result of the last program.
class SettingXml {
 public:
  static constexpr DWORD kMaxFileSize = 1048576;
  static constexpr size_t kMaxAttributeLength = 512;
  // Deepest element level a settings file may hold (the root is level 1);
  // the parser and the script runner recurse once per level.
  static constexpr size_t kMaxElementDepth = 256;
  // Zero bytes after the text: more than the longest UTF-8 sequence.
  static constexpr size_t kLoadPadding = 8;
  // The narrow build cuts texts after expanding them, counting bytes.
  static constexpr size_t kMaxNarrowTextBytes = 1024;

  SettingXml();
  SettingXml(const SettingXml&) = delete;
  SettingXml& operator=(const SettingXml&) = delete;
  ~SettingXml();

  // Reads and parses the settings file. Throws codes 1 to 5 and 19.
  void Load();
  // Fills the version variables; true when all four were set. Throws 19.
  bool SetVersionVariables();
  // baseFolder, else the running program's folder. Throws 19.
  tstring GetProgramFolder() const;

  // First child element of the top Program. Throws 6.
  TiXmlElement* GetTopProgram() const;
  // Element at a colon-separated name path, with [n] indexes. Throws 6, 7.
  TiXmlElement* FindElement(const tstring& path) const;
  bool HasSetElement(const tstring& path) const;
  // Attribute text of the Set at the path (empty when absent). Throws 6 to 8, 21.
  tstring GetSetAttribute(const tstring& path, const tstring& attributeName) const;
  tstring GetValue(const tstring& path) const;
  tstring GetValueOrEmpty(const tstring& path) const;

  // Runs the program at the path (empty: the top Program's own elements)
  // and returns its RunFlags. Throws 6, 7, 9 and what the elements throw.
  unsigned RunProgram(const tstring& path);
  // RunProgram of the top Program's own elements.
  unsigned RunTopProgram();
  // Aborts the unfinished workers of earlier Download and Ntp elements, of
  // the program run last and of every program still running, and waits
  // until all of them have ended. Callers release them before anything the
  // workers' callbacks reach goes away.
  void ReleaseWorkers();
  // The BootCheck entries of the top Program. Throws 6 and 21.
  ApplicationMutexes GetApplicationMutexes() const;

  tstring GetDownloadedFile() const;
  bool CallPreRunCallback() const;
  void SetPreRunCallback(PreRunCallback callback, void* userData);
  tstring GetIsSetIpv6() const;
  tstring GetIsSetNtp() const;

  // Attribute or element text: converted, cut to 512 units, expanded.
  tstring ReadAttributeText(const char* text) const;
  tstring ExtendVariables(const tstring& text) const;
  tstring ExtendVersionVariables(const tstring& text) const;
  // Throws 21.
  tstring ExtendEnvironmentVariables(const tstring& text) const;
  static tstring ExtendTemp();
  static tstring ExtendCsidl(const tstring& placeholder);
  // Throws 21.
  static tstring ExtendEnvironmentStrings(const tstring& text);

  tstring baseFolder;
  tstring xmlFileName;
  tstring topProgramName;
  TiXmlDocument document;
  ProgramResult result;
  std::map<tstring, tstring> versionVariables;
  std::shared_ptr<SettingXmlProgram> currentProgram;
  bool setClock = true;
  bool isSetIpv6 = true;
  bool isSetNtp = false;
#ifdef KESTREL_SCRIPT_WORKERS
  // Handed to every download worker; the callbacks run on worker threads.
  TZelHttpOption httpOption{};
  TZelHttpProxyOption proxyOption{};
  TZelHttpSslOption sslOption{};
  NotifyEventCallback notifyEventCallback = nullptr;
  void* notifyEventCallbackUserData = nullptr;
  DownloadProgressCallback downloadProgressCallback = nullptr;
  void* downloadProgressCallbackUserData = nullptr;
  DownloadCredentialCallback downloadCredentialCallback = nullptr;
  void* downloadCredentialCallbackUserData = nullptr;

  // Zero-fill the records.
  virtual void ClearHttpOption();
  virtual void ClearProxyOption();
  virtual void ClearSslOption();
#endif
  PreRunCallback preRunCallback = nullptr;
  void* preRunCallbackUserData = nullptr;
#ifdef KESTREL_NARROW_ENGINE
  // Owner of the script's message boxes; the desktop window when null.
  // Written by the thread that shows a progress dialog, read by its worker.
  std::atomic<HWND> messageBoxOwner{nullptr};
  void SetMessageBoxOwner(HWND owner) { messageBoxOwner = owner; }
#endif

  // Where message boxes, program starts and system values come from.
  ScriptShell& Shell() const { return *shell; }
  const SystemInfoSource& SystemInfo() const { return *systemInfo; }
  ScriptShell* shell = &ScriptShell::System();
  const SystemInfoSource* systemInfo = &SystemInfoSource::System();

 private:
  friend class SettingXmlProgram;
  // The program objects alive now (the last run's and the nested ones of
  // If elements), each with the workers of the element it ran last.
  std::vector<SettingXmlProgram*> livePrograms_;
};

// Releases the engine's workers (SettingXml::ReleaseWorkers) when the scope
// ends, however it ends.
class WorkerRelease {
 public:
  explicit WorkerRelease(SettingXml& settingXml) : settingXml_(settingXml) {}
  WorkerRelease(const WorkerRelease&) = delete;
  WorkerRelease& operator=(const WorkerRelease&) = delete;
  ~WorkerRelease() { settingXml_.ReleaseWorkers(); }

 private:
  SettingXml& settingXml_;
};

// Folder of a CSIDL from shfolder.dll or shell32.dll; empty when neither has it.
tstring GetSpecialFolderPath(int csidl);

}  // namespace Kestrel::Harbor::LibSettingXml
