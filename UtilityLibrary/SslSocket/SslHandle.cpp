/*
 * Creates one connection object from a context and gives it the shared cipher list and automatic
 * retry.
 */
#include "UtilityLibrary/SslSocket/SslHandle.h"

#include <utility>

#include "UtilityLibrary/SslSocket/CipherList.h"
#include "UtilityLibrary/SslSocket/SslContext.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"

namespace Kestrel::SslSocket {

SslHandle::SslHandle(const SslContext& context) {
  // The deleter frees the object if any step throws; only a fully set-up object moves into ssl_.
  SslAutoDeleter ssl(SSL_new(context.Get()));
  if (!ssl.get()) throw SslHandleException("SSL_new");
  if (SSL_set_cipher_list(ssl.get(), kCipherList) != 1) throw SslHandleException("SSL_set_cipher_list");
  // SSL_set_mode returns the new mode mask, so a missing bit means the mode did not take.
  if ((SSL_set_mode(ssl.get(), SSL_MODE_AUTO_RETRY) & SSL_MODE_AUTO_RETRY) == 0)
    throw SslHandleException("SSL_set_mode");
  ssl_ = std::move(ssl);
}

SslHandle::~SslHandle() = default;

}  // namespace Kestrel::SslSocket
