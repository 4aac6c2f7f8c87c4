/*
 * Lists the present devices of a SetupAPI class, opens each one by its instance id and hands it to
 * a step function. Enumerate and Find both go through Walk: Enumerate stops on a device that fails
 * to open, and Find passes over it. DeviceInfo reads one device's registry properties.
 * ConfigManager loads the device-node status function at run time. A process-wide scripted
 * function, set by ScopedStatusFunction before Load, can stand in for that function.
 */
#include "UtilityLibrary/WinBase/DeviceInfoSet.h"

#include <stdexcept>

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {
namespace {

ConfigManager::DevNodeStatusFunction& ScriptedStatus() {
  static ConfigManager::DevNodeStatusFunction function = nullptr;
  return function;
}

constexpr DWORD kPropertyChars = 1025;
constexpr DWORD kPropertyBytes = 2049;
constexpr DWORD kInstanceIdChars = 260;

}  // namespace

// Saves the current scripted function and restores it on destruction, so nested scopes unwind in
// reverse order.
ConfigManager::ScopedStatusFunction::ScopedStatusFunction(DevNodeStatusFunction function)
    : previous_(ScriptedStatus()) {
  ScriptedStatus() = function;
}

ConfigManager::ScopedStatusFunction::~ScopedStatusFunction() { ScriptedStatus() = previous_; }

void ConfigManager::Load() {
  // Unloading first means a second Load releases the earlier modules and pointers.
  Unload();
  setupModule_ = std::make_unique<DllLoader>(L"setupapi.dll");
  waitNoPendingInstallEvents_ = setupModule_->Find<FARPROC>("CMP_WaitNoPendingInstallEvents");
  // The loop keeps the first module that has the status function, so the eject pointer read in
  // that round comes from the same module. A module without the status function is freed at the
  // end of its round.
  for (const wchar_t* name : {L"setupapi.dll", L"cfgmgr32.dll"}) {
    auto module = std::make_unique<DllLoader>(name);
    getDevNodeStatus_ = module->Find<DevNodeStatusFunction>("CM_Get_DevNode_Status");
    requestDeviceEject_ = module->Find<FARPROC>("CM_Request_Device_EjectW");
    if (getDevNodeStatus_ != nullptr) {
      statusModule_ = std::move(module);
      break;
    }
  }
  // A scripted function replaces the real one only when a real one was found, so scripting cannot
  // hide a missing DLL function.
  if (getDevNodeStatus_ != nullptr && ScriptedStatus() != nullptr) getDevNodeStatus_ = ScriptedStatus();
}

void ConfigManager::Unload() {
  // The pointers are cleared before the modules that hold their code are freed.
  getDevNodeStatus_ = nullptr;
  requestDeviceEject_ = nullptr;
  waitNoPendingInstallEvents_ = nullptr;
  statusModule_.reset();
  setupModule_.reset();
}

void ConfigManager::GetDevNodeStatus(DWORD devInst, ULONG& status, ULONG& problem) const {
  if (getDevNodeStatus_ == nullptr) throw Win32Exception("CM_Get_DevNode_Status_Proc", ERROR_NOT_SUPPORTED);
  const DWORD result = getDevNodeStatus_(&status, &problem, devInst, 0);
  if (result != 0) throw Win32Exception("CM_Get_DevNode_Status_Proc", result);
}

DeviceInfo::DeviceInfo(HDEVINFO set, const std::wstring& instanceId, const ConfigManager* configManager)
    : configManager_(configManager), set_(set), instanceId_(instanceId) {
  // The size must be set before the open call, which checks it.
  data_.cbSize = sizeof(SP_DEVINFO_DATA);
  if (!SetupDiOpenDeviceInfoW(set_, instanceId_.c_str(), nullptr, 0, &data_))
    throw Win32Exception("SetupDiOpenDeviceInfo");
}

std::wstring DeviceInfo::GetRegistryProperty(DWORD property) const {
  // A local copy is used because the API takes a non-const pointer while this method is const.
  SP_DEVINFO_DATA data = data_;
  DWORD type = 0;
  DWORD size = 0;
  // This size query, with a null buffer and a size of 0, fails with ERROR_INSUFFICIENT_BUFFER but
  // still reports the type.
  if (!SetupDiGetDeviceRegistryPropertyW(set_, &data, property, &type, nullptr, 0, &size) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    throw Win32Exception("SetupDiGetDeviceRegistryProperty");
  if (type == REG_SZ || type == REG_MULTI_SZ) {
    // The buffer holds 1026 characters (2052 bytes) and the read is capped at 2049 bytes, so the
    // last character stays zero and the text is terminated. The string stops at the first zero,
    // which for a multi-string is the end of its first text.
    wchar_t text[kPropertyChars + 1] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(set_, &data, property, nullptr, reinterpret_cast<BYTE*>(text),
                                           kPropertyBytes, nullptr))
      throw Win32Exception("SetupDiGetDeviceRegistryProperty");
    return std::wstring(text);
  }
  if (type == REG_DWORD) {
    DWORD value = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set_, &data, property, nullptr, reinterpret_cast<BYTE*>(&value),
                                           sizeof(value), nullptr))
      throw Win32Exception("SetupDiGetDeviceRegistryProperty");
  }
  throw std::logic_error("not implemented");
}

