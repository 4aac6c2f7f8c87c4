#pragma once
// Authenticode test files of bin/fixtures/authenticode beside the test program.
#include <windows.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace Kestrel::Testing {

inline std::wstring SignedFilePath(const std::wstring& name) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder(module);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"fixtures\\authenticode\\" + name;
}

// The CA that signed the code-signing certificate, DER.
inline std::string SigningRootBytes() { return ReadBytes(SignedFilePath(L"ca.der")); }

constexpr LONG kNoSignature = static_cast<LONG>(0x800B0100);   // TRUST_E_NOSIGNATURE
constexpr LONG kBadDigest = static_cast<LONG>(0x80096010);     // TRUST_E_BAD_DIGEST
constexpr LONG kUntrustedRoot = static_cast<LONG>(0x800B0109);  // CERT_E_UNTRUSTEDROOT

}  // namespace Kestrel::Testing
