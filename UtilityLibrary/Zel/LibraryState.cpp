/*
 * Provides the process-wide recursive mutex and the one libcurl global initializer over it; Start
 * tries the set-up at most once, and Cleanup undoes it only after a set-up that succeeded.
 */
#include "UtilityLibrary/Zel/LibraryState.h"

#include <curl/curl.h>

#include <utility>

namespace Kestrel::Zel {

std::recursive_mutex& LibraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void EnsureLibraryReady() { CurlInitializer::Instance().Start(); }

CurlInitializer::CurlInitializer(std::recursive_mutex& mutex, Startup startup, Shutdown shutdown)
    : mutex_(mutex), startup_(std::move(startup)), shutdown_(std::move(shutdown)) {}

CurlInitializer& CurlInitializer::Instance() {
  // Built after the mutex it uses, so destroyed before it.
  static CurlInitializer instance(
      LibraryMutex(), [] { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; },
      [] { curl_global_cleanup(); });
  return instance;
}

void CurlInitializer::Start() {
  // The flag is checked again under the lock so that two racing first callers run the set-up once;
  // attempted_ is set even when the set-up fails, so a failed set-up is never retried.
  if (attempted_.load()) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (attempted_.load()) return;
  if (startup_()) ready_.store(true);
  attempted_.store(true);
}

void CurlInitializer::Cleanup() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ready_.load()) return;
  shutdown_();
  ready_.store(false);
}

}  // namespace Kestrel::Zel
