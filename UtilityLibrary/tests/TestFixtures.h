#pragma once
// Fixture files and test servers of the HTTP and TLS tests.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace Kestrel::Testing {

// The test program's folder, with a trailing separator.
inline std::wstring ModuleFolder() {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder(module);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder;
}

// A file of bin/fixtures/<folder> beside the test program.
inline std::wstring FixturePath(const std::wstring& folder, const std::wstring& name) {
  return ModuleFolder() + L"fixtures\\" + folder + L"\\" + name;
}

// A file of bin/fixtures/http-certs beside the test program.
inline std::wstring CertificatePath(const std::wstring& name) { return FixturePath(L"http-certs", name); }

inline std::string CertificateBytes(const std::wstring& name) { return ReadBytes(CertificatePath(name)); }

// Port of a test server started by run-with-https-server.sh (0 when absent).
inline int ServerPort(const char* name) {
  const char* value = std::getenv((std::string("KESTREL_TEST_PORT_") + name).c_str());
  return value ? std::atoi(value) : 0;
}

inline std::wstring ServerUrl(const wchar_t* scheme, const char* server, const wchar_t* path) {
  return std::wstring(scheme) + L"://127.0.0.1:" + std::to_wstring(ServerPort(server)) + path;
}

}  // namespace Kestrel::Testing
