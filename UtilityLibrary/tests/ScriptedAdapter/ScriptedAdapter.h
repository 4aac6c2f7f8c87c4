#pragma once
// The scripted adapter that tests of other programs can give Ambry.dll: one
// network-class device, a network configuration object of the tests' own
// registered in the prefix in place of the system's, and the adapter's
// addresses. What it answers comes from the script file that
// KESTREL_NETCFG_SCRIPT names, read at every use, one "key=value" a line:
//
//   ipv6=installed|absent    the IPv6 component is listed (Vista and 7
//                            count IPv6 as installed whatever it says)
//   ipv6_bound=1|0           IPv6 is bound to the adapter
//   ipv6_bindable=1|0        the binding can be changed
//   install_result=0x...     what installing a component answers (0 S_OK,
//                            0x0004A020 restart needed, 0x80004005 failure)
//   lock_holder=TEXT         another program holds the write lock
//   ipv6_address=real|none|linklocal|global
//                            the adapter-address list of the whole process
//                            (once the library has used the configuration):
//                            the prefix's own (real, the default), or only
//                            this adapter with an IPv4 DHCP address and no,
//                            a link-local or a router-advertised IPv6 address.
//                            Wine reports DHCP origins for every real
//                            address, so a real IPv6 address never counts
//                            as assigned.
//
// Changes the library makes (install, removal, binding) are written back to
// the file when it applies them, with "applies=N", so that a later program
// sees them. Missing keys read as: installed, 1, 1, 0, empty, real.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

namespace Kestrel::Testing::ScriptedAdapter {

// The device, its adapter component and its connection.
constexpr wchar_t kDeviceId[] = L"ROOT\\KESTRELADAPTER\\0000";
constexpr wchar_t kDescription[] = L"Scripted adapter";
constexpr wchar_t kAdapterGuid[] = L"{6B2E4F10-3C5D-4E7A-9B1C-2D3E4F5A6B7C}";
constexpr char kAdapterGuidNarrow[] = "{6B2E4F10-3C5D-4E7A-9B1C-2D3E4F5A6B7C}";
constexpr GUID kAdapterGuidValue = {0x6B2E4F10, 0x3C5D, 0x4E7A, {0x9B, 0x1C, 0x2D, 0x3E, 0x4F, 0x5A, 0x6B, 0x7C}};
constexpr wchar_t kConnectionName[] = L"Scripted Connection";

using Script = std::map<std::string, std::string>;

inline std::wstring ScriptPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"KESTREL_NETCFG_SCRIPT", path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

inline Script ReadScript() {
  Script script;
  const std::wstring path = ScriptPath();
  if (path.empty()) return script;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return script;
  char line[512];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t equals = text.find('=');
    if (equals != std::string::npos) script[text.substr(0, equals)] = text.substr(equals + 1);
  }
  std::fclose(file);
  return script;
}

inline void WriteScript(const Script& script) {
  const std::wstring path = ScriptPath();
  if (path.empty()) return;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return;
  for (const auto& entry : script) std::fprintf(file, "%s=%s\n", entry.first.c_str(), entry.second.c_str());
  std::fclose(file);
}

inline std::string Value(const Script& script, const char* key, const char* fallback) {
  const auto found = script.find(key);
  return found == script.end() ? std::string(fallback) : found->second;
}

}  // namespace Kestrel::Testing::ScriptedAdapter
