/*
 * Reads OpenSSL's oldest queued error code and leaves it in the queue.
 */
#include "UtilityLibrary/SslSocket/SslExceptions.h"

#include <openssl/err.h>

namespace Kestrel::SslSocket {

unsigned long FirstSslError() { return ERR_peek_error(); }

}  // namespace Kestrel::SslSocket
