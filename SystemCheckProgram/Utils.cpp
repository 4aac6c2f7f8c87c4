/*
 * Joins the exit-wait dialog with the run's command line and a pointer to the settings engine, all
 * kept in a private shared state. The caller splits the text with SplitCommandLine, stores it with
 * SetArguments and calls ParseCommandLine before it asks IsExec, IsStartedByDinghy,
 * IsStartedBySkiff or ParentName.
 */
#include "SystemCheckProgram/Utils.h"

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

struct Utils::impl {
  std::vector<std::string> arguments;
  LibSettingXml::SettingXml* settingXml = nullptr;
  bool exec = false;
  bool parentGiven = false;
  std::string parentName;
};

Utils::Utils() : CCommonWaitExitDlg(kWaitExitTemplateId, true), impl_(std::make_shared<impl>()) {}

Utils::~Utils() = default;

// Every blank ends an argument, so a run of blanks gives empty arguments: "a  b" gives "a", "",
// "b", and "a " gives "a", "". Quotes get no special handling.
std::vector<std::string> Utils::SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  if (commandLine.empty()) return arguments;
  size_t start = 0;
  for (;;) {
    const size_t blank = commandLine.find(' ', start);
    arguments.push_back(commandLine.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return arguments;
}

void Utils::SetArguments(std::vector<std::string> arguments) { impl_->arguments = std::move(arguments); }

void Utils::FreeArguments() { impl_->arguments.clear(); }

void Utils::ParseCommandLine() {
  // The state is reset first, so a second parse reflects only the current arguments.
  impl_->exec = false;
  impl_->parentGiven = false;
  impl_->parentName.clear();
  bool pending = false;
  for (const std::string& argument : impl_->arguments) {
    // The options are tested before the pending name. "--parent --exec Skiff" therefore sets exec
    // and still takes Skiff as the parent, and a later --parent replaces an earlier name.
    if (argument == "--exec") {
      impl_->exec = true;
    } else if (argument == "--parent") {
      impl_->parentGiven = true;
      pending = true;
    } else if (pending) {
      impl_->parentName = argument;
      pending = false;
    }
  }
}

bool Utils::IsExec() const { return impl_->exec; }
// The name must equal the constant exactly, so "dinghy" or an empty name after --parent selects
// neither dialog.
bool Utils::IsStartedByDinghy() const { return impl_->parentGiven && impl_->parentName == kDinghyName; }
bool Utils::IsStartedBySkiff() const { return impl_->parentGiven && impl_->parentName == kSkiffName; }
const std::string& Utils::ParentName() const { return impl_->parentName; }

// The engine is stored without taking ownership, so it must outlive any use through GetSettingXml.
void Utils::SetSettingXml(LibSettingXml::SettingXml* settingXml) { impl_->settingXml = settingXml; }
LibSettingXml::SettingXml* Utils::GetSettingXml() const { return impl_->settingXml; }

}  // namespace Kestrel::Harbor::Gauge
