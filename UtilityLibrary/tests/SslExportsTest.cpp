// The certificate and TLS export families.
#include <gtest/gtest.h>

#include <cstdio>

#include "UtilityLibrary/Interface/ZelCertificate.h"
#include "UtilityLibrary/Interface/ZelSsl.h"
#include "UtilityLibrary/tests/TestFixtures.h"

namespace Kestrel::Testing {
namespace {

// Result codes the export functions are expected to return; 0 is success.
constexpr int kUnsupported = -1, kInvalidArgument = -2, kCertificate = -10;

// Loads a fixture through the export with the given type selector (1 PEM, 2 DER, 3 PKCS#12 in
// these tests). A failed load is recorded against the narrowed file name and leaves the returned
// handle null.
TZelCertificate* FromFixture(int type, const wchar_t* name, const char* password = nullptr) {
  const std::string bytes = CertificateBytes(name);
  TZelCertificate* handle = nullptr;
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, type, bytes.data(), static_cast<int>(bytes.size()), password), 0)
      << std::string(name, name + wcslen(name));
  return handle;
}

// The 0x1234 sentinel proves that no failing call writes the out-pointer. For type 3 a missing
// password is an argument error while a wrong one is a certificate error; types 0 and 4 are
// unsupported; zero size or null data is refused before decoding; and PKCS#12 bytes read as DER
// (type 2) fail as a certificate.
TEST(CertificateExportsTest, ArgumentsAndUndecodableInputAreRefused) {
  const std::string p12 = CertificateBytes(L"client.p12");
  const int size = static_cast<int>(p12.size());
  TZelCertificate* const untouched = reinterpret_cast<TZelCertificate*>(0x1234);
  TZelCertificate* handle = untouched;
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 3, p12.data(), size, "wrong"), kCertificate);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 3, p12.data(), size, nullptr), kInvalidArgument);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 4, p12.data(), size, "secret"), kUnsupported);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 0, p12.data(), size, "secret"), kUnsupported);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 1, p12.data(), 0, nullptr), kInvalidArgument);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 1, nullptr, size, nullptr), kInvalidArgument);
  EXPECT_EQ(TZelCertificate_NewFromMemory(&handle, 2, p12.data(), size, nullptr), kCertificate);
  EXPECT_EQ(TZelCertificate_NewFromMemory(nullptr, 1, p12.data(), size, nullptr), kInvalidArgument);
  EXPECT_EQ(TZelCertificate_NewFromFile(&handle, 1, nullptr, nullptr), kInvalidArgument);
  EXPECT_EQ(handle, untouched);
  EXPECT_EQ(TZelCertificate_Delete(nullptr), kInvalidArgument);
}

// Each format loads from an already open stream, and the password argument is accepted for PEM and
// DER too; the stream is closed by the test, not by the export.
TEST(CertificateExportsTest, LoadsFromAnOpenStream) {
  for (const auto& [type, name] : {std::pair{1, L"good.pem"}, std::pair{2, L"good.der"}, std::pair{3, L"client.p12"}}) {
    FILE* stream = _wfopen(CertificatePath(name).c_str(), L"rb");
    ASSERT_NE(stream, nullptr);
    TZelCertificate* handle = nullptr;
    EXPECT_EQ(TZelCertificate_NewFromFile(&handle, type, stream, "secret"), 0) << type;
    fclose(stream);
    EXPECT_EQ(TZelCertificate_Delete(handle), 0);
  }
}

