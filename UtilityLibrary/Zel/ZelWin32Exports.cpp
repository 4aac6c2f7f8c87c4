// Authenticode verification and certificate install.
#include <windows.h>

#include <cwchar>
#include <memory>

#include "UtilityLibrary/Interface/ZelWin32.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"
#include "UtilityLibrary/WinSecurity/AuthenticodeVerifier.h"
#include "UtilityLibrary/WinSecurity/Certificate.h"
#include "UtilityLibrary/WinSecurity/CertificateStore.h"
#include "UtilityLibrary/WinSecurity/CryptoServiceProvider.h"
#include "UtilityLibrary/Zel/ExportGuard.h"

using Kestrel::WinBase::Win32Exception;
using Kestrel::WinSecurity::AuthenticodeVerifier;
using Kestrel::WinSecurity::Certificate;
using Kestrel::WinSecurity::CertificateStore;
using Kestrel::WinSecurity::CryptoServiceProvider;
using Kestrel::Zel::AllExceptionsFail;
using Kestrel::Zel::ExceptionCodes;
using Kestrel::Zel::GuardExport;
using Kestrel::Zel::ResultError;

namespace {

// Upper bound on the size that ZelWin32_InstallCertificate accepts; larger inputs are rejected
// before any parsing.
constexpr unsigned kMaxCertificateSize = 0x20000;

// Only the low byte of a BOOL argument counts.
bool IsSet(BOOL value) { return (static_cast<unsigned>(value) & 0xFFu) != 0; }

// Exact, case-sensitive match, so "root" or "My" is rejected.
bool IsKnownStore(const wchar_t* name) {
  return std::wcscmp(name, L"ROOT") == 0 || std::wcscmp(name, L"CA") == 0 || std::wcscmp(name, L"MY") == 0;
}

// A Win32 failure while constructing the verifier is reported as ZEL_E_UNSUPPORTED rather than as
// a general failure.
std::unique_ptr<AuthenticodeVerifier> LoadVerifier() {
  try {
    return std::make_unique<AuthenticodeVerifier>();
  } catch (const Win32Exception& error) {
    throw ResultError(ZEL_E_UNSUPPORTED, error.what());
  }
}

}  // namespace

// The verifier is loaded before path is checked, so a system that cannot load it reports
// ZEL_E_UNSUPPORTED even for a null path. status is optional: it receives the Win32 error code on
// a verification failure and 0 on success, and stays untouched on other errors.
ZEL_EXTERN_C TZelResult ZEL_API ZelWin32_VerifyAuthenticode(const wchar_t* path, BOOL showUi, HWND parentWindow,
                                                            BOOL revokeWholeChain, BOOL executeContext,
                                                            LONG* status) {
  return GuardExport(
      L"ZelWin32_VerifyAuthenticode",
      [&] {
        const std::unique_ptr<AuthenticodeVerifier> verifier = LoadVerifier();
        if (!path) throw ResultError(ZEL_E_INVALID_ARGUMENT, "filename must be not null");

        AuthenticodeVerifier::Options options;
        // Only the low byte counts: a BOOL of 0x100 reads as false, and 0x101 as true.
        options.showUi = IsSet(showUi);
        options.parentWindow = parentWindow;
        options.revokeWholeChain = IsSet(revokeWholeChain);
        options.executeContext = IsSet(executeContext);
        try {
          verifier->Verify(path, options);
        } catch (const Win32Exception& error) {
          if (status) *status = static_cast<LONG>(error.ErrorCode());
          throw ResultError(ZEL_E_FAILED, error.what());
        }
        if (status) *status = 0;
        return ZEL_OK;
      },
      AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API ZelWin32_InstallCertificate(const wchar_t* storeName, const void* data,
                                                            unsigned size) {
  if (!storeName || !data || size == 0 || size > kMaxCertificateSize) return ZEL_E_INVALID_ARGUMENT;
  if (!IsKnownStore(storeName)) return ZEL_E_INVALID_ARGUMENT;

  // Win32 errors from the provider, the store or Add become ZEL_E_ENVIRONMENT. Parse errors were
  // already mapped to ZEL_E_CERTIFICATE above.
  ExceptionCodes codes;
  codes.win32 = ZEL_E_ENVIRONMENT;
  return GuardExport(
      L"ZelWin32_InstallCertificate",
      [&] {
        std::unique_ptr<Certificate> certificate;
        try {
          certificate = std::make_unique<Certificate>(data, static_cast<DWORD>(size));
        } catch (const Win32Exception& error) {
          throw ResultError(ZEL_E_CERTIFICATE, error.what());
        }
        // The provider is built before the store that uses its handle, so reverse destruction
        // releases the store first.
        const CryptoServiceProvider provider;
        const CertificateStore store(provider.Handle(), storeName);
        store.Add(certificate->Context());
        return ZEL_OK;
      },
      codes);
}
