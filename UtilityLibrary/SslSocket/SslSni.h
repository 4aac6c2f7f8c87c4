#pragma once
#include <openssl/ssl.h>

#include <string>

namespace Kestrel::SslSocket {

class SslContext;
class SslHandle;

// Server-name indication of one connection object and its context.
class SslSni {
 public:
  using ServerNameCallback = int (*)(SSL* ssl, int* alert, void* arg);

  SslSni(SslHandle& handle, SslContext& context) : handle_(handle), context_(context) {}
  SslSni(const SslSni&) = delete;
  SslSni& operator=(const SslSni&) = delete;
  virtual ~SslSni();

  // Sends name (narrow) as the TLS server name; false when OpenSSL refuses it.
  bool SetServerName(const std::string& name);
  // Installs callback as the context's server-name callback (replacing an earlier one).
  void SetServerNameCallback(ServerNameCallback callback);

 private:
  static int Relay(SSL* ssl, int* alert, void* arg);

  SslHandle& handle_;
  SslContext& context_;
  ServerNameCallback callback_ = nullptr;
};

}  // namespace Kestrel::SslSocket
