#pragma once
#include <openssl/ssl.h>

namespace Kestrel::SslSocket {

class Pkcs12Bundle;

// Owns one TLS context that requires peer verification.
class SslContext {
 public:
  explicit SslContext(bool failIfNoPeerCert);
  SslContext(const SslContext&) = delete;
  SslContext& operator=(const SslContext&) = delete;
  virtual ~SslContext();

  SSL_CTX* Get() const { return context_; }
  // Adds a certificate to the context's certificate store; the store's answer is ignored.
  void AddCaCertificate(X509* certificate);
  // Uses the bundle's certificate and key; throws SslContextException naming the failed step.
  void UseCertificate(const Pkcs12Bundle& bundle);

 private:
  SSL_CTX* context_;
};

}  // namespace Kestrel::SslSocket
