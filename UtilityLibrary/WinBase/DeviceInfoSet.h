#pragma once
#include <windows.h>
#include <setupapi.h>

#include <memory>
#include <string>

#include "UtilityLibrary/WinBase/DllLoader.h"
#include "UtilityLibrary/WinBase/Guid.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinBase {

// A SetupAPI device information list.
struct DeviceInfoListTraits {
  using Value = HDEVINFO;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value list) { SetupDiDestroyDeviceInfoList(list); }
};
using DeviceInfoList = OwnedHandle<DeviceInfoListTraits>;

// Device node status bits the adapter walk reads.
constexpr ULONG kDevNodeHasProblem = 0x00000400;
constexpr ULONG kDevNodeNoShowInDm = 0x40000000;

// Configuration-manager functions, loaded at run time for one walk or query.
class ConfigManager {
 public:
  using DevNodeStatusFunction = DWORD(WINAPI*)(PULONG status, PULONG problem, DWORD devInst, ULONG flags);

  // Takes the status function from setupapi.dll or else cfgmgr32.dll.
  void Load();
  void Unload();

  // Throws Win32Exception "CM_Get_DevNode_Status_Proc": code 50 when the
  // function is missing, else the call's result when it is not 0.
  void GetDevNodeStatus(DWORD devInst, ULONG& status, ULONG& problem) const;

  // Wine reports status 0 for every device; tests script the status through
  // this for the walks that follow.
  class ScopedStatusFunction {
   public:
    explicit ScopedStatusFunction(DevNodeStatusFunction function);
    ~ScopedStatusFunction();

   private:
    DevNodeStatusFunction previous_;
  };

 private:
  std::unique_ptr<DllLoader> statusModule_;
  std::unique_ptr<DllLoader> setupModule_;
  DevNodeStatusFunction getDevNodeStatus_ = nullptr;
  FARPROC requestDeviceEject_ = nullptr;
  FARPROC waitNoPendingInstallEvents_ = nullptr;
};

// One opened device of a list.
class DeviceInfo {
 public:
  // Throws Win32Exception "SetupDiOpenDeviceInfo".
  DeviceInfo(HDEVINFO set, const std::wstring& instanceId, const ConfigManager* configManager);

  std::wstring GetInstanceId() const { return instanceId_; }
  const SP_DEVINFO_DATA& Data() const { return data_; }
  const ConfigManager* GetConfigManager() const { return configManager_; }

  // Text properties (a multi-string's first text); other types throw
  // std::logic_error "not implemented", failed reads Win32Exception
  // "SetupDiGetDeviceRegistryProperty".
  std::wstring GetRegistryProperty(DWORD property) const;
  std::wstring GetDescription() const { return GetRegistryProperty(SPDRP_DEVICEDESC); }

 private:
  const ConfigManager* configManager_;
  HDEVINFO set_;
  std::wstring instanceId_;
  SP_DEVINFO_DATA data_ = {};
};

// The present devices of a class (all classes for the null GUID).
class DeviceInfoSet {
 public:
  // Throws Win32Exception "SetupDiGetClassDevs".
  DeviceInfoSet(const Guid& classGuid, const std::wstring& enumerator, HWND owner);

  HDEVINFO Handle() const { return handle_.get(); }
  DWORD Flags() const { return flags_; }

  // A step returns false to end the walk.
  using Step = bool (*)(const DeviceInfoSet& set, const DeviceInfo& device, void* user);
  // Throws Win32Exception "SetupDiEnumDeviceInfo" when the list cannot be
  // read to its end, std::invalid_argument for user data without a step.
  void Enumerate(Step step, const ConfigManager* configManager, void* user) const;
  // A copy of the device with exactly that instance id, or none.
  std::unique_ptr<DeviceInfo> Find(const std::wstring& instanceId, const ConfigManager* configManager) const;

 private:
  void Walk(Step step, const ConfigManager* configManager, void* user, bool passOverFailedOpens) const;

  DeviceInfoList handle_;
  Guid classGuid_;
  std::wstring enumerator_;
  HWND owner_;
  DWORD flags_;
};

}  // namespace Kestrel::WinBase
