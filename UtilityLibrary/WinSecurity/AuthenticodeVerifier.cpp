/*
 * Checks a file's Authenticode signature through WinVerifyTrust, which the constructor resolves
 * from wintrust.dll at run time and keeps loaded for the object's lifetime. Verify turns the
 * caller's options into one WINTRUST_DATA request for the file and throws on any nonzero answer
 * from the API.
 */
#include "UtilityLibrary/WinSecurity/AuthenticodeVerifier.h"

#include <stdexcept>

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinSecurity {

namespace {
// WINTRUST_ACTION_GENERIC_VERIFY_V2
GUID kGenericVerifyV2 = {0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};
}  // namespace

// library_ is declared before winVerifyTrust_, so the DLL is loaded before the function lookup
// runs.
AuthenticodeVerifier::AuthenticodeVerifier()
    : library_(L"wintrust.dll"), winVerifyTrust_(library_.Get<WinVerifyTrustFunction>("WinVerifyTrust")) {}

AuthenticodeVerifier::~AuthenticodeVerifier() = default;

void AuthenticodeVerifier::Verify(const wchar_t* path, const Options& options) const {
  if (path == nullptr) throw std::invalid_argument("filename must be not null");

  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path;
  file.hFile = nullptr;
  file.pgKnownSubject = nullptr;

  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof(trust);
  trust.pPolicyCallbackData = nullptr;
  trust.pSIPClientData = nullptr;
  trust.dwUIChoice = options.showUi ? WTD_UI_ALL : WTD_UI_NONE;
  trust.fdwRevocationChecks = options.revokeWholeChain ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &file;
  // With the ignore action no state handle is kept, so no closing call has to follow.
  trust.dwStateAction = WTD_STATEACTION_IGNORE;
  trust.hWVTStateData = nullptr;
  trust.pwszURLReference = nullptr;
  trust.dwProvFlags = WTD_SAFER_FLAG;
  trust.dwUIContext = options.executeContext ? WTD_UICONTEXT_EXECUTE : WTD_UICONTEXT_INSTALL;

  const LONG answer = winVerifyTrust_(options.parentWindow, &kGenericVerifyV2, &trust);
  // Any nonzero answer is a failure, and the LONG is cast so that its bits become the error code.
  if (answer != 0) throw WinBase::Win32Exception("WinVerifyTrust", static_cast<DWORD>(answer));
}

}  // namespace Kestrel::WinSecurity
