#include "UtilityLibrary/SslSocket/SslHandle.h"

#include "UtilityLibrary/SslSocket/CipherList.h"
#include "UtilityLibrary/SslSocket/SslContext.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"

namespace Kestrel::SslSocket {

SslHandle::SslHandle(const SslContext& context) {
  SslAutoDeleter ssl(SSL_new(context.Get()));
  if (!ssl.Get()) throw SslHandleException("SSL_new");
  if (SSL_set_cipher_list(ssl.Get(), kCipherList) != 1) throw SslHandleException("SSL_set_cipher_list");
  if ((SSL_set_mode(ssl.Get(), SSL_MODE_AUTO_RETRY) & SSL_MODE_AUTO_RETRY) == 0)
    throw SslHandleException("SSL_set_mode");
  ssl_ = ssl.Release();
}

SslHandle::~SslHandle() { SSL_free(ssl_); }

}  // namespace Kestrel::SslSocket
