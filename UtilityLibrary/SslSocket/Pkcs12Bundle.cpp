/*
 * Loads certificates and keys from files or memory, in PKCS#12, PEM or DER form, throwing on each
 * failure. Parse owns the decoded container through the new bundle before splitting it into key,
 * certificate and CA chain, so a throw frees it; single certificates go through Hold.
 */
#include "UtilityLibrary/SslSocket/Pkcs12Bundle.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include "UtilityLibrary/SslSocket/SslExceptions.h"

namespace Kestrel::SslSocket {
namespace {

std::unique_ptr<X509Holder> Hold(X509* certificate, const char* step) {
  if (!certificate) throw X509CertException(step, FirstSslError());
  return std::make_unique<X509Holder>(certificate);
}

}  // namespace

std::unique_ptr<Pkcs12Bundle> Pkcs12Bundle::Parse(PKCS12* pkcs12, const std::string& password) {
  // Null means decoding failed, in FromFile or FromMemory alike.
  if (!pkcs12) throw Pkcs12CertException("d2i_PKCS12", FirstSslError());
  std::unique_ptr<Pkcs12Bundle> bundle(new Pkcs12Bundle(pkcs12));
  if (PKCS12_parse(pkcs12, password.c_str(), &bundle->key_, &bundle->certificate_, &bundle->caCertificates_) != 1)
    throw Pkcs12CertException("PKCS12_parse", FirstSslError());
  // A successful parse with no certificate is refused.
  if (!bundle->certificate_) throw Pkcs12CertException("p12 or cert is null.", FirstSslError());
  return bundle;
}

std::unique_ptr<Pkcs12Bundle> Pkcs12Bundle::FromFile(FILE* stream, const std::string& password) {
  return Parse(d2i_PKCS12_fp(stream, nullptr), password);
}

std::unique_ptr<Pkcs12Bundle> Pkcs12Bundle::FromMemory(const void* data, int size, const std::string& password) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The decode advances this local copy, not the caller's pointer.
  return Parse(d2i_PKCS12(nullptr, &bytes, size), password);
}

Pkcs12Bundle::~Pkcs12Bundle() {
  // The CA stack goes with each certificate in it.
  sk_X509_pop_free(caCertificates_, X509_free);
  X509_free(certificate_);
  EVP_PKEY_free(key_);
  PKCS12_free(pkcs12_);
}

std::unique_ptr<X509Holder> X509Holder::PemFromFile(FILE* stream) {
  return Hold(PEM_read_X509(stream, nullptr, nullptr, nullptr), "PEM_read_X509");
}

std::unique_ptr<X509Holder> X509Holder::DerFromFile(FILE* stream) {
  return Hold(d2i_X509_fp(stream, nullptr), "d2i_X509_fp");
}

std::unique_ptr<X509Holder> X509Holder::PemFromMemory(const void* data, int size) {
  // The BIO reads the caller's buffer, which must stay valid during the read; it is freed on every
  // path.
  std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new_mem_buf(data, size), &BIO_free);
  if (!memory) throw X509CertException("BIO_new_mem_buf", FirstSslError());
  return Hold(PEM_read_bio_X509(memory.get(), nullptr, nullptr, nullptr), "PEM_read_bio_X509");
}

std::unique_ptr<X509Holder> X509Holder::DerFromMemory(const void* data, int size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return Hold(d2i_X509(nullptr, &bytes, size), "d2i_X509");
}

}  // namespace Kestrel::SslSocket
