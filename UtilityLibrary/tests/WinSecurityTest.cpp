// The owner classes of the Windows security handles.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "UtilityLibrary/WinBase/Win32Exception.h"
#include "UtilityLibrary/WinSecurity/AuthenticodeVerifier.h"
#include "UtilityLibrary/WinSecurity/Certificate.h"
#include "UtilityLibrary/WinSecurity/CertificateStore.h"
#include "UtilityLibrary/WinSecurity/CryptoServiceProvider.h"
#include "UtilityLibrary/tests/SignedFiles.h"

using Kestrel::WinBase::Win32Exception;
using namespace Kestrel::WinSecurity;
using namespace Kestrel::Testing;

// Null data or a zero size throws invalid_argument before any decoding. Bytes that fail to decode
// throw a Win32Exception named after CertCreateCertificateContext.
TEST(WinSecurityCertificate, DecodesDerAndRefusesOtherBytes) {
  const std::string der = SigningRootBytes();
  ASSERT_FALSE(der.empty());
  const Certificate certificate(der.data(), static_cast<DWORD>(der.size()));
  EXPECT_NE(nullptr, certificate.Context());

  EXPECT_THROW(Certificate(nullptr, 10), std::invalid_argument);
  EXPECT_THROW(Certificate(der.data(), 0), std::invalid_argument);
  try {
    Certificate("junk", 4);
    ADD_FAILURE() << "junk decoded";
  } catch (const Win32Exception& error) {
    EXPECT_STREQ("CertCreateCertificateContext", error.what());
  }
}

// A default-constructed provider has a nonzero handle. A store needs both a nonzero provider
// handle and a non-null name, or it throws invalid_argument.
TEST(WinSecurityCertificateStore, NeedsProviderAndName) {
  const CryptoServiceProvider provider;
  EXPECT_NE(0u, provider.Handle());
  EXPECT_THROW(CertificateStore(0, L"CA"), std::invalid_argument);
  EXPECT_THROW(CertificateStore(provider.Handle(), nullptr), std::invalid_argument);
  const CertificateStore store(provider.Handle(), L"CA");
  EXPECT_NE(nullptr, store.Handle());
}

// A null path throws invalid_argument. For a file that fails, WinVerifyTrust's return value
// becomes the exception's error code, which is kNoSignature for an unsigned file.
TEST(WinSecurityAuthenticodeVerifier, ThrowsTheAnswerOfWinVerifyTrust) {
  const AuthenticodeVerifier verifier;
  EXPECT_THROW(verifier.Verify(nullptr, {}), std::invalid_argument);
  try {
    verifier.Verify(SignedFilePath(L"unsigned.exe").c_str(), {});
    ADD_FAILURE() << "an unsigned file verified";
  } catch (const Win32Exception& error) {
    EXPECT_STREQ("WinVerifyTrust", error.what());
    EXPECT_EQ(static_cast<DWORD>(kNoSignature), error.ErrorCode());
  }
}
