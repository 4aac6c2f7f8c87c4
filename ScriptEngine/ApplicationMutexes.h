#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "NetworkClient/Handles.h"
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// One named kernel object of the single-instance check.
struct ApplicationMutex {
  enum Kind { kMutex = 0, kSemaphore = 1 };

  int kind = kMutex;
  tstring name;  // "Global\" and the settings file's name
  tstring plainName;  // the settings file's name alone
  bool checkExist = false;
  uint32_t initialCount = 0;
  uint32_t maximumCount = 0;
  uint32_t useCount = 0;
  bool useMaximumCount = false;
  KernelHandle handle;  // held after a successful check
  // What this process took of the object and gives back: the mutex's
  // ownership (0 or 1) or the semaphore's slots.
  uint32_t taken = 0;
};

// The BootCheck list, in document order.
class ApplicationMutexes {
 public:
  static constexpr const TCHAR* kNamePrefix = _T("Global\\");

  ApplicationMutexes() = default;
  ApplicationMutexes(ApplicationMutexes&&) = default;
  ApplicationMutexes& operator=(ApplicationMutexes&&) = default;

  void AddMutex(const tstring& name, bool checkExist);
  void AddSemaphore(const tstring& name, uint32_t initialCount, uint32_t maximumCount, uint32_t useCount,
                    bool useMaximumCount);

  // True when every entry was taken; stops at the first that was not.
  bool CheckAll();
  static bool CheckMutex(ApplicationMutex& entry);
  static bool CheckSemaphore(ApplicationMutex& entry);
  // Gives back every held entry once; false when a give-back failed.
  bool ReleaseAll();
  // ReleaseAll, then an empty list.
  void Clear();

  const std::vector<ApplicationMutex>& Entries() const { return entries_; }

 private:
  std::vector<ApplicationMutex> entries_;
};

}  // namespace Kestrel::Harbor::LibSettingXml
