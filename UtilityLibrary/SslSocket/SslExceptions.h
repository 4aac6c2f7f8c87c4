#pragma once
// Exceptions of the OpenSSL layer; each names the OpenSSL step that failed.
#include <exception>
#include <string>

namespace Kestrel::SslSocket {

// The first entry of OpenSSL's error queue (0 when it is empty).
unsigned long FirstSslError();

class SslException : public std::exception {
 public:
  SslException(std::string step, unsigned long errorCode) : step_(std::move(step)), errorCode_(errorCode) {}
  const char* what() const noexcept override { return step_.c_str(); }
  unsigned long ErrorCode() const { return errorCode_; }

 private:
  std::string step_;
  unsigned long errorCode_;
};

class Pkcs12CertException : public SslException {
 public:
  using SslException::SslException;
};

class X509CertException : public SslException {
 public:
  using SslException::SslException;
};

class SslContextException : public std::exception {
 public:
  SslContextException(std::string step, unsigned long errorCode) : step_(std::move(step)), errorCode_(errorCode) {}
  const char* what() const noexcept override { return step_.c_str(); }
  unsigned long ErrorCode() const { return errorCode_; }

 private:
  std::string step_;
  unsigned long errorCode_;
};

// Deliberately not a standard exception.
class SslHandleException {
 public:
  explicit SslHandleException(std::string step) : step_(std::move(step)) {}
  const std::string& Step() const { return step_; }

 private:
  std::string step_;
};

}  // namespace Kestrel::SslSocket
