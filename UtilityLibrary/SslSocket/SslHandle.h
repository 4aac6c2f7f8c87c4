#pragma once
#include <openssl/ssl.h>

namespace Kestrel::SslSocket {

class SslContext;

// Frees a connection object unless construction hands it on.
class SslAutoDeleter {
 public:
  explicit SslAutoDeleter(SSL* ssl) : ssl_(ssl) {}
  SslAutoDeleter(const SslAutoDeleter&) = delete;
  SslAutoDeleter& operator=(const SslAutoDeleter&) = delete;
  virtual ~SslAutoDeleter() { SSL_free(ssl_); }

  SSL* Get() const { return ssl_; }
  SSL* Release() {
    SSL* ssl = ssl_;
    ssl_ = nullptr;
    return ssl;
  }

 private:
  SSL* ssl_;
};

// Owns one connection object made from a context.
class SslHandle {
 public:
  explicit SslHandle(const SslContext& context);
  SslHandle(const SslHandle&) = delete;
  SslHandle& operator=(const SslHandle&) = delete;
  virtual ~SslHandle();

  SSL* Get() const { return ssl_; }

 private:
  SSL* ssl_;
};

}  // namespace Kestrel::SslSocket
