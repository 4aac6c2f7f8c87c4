// Puts the scripted adapter into the test prefix, or takes it out again:
//   ScriptedAdapterSetup install VERSION   (VERSION: win7, vista, winxp, win2k)
//   ScriptedAdapterSetup remove
// install registers the network-class device, ScriptedNetCfg.dll beside this
// program as the network configuration class (the system's entry is kept
// and put back by remove), the adapter's connection key (name, media subtype 1)
// and TCP/IP interface key (DHCP on), and the Windows version that Wine
// reports to the programs started afterwards.
#include <windows.h>
#include <netcfgx.h>
#include <setupapi.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "ScriptedAdapter.h"
#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"

namespace {

using namespace Kestrel::Testing::ScriptedAdapter;
using Kestrel::WinBase::RegistryStorage;
using Kestrel::WinBase::IO::StorageData;

const GUID kAdapterClass = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const wchar_t kNetworkClassKey[] =
    L"HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const wchar_t kInterfacesKey[] = L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// Wine 8 reads in-process servers from the machine's classes only, so the
// system's entry is kept aside while the scripted one stands in for it.
std::wstring ServerKey() {
  wchar_t clsid[64] = {};
  StringFromGUID2(CLSID_CNetCfg, clsid, 64);
  return std::wstring(L"HKLM\\Software\\Classes\\CLSID\\") + clsid + L"\\InprocServer32";
}
const wchar_t kKeptKey[] = L"HCU\\Software\\KestrelTests\\ScriptedAdapter";

std::wstring ServerPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  return path.substr(0, path.find_last_of(L'\\')) + L"\\ScriptedNetCfg.dll";
}

void RemoveDevice() {
  HDEVINFO set = SetupDiGetClassDevsW(&kAdapterClass, nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    wchar_t id[260] = {};
    SetupDiGetDeviceInstanceIdW(set, &data, id, 260, nullptr);
    if (_wcsicmp(id, kDeviceId) == 0) SetupDiRemoveDevice(set, &data);
  }
  SetupDiDestroyDeviceInfoList(set);
}

bool AddDevice() {
  HDEVINFO set = SetupDiCreateDeviceInfoList(&kAdapterClass, nullptr);
  if (set == INVALID_HANDLE_VALUE) return false;
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  const std::wstring description = kDescription;
  const bool added =
      SetupDiCreateDeviceInfoW(set, kDeviceId, &kAdapterClass, nullptr, nullptr, 0, &data) &&
      SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr) &&
      SetupDiSetDeviceRegistryPropertyW(set, &data, SPDRP_DEVICEDESC,
                                        reinterpret_cast<const BYTE*>(description.c_str()),
                                        static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t)));
  SetupDiDestroyDeviceInfoList(set);
  return added;
}

// Each piece that is there goes; a missing one is no failure.
template <typename Step>
void Quietly(Step step) {
  try {
    step();
  } catch (...) {
  }
}

void Remove() {
  RemoveDevice();
  Quietly([] {
    RegistryStorage kept(kKeptKey, false);
    std::wstring system;
    if (kept.ReadUnicodeText(L"InprocServer32", system)) {
      RegistryStorage(ServerKey(), false).WriteUnicodeText(L"", system);
      kept.DeleteValue(L"InprocServer32");
    }
  });
  Quietly([] { RegistryStorage(L"HCU\\Software\\Wine", false).DeleteValue(L"Version"); });
  Quietly([] { RegistryStorage(kNetworkClassKey, false).DeleteKey(kAdapterGuid, true); });
  Quietly([] { RegistryStorage(kInterfacesKey, false).DeleteKey(kAdapterGuid, true); });
}

bool Install(const std::wstring& version) {
  Remove();
  if (!AddDevice()) return false;
  {
    RegistryStorage server(ServerKey(), false);
    std::wstring system;
    if (!server.ReadUnicodeText(L"", system)) system = L"netcfgx.dll";
    RegistryStorage(kKeptKey, false).WriteUnicodeText(L"InprocServer32", system);
    server.WriteUnicodeText(L"", ServerPath());
  }
  RegistryStorage(L"HCU\\Software\\Wine", false).WriteUnicodeText(L"Version", version);
  {
    RegistryStorage connection(std::wstring(kNetworkClassKey) + L"\\" + kAdapterGuid + L"\\Connection", false);
    connection.WriteUnicodeText(L"Name", kConnectionName);
    connection.Write(L"MediaSubType", StorageData(static_cast<uint32_t>(1)));
  }
  RegistryStorage(std::wstring(kInterfacesKey) + L"\\" + kAdapterGuid, false)
      .Write(L"EnableDHCP", StorageData(static_cast<uint32_t>(1)));
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    if (argc == 3 && std::wstring(argv[1]) == L"install") return Install(argv[2]) ? 0 : 1;
    if (argc == 2 && std::wstring(argv[1]) == L"remove") {
      Remove();
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ScriptedAdapterSetup: %s\n", error.what());
    return 3;
  }
  std::fwprintf(stderr, L"usage: ScriptedAdapterSetup install VERSION | remove\n");
  return 2;
}