DeviceInfoSet::DeviceInfoSet(const Guid& classGuid, const std::wstring& enumerator, HWND owner)
    : classGuid_(classGuid),
      enumerator_(enumerator),
      owner_(owner),
      flags_(DIGCF_PRESENT | DIGCF_PROFILE | (classGuid.IsNull() ? DIGCF_ALLCLASSES : 0)) {
  // A null GUID is passed as nullptr together with DIGCF_ALLCLASSES, and an empty enumerator is
  // passed as nullptr.
  handle_.reset(SetupDiGetClassDevsW(classGuid_.IsNull() ? nullptr : &classGuid_.Value(),
                                     enumerator_.empty() ? nullptr : enumerator_.c_str(), owner_, flags_));
  if (!handle_) throw Win32Exception("SetupDiGetClassDevs");
}

void DeviceInfoSet::Enumerate(Step step, const ConfigManager* configManager, void* user) const {
  // A step may be missing only when no user data comes with it. A walk without a step still opens
  // every device.
  if (step == nullptr && user != nullptr) throw std::invalid_argument("userdata must be null when callback is null");
  Walk(step, configManager, user, false);
}

void DeviceInfoSet::Walk(Step step, const ConfigManager* configManager, void* user, bool passOverFailedOpens) const {
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof(SP_DEVINFO_DATA);
    // The index counts up until the enumeration call fails.
    if (!SetupDiEnumDeviceInfo(handle_.get(), index, &data)) break;
    wchar_t instanceId[kInstanceIdChars] = {};
    // A device whose instance id cannot be read is skipped silently.
    if (!SetupDiGetDeviceInstanceIdW(handle_.get(), &data, instanceId, kInstanceIdChars, nullptr)) continue;
    std::unique_ptr<DeviceInfo> device;
    try {
      device = std::make_unique<DeviceInfo>(handle_.get(), instanceId, configManager);
    } catch (const Win32Exception&) {
      // Enumerate rethrows the failed open, while Find passes over it and goes on.
      if (!passOverFailedOpens) throw;
      continue;
    }
    // A step that returns false ends the walk at once, which also skips the error check below.
    if (step != nullptr && !step(*this, *device, user)) return;
  }
  // The loop leaves only through the failed enumeration call, so its error is still the last
  // error; ERROR_NO_MORE_ITEMS marks a normal end.
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_ITEMS) throw Win32Exception("SetupDiEnumDeviceInfo", error);
}

std::unique_ptr<DeviceInfo> DeviceInfoSet::Find(const std::wstring& instanceId,
                                                const ConfigManager* configManager) const {
  // The search state travels through the user pointer because the lambda captures nothing and so
  // converts to Step.
  struct Search {
    const std::wstring& id;
    std::unique_ptr<DeviceInfo> found;
  } search{instanceId, nullptr};
  Walk(
      [](const DeviceInfoSet&, const DeviceInfo& device, void* user) {
        auto* wanted = static_cast<Search*>(user);
        // The comparison is exact and case-sensitive.
        if (device.GetInstanceId() != wanted->id) return true;
        // The device is copied because the one being walked is destroyed once the step returns. If
        // no device matches, found stays null.
        wanted->found = std::make_unique<DeviceInfo>(device);
        return false;
      },
      configManager, &search, true);
  return std::move(search.found);
}

}  // namespace Kestrel::WinBase