// Only PKCS#12 handles give a common name, and a PEM handle is refused. A 4-character buffer still
// succeeds with "www" plus its terminator, while a zero size is refused. Without a common name the
// one-line subject is returned, and a buffer of 8 that cannot hold it yields -5 instead of
// truncated text.
TEST(CertificateExportsTest, CommonNameOfPkcs12HandlesOnly) {
  TZelCertificate* bundle = FromFixture(3, L"client.p12", "secret");
  wchar_t name[64] = {};
  EXPECT_EQ(TZelCertificate_GetCommonName(bundle, name, 64), 0);
  EXPECT_STREQ(name, L"www.kestrel.test");
  wchar_t shortName[4] = {};
  EXPECT_EQ(TZelCertificate_GetCommonName(bundle, shortName, 4), 0);
  EXPECT_EQ(std::wstring(shortName, 3), L"www");
  EXPECT_EQ(TZelCertificate_GetCommonName(bundle, name, 0), kInvalidArgument);
  TZelCertificate_Delete(bundle);

  TZelCertificate* noName = FromFixture(3, L"noname.p12", "secret");
  wchar_t oneLine[128] = {};
  EXPECT_EQ(TZelCertificate_GetCommonName(noName, oneLine, 128), 0);
  EXPECT_NE(std::wstring(oneLine).find(L"OU=No Common Name"), std::wstring::npos);
  wchar_t tooSmall[8] = {};
  EXPECT_EQ(TZelCertificate_GetCommonName(noName, tooSmall, 8), -5);
  TZelCertificate_Delete(noName);

  TZelCertificate* pem = FromFixture(1, L"good.pem");
  EXPECT_EQ(TZelCertificate_GetCommonName(pem, name, 64), kInvalidArgument);
  TZelCertificate_Delete(pem);
}

// Stub with the signature the server-name callback export takes; it answers 0 for every call.
int ServerNameAnswer(ssl_st*, int*, void*) { return 0; }

// AddCaCert accepts a plain certificate and PKCS#12 bundles, including noname.p12, but
// UseCertificate accepts only the bundle and refuses the PEM CA. Server names must be non-empty,
// and every function refuses a null TZelSsl handle.
TEST(SslExportsTest, HandleTakesCertificatesAndServerName) {
  EXPECT_EQ(TZelSsl_New(nullptr, FALSE), kInvalidArgument);
  TZelSsl* ssl = nullptr;
  ASSERT_EQ(TZelSsl_New(&ssl, TRUE), 0);
  TZelCertificate* ca = FromFixture(1, L"ca.pem");
  TZelCertificate* bundle = FromFixture(3, L"client.p12", "secret");
  TZelCertificate* bundleWithoutCa = FromFixture(3, L"noname.p12", "secret");
  EXPECT_EQ(TZelSsl_AddCaCert(ssl, ca), 0);
  EXPECT_EQ(TZelSsl_AddCaCert(ssl, bundle), 0);
  EXPECT_EQ(TZelSsl_AddCaCert(ssl, bundleWithoutCa), 0);
  EXPECT_EQ(TZelSsl_AddCaCert(ssl, nullptr), kInvalidArgument);
  EXPECT_EQ(TZelSsl_UseCertificate(ssl, bundle), 0);
  EXPECT_EQ(TZelSsl_UseCertificate(ssl, ca), kInvalidArgument);
  // Certificates may go once added.
  TZelCertificate_Delete(ca);
  TZelCertificate_Delete(bundle);
  TZelCertificate_Delete(bundleWithoutCa);

  EXPECT_EQ(TZelSsl_Sni_SetServerName(ssl, L"www.kestrel.test"), 0);
  EXPECT_EQ(TZelSsl_Sni_SetServerName(ssl, L""), kInvalidArgument);
  EXPECT_EQ(TZelSsl_Sni_SetServerName(nullptr, L"a"), kInvalidArgument);
  EXPECT_EQ(TZelSsl_Sni_SetServerNameCallback(ssl, &ServerNameAnswer), 0);
  EXPECT_EQ(TZelSsl_Sni_SetServerNameCallback(nullptr, &ServerNameAnswer), kInvalidArgument);
  EXPECT_EQ(TZelSsl_Delete(ssl), 0);
  EXPECT_EQ(TZelSsl_Delete(nullptr), kInvalidArgument);
}

}  // namespace
}  // namespace Kestrel::Testing
