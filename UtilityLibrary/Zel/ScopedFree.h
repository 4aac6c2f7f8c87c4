#pragma once
#include <cstdlib>

// Holds a record allocated with the C allocator and frees it on destruction,
// unless it was handed out with Release.
class ScopedFree {
 public:
  explicit ScopedFree(void* record) : record_(record) {}
  ScopedFree(const ScopedFree&) = delete;
  ScopedFree& operator=(const ScopedFree&) = delete;
  virtual ~ScopedFree() { std::free(record_); }

  void* Get() const { return record_; }
  void* Release() {
    void* record = record_;
    record_ = nullptr;
    return record;
  }

 private:
  void* record_;
};
