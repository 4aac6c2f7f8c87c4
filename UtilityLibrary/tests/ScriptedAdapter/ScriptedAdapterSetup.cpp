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

#include "../TestDevices.h"
#include "ScriptedAdapter.h"
#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"

namespace {

using namespace Kestrel::Testing::ScriptedAdapter;
using Kestrel::WinBase::RegistryStorage;
using Kestrel::WinBase::IO::StorageData;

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

// Each piece that is there goes; a missing one is no failure.
template <typename Step>
void Quietly(Step step) {
  try {
    step();
  } catch (...) {
  }
}

void Remove() {
  Kestrel::Testing::RemoveTestDevices(kDeviceId);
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
  if (!Kestrel::Testing::RegisterTestDevice(kDeviceId, kDescription)) return false;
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
