#pragma once
#include "UtilityLibrary/SslSocket/SslContext.h"
#include "UtilityLibrary/SslSocket/SslHandle.h"
#include "UtilityLibrary/SslSocket/SslInitializer.h"
#include "UtilityLibrary/SslSocket/SslSni.h"

namespace Kestrel::SslSocket {

// The object behind a TLS handle: its parts are built in this order and
// destroyed in the reverse order.
struct Ssl {
  explicit Ssl(bool failIfNoPeerCert) : context(failIfNoPeerCert), handle(context), sni(handle, context) {}

  SslInitializer initializer;
  SslContext context;
  SslHandle handle;
  SslSni sni;
};

}  // namespace Kestrel::SslSocket
