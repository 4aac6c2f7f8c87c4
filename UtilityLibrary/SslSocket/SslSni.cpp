/*
 * Sets the client's TLS server name on the connection object and relays the context's server-name
 * callback to a plain function, which gets this object as its argument instead of OpenSSL's.
 */
#include "UtilityLibrary/SslSocket/SslSni.h"

#include "UtilityLibrary/SslSocket/SslContext.h"
#include "UtilityLibrary/SslSocket/SslHandle.h"

namespace Kestrel::SslSocket {

SslSni::~SslSni() {
  // The callback is cleared first and then unregistered, so OpenSSL cannot reach a destroyed
  // object through the context.
  callback_ = nullptr;
  SSL_CTX_set_tlsext_servername_callback(context_.Get(), nullptr);
  SSL_CTX_set_tlsext_servername_arg(context_.Get(), nullptr);
}

bool SslSni::SetServerName(const std::string& name) {
  return SSL_set_tlsext_host_name(handle_.Get(), name.c_str()) == 1;
}

void SslSni::SetServerNameCallback(ServerNameCallback callback) {
  callback_ = callback;
  SSL_CTX_set_tlsext_servername_callback(context_.Get(), &SslSni::Relay);
  SSL_CTX_set_tlsext_servername_arg(context_.Get(), this);
}

int SslSni::Relay(SSL* ssl, int* alert, void* arg) {
  auto* self = static_cast<SslSni*>(arg);
  // Returning 0 (SSL_TLSEXT_ERR_OK) lets the handshake go on when no callback is set.
  if (!self || !self->callback_) return 0;
  try {
    return self->callback_(ssl, alert, self);
  } catch (...) {
    // Nothing may unwind through OpenSSL.
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  }
}

}  // namespace Kestrel::SslSocket
