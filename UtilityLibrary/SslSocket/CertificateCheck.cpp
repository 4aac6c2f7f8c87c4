/*
 * Checks a server certificate's validity period and host names with OpenSSL. Validity times become
 * 64-bit Unix seconds through a civil-date count and are compared inclusively; names come from
 * subjectAltName DNS entries or the subject, and match label-wise with one whole-label wildcard.
 */
#include "UtilityLibrary/SslSocket/CertificateCheck.h"

#include <openssl/asn1.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <ctime>

#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::SslSocket {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years start in March so the leap day falls last. For 1970-01-01: year 1969, era 4, yearOfEra
  // 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  // Floor division, so negative years fall into the lower era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool ToUnixTime(const ASN1_TIME* time, std::int64_t& seconds) {
  std::tm fields{};
  if (!time || ASN1_TIME_to_tm(time, &fields) != 1) return false;
  // tm_year counts from 1900 and tm_mon from 0; 64-bit products keep dates past 2038.
  seconds = DaysFromCivil(fields.tm_year + 1900LL, static_cast<unsigned>(fields.tm_mon + 1),
                          static_cast<unsigned>(fields.tm_mday)) * 86400 +
            fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
  return true;
}

void SplitFirstLabel(const std::string& name, std::string& first, std::string& rest) {
  const auto dot = name.find('.');
  first = name.substr(0, dot);
  rest = dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

std::int64_t CurrentUnixTime() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool IsValidAt(const X509* certificate, std::int64_t at) {
  std::int64_t notBefore = 0, notAfter = 0;
  if (!certificate || !ToUnixTime(X509_get0_notBefore(certificate), notBefore) ||
      !ToUnixTime(X509_get0_notAfter(certificate), notAfter))
    return false;
  return notBefore <= at && at <= notAfter;
}

bool IsValidNow(const X509* certificate) { return IsValidAt(certificate, CurrentUnixTime()); }

std::vector<std::string> SubjectAltDnsNames(const X509* certificate) {
  std::vector<std::string> names;
  // Null when the extension is absent, giving an empty list.
  auto* entries = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  if (!entries) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(entries); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(entries, i);
    if (entry->type != GEN_DNS) continue;
    const ASN1_IA5STRING* text = entry->d.dNSName;
    // Built with the stated length, so an embedded zero byte does not cut it.
    names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                       static_cast<size_t>(ASN1_STRING_length(text)));
  }
  GENERAL_NAMES_free(entries);
  return names;
}

std::string SubjectNameText(const X509* certificate) {
  X509_NAME* subject = certificate ? X509_get_subject_name(certificate) : nullptr;
  if (!subject) return {};
  char buffer[256] = {};
  // Text longer than the buffer is cut to 255 characters.
  if (X509_NAME_get_text_by_NID(subject, NID_commonName, buffer, sizeof buffer) > 0) return buffer;
  if (!X509_NAME_oneline(subject, buffer, sizeof buffer)) return {};
  return buffer;
}

bool NameMatches(const std::string& certificateName, const std::string& hostName) {
  std::string certificateFirst, certificateRest, hostFirst, hostRest;
  SplitFirstLabel(WinBase::ToLowerAscii(certificateName), certificateFirst, certificateRest);
  SplitFirstLabel(WinBase::ToLowerAscii(hostName), hostFirst, hostRest);
  const auto badWildcard = [](const std::string& first) {
    return first.find('*') != std::string::npos && first != "*";
  };
  // A partial wildcard such as w*.example.com never matches.
  if (badWildcard(certificateFirst) || badWildcard(hostFirst)) return false;
  if (certificateRest.find('*') != std::string::npos || hostRest.find('*') != std::string::npos) return false;
  return certificateRest == hostRest && (certificateFirst == "*" || hostFirst == "*" || certificateFirst == hostFirst);
}

}  // namespace Kestrel::SslSocket
