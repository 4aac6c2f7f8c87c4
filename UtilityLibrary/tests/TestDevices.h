#pragma once
// Network-class devices that tests register in the prefix (Wine lists no
// network adapters of its own). Plain SetupAPI, for any test program.
#include <windows.h>
#include <setupapi.h>

#include <string>

namespace Kestrel::Testing {

inline const GUID& NetworkAdapterClass() {
  static const GUID guid = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  return guid;
}

// Removes every network-class device whose instance id starts with the text.
inline void RemoveTestDevices(const std::wstring& idPrefix) {
  HDEVINFO set = SetupDiGetClassDevsW(&NetworkAdapterClass(), nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    wchar_t id[260] = {};
    SetupDiGetDeviceInstanceIdW(set, &data, id, 260, nullptr);
    if (std::wstring(id).rfind(idPrefix, 0) == 0) SetupDiRemoveDevice(set, &data);
  }
  SetupDiDestroyDeviceInfoList(set);
}

// Registers one device with its description; false when a step failed.
inline bool RegisterTestDevice(const std::wstring& id, const std::wstring& description) {
  HDEVINFO set = SetupDiCreateDeviceInfoList(&NetworkAdapterClass(), nullptr);
  if (set == INVALID_HANDLE_VALUE) return false;
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  const bool registered =
      SetupDiCreateDeviceInfoW(set, id.c_str(), &NetworkAdapterClass(), nullptr, nullptr, 0, &data) &&
      SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr) &&
      SetupDiSetDeviceRegistryPropertyW(set, &data, SPDRP_DEVICEDESC, reinterpret_cast<const BYTE*>(description.c_str()),
                                        static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t)));
  SetupDiDestroyDeviceInfoList(set);
  return registered;
}

}  // namespace Kestrel::Testing
