/*
 * Holds the setting program's application state behind a shared impl: the command-line arguments
 * and the three flags read from them, the engine pointer and the worker-finished flag. The worker
 * thread sets that flag and the UI thread reads it. The class also wraps the IPv6 setup chain and
 * the final "execAssay" script run.
 */
#include "SettingProgram/Utils.h"

#include <atomic>

#include "NetworkClient/NetworkUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/FettleConstants.h"

namespace Kestrel::Harbor::Fettle {

namespace NetworkUtility = LibHarbor::NetworkUtility;

struct Utils::impl {
  std::vector<tstring> arguments;
  LibSettingXml::SettingXml* settingXml = nullptr;
  bool execGiven = false;
  // Atomic because the worker thread writes it while the UI thread reads it after the dialog
  // closes.
  std::atomic<bool> workerFinished{false};  // written by the worker
  bool noIpv6Given = false;
  bool noNtpGiven = false;
};

Utils::Utils() : impl_(std::make_shared<impl>()) {}

Utils::~Utils() = default;

void Utils::SetArguments(std::vector<tstring> arguments) { impl_->arguments = std::move(arguments); }

void Utils::FreeArguments() { impl_->arguments.clear(); }

// Flags are only ever set, never cleared, so repeated or unknown arguments do no harm. Call
// SetArguments first.
void Utils::ParseCommandLine() {
  for (const tstring& argument : impl_->arguments) {
    if (argument == _T("--exec"))
      impl_->execGiven = true;
    else if (argument == _T("--no_ipv6"))
      impl_->noIpv6Given = true;
    else if (argument == _T("--no_ntp"))
      impl_->noNtpGiven = true;
  }
}

bool Utils::IsExec() const { return impl_->execGiven; }
bool Utils::IsNoIpv6() const { return impl_->noIpv6Given; }
bool Utils::IsNoNtp() const { return impl_->noNtpGiven; }

bool Utils::WorkerFinished() const { return impl_->workerFinished; }
void Utils::SetWorkerFinished() { impl_->workerFinished = true; }

void Utils::SetSettingXml(LibSettingXml::SettingXml* settingXml) { impl_->settingXml = settingXml; }
LibSettingXml::SettingXml* Utils::GetSettingXml() const { return impl_->settingXml; }

bool Utils::SetupIpv6() {
  NetworkUtility::NicList nics;
  // All three calls share one adapter list. Because && stops at the first false, a failed install
  // skips the enable and renew steps.
  return NetworkUtility::InstallIpv6Protocol(nics) && NetworkUtility::EnableIpv6Protocol(nics) &&
         NetworkUtility::RenewIpv6Address(nics);
}

bool Utils::RunAssayProgram() {
  // SetSettingXml must have been called before this, because the pointer starts out null.
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  // Clears any pre-run callback before the run. Only SettingXmlError is caught; other exceptions
  // still propagate.
  settingXml.SetPreRunCallback(nullptr, nullptr);
  try {
    settingXml.RunProgram(kExecAssayProgram);
    return true;
  } catch (const LibSettingXml::SettingXmlError&) {
    return false;
  }
}

}  // namespace Kestrel::Harbor::Fettle
