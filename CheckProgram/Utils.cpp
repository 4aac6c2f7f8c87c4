/*
 * Keeps the check program's state between start-up and workflow: the arguments and parsed
 * switches, the settings script, the results of the IPv6 and clock checks, and the downloaded file
 * with its verified, locked copy. System queries go through the Services functions given at
 * construction. SetSettingXml must be called before the Check and Run methods, which use the
 * pointer without a null check. The Check methods store their results, and RunFettleProgram reads
 * them later.
 */
#include "CheckProgram/Utils.h"

#include <cmath>

#include "CheckProgram/AssayConstants.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/TimeSynchronizer.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

struct Utils::impl {
  explicit impl(const Services& services) : services(services) {}

  Services services;
  std::vector<tstring> arguments;
  LibSettingXml::SettingXml* settingXml = nullptr;
  bool execGiven = false;
  bool parentGiven = false;
  bool workerFinished = false;
  bool ipv6SettingNeeded = false;
  bool clockSettingNeeded = false;
  tstring parentName;
  tstring downloadedFile;
  tstring verifiedFile;
  // Keeps the verified file open with read-only sharing, so no one can open it for writing while
  // the lock is held.
  FileHandle verifiedLock;
};

Utils::Utils(const Services& services) : impl_(std::make_shared<impl>(services)) {}

Utils::~Utils() = default;

const Utils::Services& Utils::GetServices() const { return impl_->services; }

void Utils::SetArguments(std::vector<tstring> arguments) { impl_->arguments = std::move(arguments); }

void Utils::FreeArguments() { impl_->arguments.clear(); }

void Utils::ParseCommandLine() {
  tstring previous;
  // Example: {"--parent", "Fettle", "--exec"} sets parentGiven, parentName "Fettle" and execGiven.
  // Flags are only ever set, never cleared, and "--parent" directly followed by "--exec" leaves
  // the name empty.
  for (const tstring& argument : impl_->arguments) {
    if (argument == _T("--exec"))
      impl_->execGiven = true;
    else if (argument == _T("--parent"))
      impl_->parentGiven = true;
    else if (previous == _T("--parent"))
      impl_->parentName = argument;
    previous = argument;
  }
}

bool Utils::IsExec() const { return impl_->execGiven; }
bool Utils::IsParentGiven() const { return impl_->parentGiven; }
const tstring& Utils::ParentName() const { return impl_->parentName; }

bool Utils::IsStartedByFettle() const { return impl_->parentGiven && impl_->parentName == kSettingProgramName; }

void Utils::SetSettingXml(LibSettingXml::SettingXml* settingXml) { impl_->settingXml = settingXml; }
LibSettingXml::SettingXml* Utils::GetSettingXml() const { return impl_->settingXml; }

bool Utils::CheckIpv6Needed() {
  bool needed = false;
  try {
    // Needed only when the script asks for IPv6 and the system lacks it; a missing value
    // (SettingXmlError) counts as not needed.
    if (impl_->settingXml->GetValue(kIpv6EnabledValue) == _T("true")) needed = !impl_->services.isIpv6Available();
  } catch (const SettingXmlError&) {
    needed = false;
  }
  impl_->ipv6SettingNeeded = needed;
  return needed;
}

bool Utils::CheckNtpNeeded() {
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  bool needed = false;
  try {
    settingXml.setClock = false;  // fetch the time only
    const unsigned flags = settingXml.RunProgram(kCheckNtpProgram);
    const auto& result = settingXml.result;
    // All three conditions must hold; otherwise no clock setting is needed.
    if ((flags & LibSettingXml::kNtpRan) && result.ntpEnabled && result.ntpFetched) {
      needed = ClockDiffersEnough(LibHarbor::TimeUtility::GetClockDifference(result.serverTime), result.ntpDiff);
    }
  } catch (const SettingXmlError&) {
    needed = false;
  }
  impl_->clockSettingNeeded = needed;
  return needed;
}

bool Utils::ClockDiffersEnough(long double differenceMs, int32_t threshold) {
  // The threshold passes through uint32_t: -1500 ms against 1000 gives 1500 ≥ 1000, true, while a
  // threshold of -1 becomes 4294967295.
  return std::fabs(differenceMs) >= static_cast<long double>(static_cast<uint32_t>(threshold));
}

bool Utils::IsIpv6SettingNeeded() const { return impl_->ipv6SettingNeeded; }
bool Utils::IsClockSettingNeeded() const { return impl_->clockSettingNeeded; }

void Utils::SetWorkerFinished() { impl_->workerFinished = true; }
bool Utils::IsWorkerFinished() const { return impl_->workerFinished; }

void Utils::SetDownloadedFile(const tstring& path) { impl_->downloadedFile = path; }
const tstring& Utils::GetDownloadedFile() const { return impl_->downloadedFile; }

bool Utils::VerifyDownloadedFile() {
  // Drops any earlier lock first, so a failed verify leaves no verified file behind.
  ReleaseVerifiedFile();
  const tstring path = impl_->downloadedFile;
  if (path.empty()) return false;
  // Opened before the check; on failure the lock closes on return, and it is kept only on success.
  FileHandle lock(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!lock) {
    DebugTrace(_T("[%s] downloaded file cannot be opened: %s"), kProgramName, path.c_str());
    return false;
  }
  if (!impl_->services.verifyAuthenticode(path, true)) return false;
  impl_->verifiedLock = std::move(lock);
  impl_->verifiedFile = path;
  return true;
}

const tstring& Utils::GetVerifiedFile() const { return impl_->verifiedFile; }

void Utils::ReleaseVerifiedFile() {
  impl_->verifiedLock.reset();
  impl_->verifiedFile.clear();
}

bool Utils::RunNamedProgram(const wchar_t* name) {
  try {
    // The return value is ignored; only a SettingXmlError counts as failure.
    impl_->settingXml->RunProgram(name);
    return true;
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] %s error"), kProgramName, name);
    return false;
  }
}

bool Utils::RunFettleProgram() {
  // Set from the last Check results; if the Checks never ran, both needs stay false and both flags
  // become true.
  impl_->settingXml->isSetIpv6 = !impl_->ipv6SettingNeeded;
  impl_->settingXml->isSetNtp = !impl_->clockSettingNeeded;
  // No dialog is left to ask.
  impl_->settingXml->SetPreRunCallback(nullptr, nullptr);
  return RunNamedProgram(kExecFettleProgram);
}

bool Utils::RunDownloadFailedProgram() { return RunNamedProgram(kDownloadFailedProgram); }

bool Utils::RunAuthenticodeFailedProgram() { return RunNamedProgram(kAuthenticodeFailedProgram); }

}  // namespace Kestrel::Harbor::Assay
