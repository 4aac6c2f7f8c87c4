#pragma once
#include <windows.h>

#include <wintrust.h>

#include "UtilityLibrary/WinBase/DllLoader.h"

namespace Kestrel::WinSecurity {

// WinVerifyTrust of "wintrust.dll", loaded for the object's lifetime.
class AuthenticodeVerifier {
 public:
  struct Options {
    bool showUi = false;
    HWND parentWindow = nullptr;
    bool revokeWholeChain = false;
    bool executeContext = false;
  };

  // Throws Win32Exception "LoadLibrary" or "GetProcAddress".
  AuthenticodeVerifier();
  AuthenticodeVerifier(const AuthenticodeVerifier&) = delete;
  AuthenticodeVerifier& operator=(const AuthenticodeVerifier&) = delete;
  virtual ~AuthenticodeVerifier();

  // Returns when the file's signature is trusted; else throws Win32Exception
  // "WinVerifyTrust" carrying the answer.
  void Verify(const wchar_t* path, const Options& options) const;

 private:
  using WinVerifyTrustFunction = LONG(WINAPI*)(HWND, GUID*, LPVOID);

  WinBase::DllLoader library_;
  WinVerifyTrustFunction winVerifyTrust_;
};

}  // namespace Kestrel::WinSecurity
