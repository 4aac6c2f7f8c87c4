#pragma once
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <string>

namespace Kestrel::SslSocket {

// A parsed PKCS#12 bundle: the structure, its private key, certificate and CA certificates.
class Pkcs12Bundle {
 public:
  // Decode and parse with the password; Pkcs12CertException on failure.
  static std::unique_ptr<Pkcs12Bundle> FromFile(FILE* stream, const std::string& password);
  static std::unique_ptr<Pkcs12Bundle> FromMemory(const void* data, int size, const std::string& password);

  Pkcs12Bundle(const Pkcs12Bundle&) = delete;
  Pkcs12Bundle& operator=(const Pkcs12Bundle&) = delete;
  virtual ~Pkcs12Bundle();

  EVP_PKEY* PrivateKey() const { return key_; }
  X509* Certificate() const { return certificate_; }
  STACK_OF(X509)* CaCertificates() const { return caCertificates_; }

 private:
  explicit Pkcs12Bundle(PKCS12* pkcs12) : pkcs12_(pkcs12) {}
  static std::unique_ptr<Pkcs12Bundle> Parse(PKCS12* pkcs12, const std::string& password);

  PKCS12* pkcs12_;
  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  STACK_OF(X509)* caCertificates_ = nullptr;
};

// Owns one X.509 certificate.
class X509Holder {
 public:
  // PEM or DER; X509CertException on failure.
  static std::unique_ptr<X509Holder> PemFromFile(FILE* stream);
  static std::unique_ptr<X509Holder> DerFromFile(FILE* stream);
  static std::unique_ptr<X509Holder> PemFromMemory(const void* data, int size);
  static std::unique_ptr<X509Holder> DerFromMemory(const void* data, int size);

  explicit X509Holder(X509* certificate) : certificate_(certificate) {}
  X509Holder(const X509Holder&) = delete;
  X509Holder& operator=(const X509Holder&) = delete;
  virtual ~X509Holder() { X509_free(certificate_); }

  X509* Certificate() const { return certificate_; }

 private:
  X509* certificate_;
};

}  // namespace Kestrel::SslSocket
