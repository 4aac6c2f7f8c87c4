// The OpenSSL layer: certificate loading, validity, names and the TLS objects.
#include <gtest/gtest.h>

#include <cstdio>

#include "UtilityLibrary/SslSocket/CertificateCheck.h"
#include "UtilityLibrary/SslSocket/Pkcs12Bundle.h"
#include "UtilityLibrary/SslSocket/Ssl.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/tests/TestFixtures.h"

namespace Kestrel::SslSocket {
namespace {

using Testing::CertificateBytes;
using Testing::CertificatePath;

// Parses a fixture's PEM text from memory into an owning holder; the byte count is narrowed to int
// because the loader takes an int length.
std::unique_ptr<X509Holder> Pem(const wchar_t* name) {
  const std::string bytes = CertificateBytes(name);
  return X509Holder::PemFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

// 2051-01-01 00:00:00 UTC, the end of the test leaf certificates.
constexpr std::int64_t kLeafEnd = 2556144000LL;

// The table pins NameMatches down: comparison ignores ASCII case, and a leading "*" covers exactly
// one label, so "*.b.c" matches "a.b.c" but neither "b.c" nor "x.a.b.c". A "*" inside a label
// ("a*") or in a later label ("a.*") matches nothing literal, and a lone "*" accepts a
// single-label host.
TEST(CertificateNameTest, WildcardStandsForExactlyOneFirstLabel) {
  struct Case {
    const char* certificate;
    const char* host;
    bool match;
  } cases[] = {
      {"www.b.c", "www.b.c", true}, {"WWW.B.C", "www.b.c", true}, {"www.b.c", "ftp.b.c", false},
      {"*.b.c", "a.b.c", true},     {"*.b.c", "b.c", false},      {"*.b.c", "x.a.b.c", false},
      {"a.b.c", "*.b.c", true},     {"a*.b.c", "ab.b.c", false},  {"a.*.c", "a.b.c", false},
      {"host", "host", true},       {"host", "host.b", false},    {"*", "anything", true},
  };
  // The streamed pair names the failing row, since every row runs through one EXPECT.
  for (const Case& c : cases)
    EXPECT_EQ(NameMatches(c.certificate, c.host), c.match) << c.certificate << " vs " << c.host;
}

// Validity is inclusive at both ends: kLeafEnd itself is valid and one second later is not, and
// the expired certificate is valid at 1577836800 but not at 1577836799. The value 2200000000 is
// above 2147483647, so it only works with 64-bit time handling.
TEST(CertificateValidityTest, BothEndsAreIncludedAndDatesAfter2038Work) {
  const auto good = Pem(L"good.pem");
  EXPECT_TRUE(IsValidNow(good->Certificate()));
  EXPECT_TRUE(IsValidAt(good->Certificate(), kLeafEnd));
  EXPECT_FALSE(IsValidAt(good->Certificate(), kLeafEnd + 1));
  EXPECT_TRUE(IsValidAt(good->Certificate(), 2200000000LL));  // 2039

  const auto expired = Pem(L"expired.pem");
  EXPECT_FALSE(IsValidNow(expired->Certificate()));
  EXPECT_TRUE(IsValidAt(expired->Certificate(), 1577836800LL));   // 2020-01-01, its first second
  EXPECT_FALSE(IsValidAt(expired->Certificate(), 1577836799LL));
  EXPECT_FALSE(IsValidNow(nullptr));
}

// Names come from the subjectAltName DNS entries in certificate order. A certificate with only a
// common name gives an empty list, and a subject without a common name falls back to its one-line
// text.
TEST(CertificateNameTest, NamesComeFromSubjectAltNameThenTheSubject) {
  const auto good = Pem(L"good.pem");
  EXPECT_EQ(SubjectAltDnsNames(good->Certificate()),
            (std::vector<std::string>{"www.kestrel.test", "*.wild.kestrel.test"}));
  EXPECT_EQ(SubjectNameText(good->Certificate()), "www.kestrel.test");
  EXPECT_TRUE(SubjectAltDnsNames(Pem(L"cnonly.pem")->Certificate()).empty());
  const std::string oneLine = SubjectNameText(Pem(L"noname.pem")->Certificate());
  EXPECT_NE(oneLine.find("OU=No Common Name"), std::string::npos) << oneLine;
}

// The same certificate from DER, from PEM in memory and from an open PEM stream must compare equal
// with X509_cmp. The client bundle opened with "secret" carries that certificate, a private key
// and exactly one CA.
TEST(CertificateLoadTest, PemDerAndPkcs12FromMemoryAndFile) {
  const std::string der = CertificateBytes(L"good.der");
  const auto fromDer = X509Holder::DerFromMemory(der.data(), static_cast<int>(der.size()));
  EXPECT_EQ(X509_cmp(fromDer->Certificate(), Pem(L"good.pem")->Certificate()), 0);

  FILE* pemFile = _wfopen(CertificatePath(L"good.pem").c_str(), L"rb");
  ASSERT_NE(pemFile, nullptr);
  EXPECT_EQ(X509_cmp(X509Holder::PemFromFile(pemFile)->Certificate(), fromDer->Certificate()), 0);
  fclose(pemFile);

  const std::string p12 = CertificateBytes(L"client.p12");
  const auto bundle = Pkcs12Bundle::FromMemory(p12.data(), static_cast<int>(p12.size()), "secret");
  EXPECT_EQ(X509_cmp(bundle->Certificate(), fromDer->Certificate()), 0);
  EXPECT_NE(bundle->PrivateKey(), nullptr);
  EXPECT_EQ(sk_X509_num(bundle->CaCertificates()), 1);

  FILE* p12File = _wfopen(CertificatePath(L"client.p12").c_str(), L"rb");
  ASSERT_NE(p12File, nullptr);
  EXPECT_NE(Pkcs12Bundle::FromFile(p12File, "secret")->PrivateKey(), nullptr);
  fclose(p12File);
}

// A wrong password, PEM bytes given as PKCS#12, PEM given as DER and plain garbage each throw the
// exception type of the loader that was called.
TEST(CertificateLoadTest, UndecodableInputThrowsTheCertificateExceptions) {
  const std::string p12 = CertificateBytes(L"client.p12");
  EXPECT_THROW(Pkcs12Bundle::FromMemory(p12.data(), static_cast<int>(p12.size()), "wrong"), Pkcs12CertException);
  const std::string pem = CertificateBytes(L"good.pem");
  EXPECT_THROW(Pkcs12Bundle::FromMemory(pem.data(), static_cast<int>(pem.size()), "secret"), Pkcs12CertException);
  EXPECT_THROW(X509Holder::DerFromMemory(pem.data(), static_cast<int>(pem.size())), X509CertException);
  EXPECT_THROW(X509Holder::PemFromMemory("garbage", 7), X509CertException);
}

// Every live Ssl object adds one to the initialiser's count, and the count returns to its starting
// value once both scopes have closed. Ssl(true) sets SSL_VERIFY_FAIL_IF_NO_PEER_CERT on its
// context, the handle is built from that same context, and the SNI name can be read back from the
// handle.
TEST(SslObjectTest, InitialisationIsCountedAndPartsBuild) {
  const long before = SslInitializer::UseCount();
  {
    Ssl ssl(true);
    EXPECT_EQ(SslInitializer::UseCount(), before + 1);
    EXPECT_EQ(SSL_get_SSL_CTX(ssl.handle.Get()), ssl.context.Get());
    EXPECT_TRUE(SSL_CTX_get_verify_mode(ssl.context.Get()) & SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
    EXPECT_TRUE(ssl.sni.SetServerName("www.kestrel.test"));
    EXPECT_STREQ(SSL_get_servername(ssl.handle.Get(), TLSEXT_NAMETYPE_host_name), "www.kestrel.test");

    const std::string p12 = CertificateBytes(L"client.p12");
    const auto bundle = Pkcs12Bundle::FromMemory(p12.data(), static_cast<int>(p12.size()), "secret");
    EXPECT_NO_THROW(ssl.context.UseCertificate(*bundle));
    {
      Ssl second(false);
      EXPECT_EQ(SslInitializer::UseCount(), before + 2);
    }
  }
  EXPECT_EQ(SslInitializer::UseCount(), before);
}

}  // namespace
}  // namespace Kestrel::SslSocket
