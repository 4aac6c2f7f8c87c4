#pragma once
// Authenticode test files of bin/fixtures/authenticode beside the test program.
#include <windows.h>

#include <string>

#include "UtilityLibrary/tests/TestFixtures.h"

namespace Kestrel::Testing {

inline std::wstring SignedFilePath(const std::wstring& name) { return FixturePath(L"authenticode", name); }

// The CA that signed the code-signing certificate, DER.
inline std::string SigningRootBytes() { return ReadBytes(SignedFilePath(L"ca.der")); }

constexpr LONG kNoSignature = static_cast<LONG>(0x800B0100);   // TRUST_E_NOSIGNATURE
constexpr LONG kBadDigest = static_cast<LONG>(0x80096010);     // TRUST_E_BAD_DIGEST
constexpr LONG kUntrustedRoot = static_cast<LONG>(0x800B0109);  // CERT_E_UNTRUSTEDROOT

}  // namespace Kestrel::Testing
