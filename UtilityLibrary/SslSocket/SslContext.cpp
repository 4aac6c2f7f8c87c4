/*
 * Wraps one OpenSSL context that always asks the peer for a certificate, and loads a PKCS#12
 * bundle's certificate and key into it. Each failed OpenSSL call throws SslContextException with
 * the step's name and the first queued OpenSSL error.
 */
#include "UtilityLibrary/SslSocket/SslContext.h"

#include "UtilityLibrary/SslSocket/CipherList.h"
#include "UtilityLibrary/SslSocket/Pkcs12Bundle.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"

namespace Kestrel::SslSocket {

// SSLv23_method negotiates the highest version both sides share, and SSLv2 is then switched off.
SslContext::SslContext(bool failIfNoPeerCert) : context_(SSL_CTX_new(SSLv23_method())) {
  if (!context_) throw SslContextException("SSL_CTX_new", FirstSslError());
  SSL_CTX_set_options(context_, SSL_OP_NO_SSLv2);
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | (failIfNoPeerCert ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0), nullptr);
}

SslContext::~SslContext() { SSL_CTX_free(context_); }

void SslContext::AddCaCertificate(X509* certificate) {
  X509_STORE_add_cert(SSL_CTX_get_cert_store(context_), certificate);
}

void SslContext::UseCertificate(const Pkcs12Bundle& bundle) {
  // The certificate goes in first because the key check compares the loaded key with it; the
  // cipher list is set only after the pair matches.
  if (SSL_CTX_use_certificate(context_, bundle.Certificate()) != 1)
    throw SslContextException("SSL_CTX_use_certificate", FirstSslError());
  if (SSL_CTX_use_PrivateKey(context_, bundle.PrivateKey()) != 1)
    throw SslContextException("SSL_CTX_use_PrivateKey", FirstSslError());
  if (SSL_CTX_check_private_key(context_) != 1)
    throw SslContextException("SSL_CTX_check_private_key", FirstSslError());
  if (SSL_CTX_set_cipher_list(context_, kCipherList) != 1)
    throw SslContextException("SSL_CTX_set_cipher_list", FirstSslError());
}

}  // namespace Kestrel::SslSocket
