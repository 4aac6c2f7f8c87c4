#pragma once
// The check program's application object: the exit-wait dialog and the
// state that start-up, the workflow and the check worker share.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "NetworkClient/Text.h"
#include "UtilityLibrary/Interface/ZelBase.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Assay {

class Utils {
 public:
  // What the checks ask the system; tests put their own in.
  struct Services {
    int32_t(ZEL_API* isAdminLoggedOn)();
    int32_t(ZEL_API* isAdminProcess)();
    // Some adapter has IPv6 installed, enabled and an address assigned.
    bool (*isIpv6Available)();
    // The file's signature is trusted; allowUntrustedRoot permits the
    // second check with the system's trust dialog.
    bool (*verifyAuthenticode)(const tstring& path, bool allowUntrustedRoot);
  };
  // The utility library's answers.
  static Services SystemServices();

  explicit Utils(const Services& services = SystemServices());
  Utils(const Utils&) = delete;
  Utils& operator=(const Utils&) = delete;
  ~Utils();

  CCommonWaitExitDlg& WaitDialog() { return waitDialog_; }
  const Services& GetServices() const;

  void SetArguments(std::vector<tstring> arguments);
  void FreeArguments();
  // Reads "--exec" and "--parent <name>" from the arguments.
  void ParseCommandLine();
  bool IsExec() const;
  bool IsParentGiven() const;
  const tstring& ParentName() const;
  // Restarted by the setting program: "--parent Fettle".
  bool IsStartedByFettle() const;

  void SetSettingXml(LibSettingXml::SettingXml* settingXml);
  LibSettingXml::SettingXml* GetSettingXml() const;

  // The two checks; each result is also kept.
  bool CheckIpv6Needed();
  bool CheckNtpNeeded();
  bool IsIpv6SettingNeeded() const;
  // A clock that differs by at least the threshold (ms, unsigned) needs setting.
  static bool ClockDiffersEnough(long double differenceMs, int32_t threshold);
  bool IsClockSettingNeeded() const;

  // The worker ran to its end without being cancelled.
  void SetWorkerFinished();
  bool IsWorkerFinished() const;

  void SetDownloadedFile(const tstring& path);
  const tstring& GetDownloadedFile() const;
  // The Authenticode check of the downloaded file. When it passes, the file
  // stays open against writes and deletes until ReleaseVerifiedFile, so that
  // the file started is the one checked.
  bool VerifyDownloadedFile();
  // The path that passed the check; empty when none did.
  const tstring& GetVerifiedFile() const;
  void ReleaseVerifiedFile();

  // Script programs; each is false when the script failed.
  bool RunFettleProgram();
  bool RunDownloadFailedProgram();
  bool RunAuthenticodeFailedProgram();

  struct impl;

 private:
  bool RunNamedProgram(const wchar_t* name);

  CCommonWaitExitDlg waitDialog_;
  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Assay
