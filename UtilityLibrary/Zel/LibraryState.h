#pragma once
#include <atomic>
#include <functional>
#include <mutex>

namespace Kestrel::Zel {

// The process-wide recursive mutex around libcurl's global set-up and
// clean-up and around each HTTP request.
std::recursive_mutex& LibraryMutex();

// Makes sure libcurl's global set-up has been tried; every export but
// ZelInitialize and ZelFinalize calls this before its work, so the set-up
// runs once, outside the loader lock.
void EnsureLibraryReady();

// Runs libcurl's global set-up once and its clean-up only after a set-up
// that succeeded.
class CurlInitializer {
 public:
  using Startup = std::function<bool()>;
  using Shutdown = std::function<void()>;

  CurlInitializer(std::recursive_mutex& mutex, Startup startup, Shutdown shutdown);
  CurlInitializer(const CurlInitializer&) = delete;
  CurlInitializer& operator=(const CurlInitializer&) = delete;

  // The one process-wide instance over libcurl itself.
  static CurlInitializer& Instance();

  // First call: runs the set-up under the mutex and sets the flag on success.
  // Later calls do nothing.
  void Start();
  // Runs the clean-up when the flag is set and clears it.
  void Cleanup();
  // True while a successful set-up has not been cleaned up.
  bool IsReady() const { return ready_.load(); }

 private:
  std::recursive_mutex& mutex_;
  Startup startup_;
  Shutdown shutdown_;
  std::atomic<bool> attempted_{false};
  std::atomic<bool> ready_{false};
};

}  // namespace Kestrel::Zel
