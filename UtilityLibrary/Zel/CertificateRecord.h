#pragma once
// The record behind a TZelCertificate handle: exactly one pointer is set.
#include "UtilityLibrary/Interface/ZelCertificate.h"
#include "UtilityLibrary/SslSocket/Pkcs12Bundle.h"

struct TZelCertificate {
  Kestrel::SslSocket::Pkcs12Bundle* pkcs12;
  Kestrel::SslSocket::X509Holder* x509;
};
