#pragma once
// The Windows headers come first: OpenSSL undoes the names of theirs that clash.
#include <windows.h>

#include <openssl/ssl.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::SslSocket {

class SslContext;

struct SslTraits {
  using Value = SSL*;
  static Value Invalid() { return nullptr; }
  static void Close(Value ssl) { SSL_free(ssl); }
};
// Frees a connection object unless construction hands it on.
using SslAutoDeleter = WinBase::OwnedHandle<SslTraits>;

// Owns one connection object made from a context.
class SslHandle {
 public:
  explicit SslHandle(const SslContext& context);
  SslHandle(const SslHandle&) = delete;
  SslHandle& operator=(const SslHandle&) = delete;
  virtual ~SslHandle();

  SSL* Get() const { return ssl_.get(); }

 private:
  SslAutoDeleter ssl_;
};

}  // namespace Kestrel::SslSocket
