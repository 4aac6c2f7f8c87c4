#pragma once

namespace Kestrel::SslSocket {

// One reference on the process-wide OpenSSL set-up. The first reference sets
// OpenSSL up; the last one cleans up what the set-up loaded.
class SslInitializer {
 public:
  SslInitializer();
  SslInitializer(const SslInitializer&) = delete;
  SslInitializer& operator=(const SslInitializer&) = delete;
  virtual ~SslInitializer();

  // Number of live references (for tests).
  static long UseCount();
};

}  // namespace Kestrel::SslSocket
