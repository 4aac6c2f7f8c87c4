// Puts the scripted adapter into the test prefix, or takes it out again:
//   ScriptedAdapterSetup install VERSION PROGRAM.exe...   (VERSION: win7, vista, winxp, win2k)
//   ScriptedAdapterSetup remove
// install registers the network-class device, ScriptedNetCfg.dll beside this
// program as the network configuration class (the system's entry is kept
// and put back by remove), the adapter's connection key (name, media subtype 1)
// and TCP/IP interface key (DHCP on), and the Windows version that Wine
// reports to the named programs. The version is set per program (Wine's
// AppDefaults), so tests running beside them keep the prefix's own.
#include <windows.h>
#include <netcfgx.h>
#include <setupapi.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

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
const wchar_t kAppDefaultsKey[] = L"HCU\\Software\\Wine\\AppDefaults";
// The programs whose reported version install set, one per line.
const wchar_t kVersionedPrograms[] = L"VersionedPrograms";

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
  Quietly([] {
    RegistryStorage kept(kKeptKey, false);
    std::wstring programs;
    if (!kept.ReadUnicodeText(kVersionedPrograms, programs)) return;
    for (size_t start = 0; start < programs.size();) {
      size_t end = programs.find(L'\n', start);
      if (end == std::wstring::npos) end = programs.size();
      if (end > start) {
        Quietly([&] {
          RegistryStorage(std::wstring(kAppDefaultsKey) + L"\\" + programs.substr(start, end - start), false)
              .DeleteValue(L"Version");
        });
      }
      start = end + 1;
    }
    kept.DeleteValue(kVersionedPrograms);
  });
  Quietly([] { RegistryStorage(kNetworkClassKey, false).DeleteKey(kAdapterGuid, true); });
  Quietly([] { RegistryStorage(kInterfacesKey, false).DeleteKey(kAdapterGuid, true); });
}

bool Install(const std::wstring& version, const std::vector<std::wstring>& programs) {
  Remove();
  if (!Kestrel::Testing::RegisterTestDevice(kDeviceId, kDescription)) return false;
  {
    RegistryStorage server(ServerKey(), false);
    std::wstring system;
    if (!server.ReadUnicodeText(L"", system)) system = L"netcfgx.dll";
    RegistryStorage(kKeptKey, false).WriteUnicodeText(L"InprocServer32", system);
    server.WriteUnicodeText(L"", ServerPath());
  }
  std::wstring versioned;
  for (const auto& program : programs) {
    RegistryStorage(std::wstring(kAppDefaultsKey) + L"\\" + program, false).WriteUnicodeText(L"Version", version);
    versioned += program + L"\n";
  }
  RegistryStorage(kKeptKey, false).WriteUnicodeText(kVersionedPrograms, versioned);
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
    if (argc >= 4 && std::wstring(argv[1]) == L"install") {
      return Install(argv[2], std::vector<std::wstring>(argv + 3, argv + argc)) ? 0 : 1;
    }
    if (argc == 2 && std::wstring(argv[1]) == L"remove") {
      Remove();
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ScriptedAdapterSetup: %s\n", error.what());
    return 3;
  }
  std::fwprintf(stderr, L"usage: ScriptedAdapterSetup install VERSION PROGRAM.exe... | remove\n");
  return 2;
}
