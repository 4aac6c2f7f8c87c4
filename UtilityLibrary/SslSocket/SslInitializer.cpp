#include "UtilityLibrary/SslSocket/SslInitializer.h"

#include <windows.h>
#include <bcrypt.h>

#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <mutex>

namespace Kestrel::SslSocket {
namespace {

std::mutex& UseLock() {
  static std::mutex lock;
  return lock;
}

long useCount = 0;

void SeedFromSystem() {
  unsigned char bytes[64];
  for (int round = 0; round < 16 && RAND_status() != 1; ++round) {
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) break;
    RAND_add(bytes, sizeof bytes, sizeof bytes);
  }
  SecureZeroMemory(bytes, sizeof bytes);
}

}  // namespace

SslInitializer::SslInitializer() {
  std::lock_guard<std::mutex> guard(UseLock());
  if (useCount++ > 0) return;
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                          OPENSSL_INIT_ADD_ALL_DIGESTS,
                      nullptr);
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);
  RAND_poll();
  SeedFromSystem();
}

SslInitializer::~SslInitializer() {
  std::lock_guard<std::mutex> guard(UseLock());
  if (--useCount > 0) return;
  // Only state that a later set-up loads again; OpenSSL's own global
  // clean-up (OPENSSL_cleanup) would break every later user in the process,
  // libcurl included, so it is left to process exit.
  CONF_modules_unload(1);
  ERR_clear_error();
}

long SslInitializer::UseCount() {
  std::lock_guard<std::mutex> guard(UseLock());
  return useCount;
}

}  // namespace Kestrel::SslSocket
