#pragma once
// Checks of a server certificate: validity period and host names.
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel::SslSocket {

// Seconds since 1970-01-01 UTC, 64-bit so that dates after 2038 work.
std::int64_t CurrentUnixTime();
// True when not-before <= at <= not-after (to the second); false for NULL.
bool IsValidAt(const X509* certificate, std::int64_t at);
bool IsValidNow(const X509* certificate);

// DNS-name entries of the subjectAltName extension, in their order.
std::vector<std::string> SubjectAltDnsNames(const X509* certificate);
// The subject's common name, else its one-line text (at most 255 characters).
std::string SubjectNameText(const X509* certificate);

// Host-name match: "*" stands for exactly one whole first label, on either side.
bool NameMatches(const std::string& certificateName, const std::string& hostName);

}  // namespace Kestrel::SslSocket
