/*
 * Keeps a list of named mutexes and semaphores for the single-instance check. AddMutex and
 * AddSemaphore queue entries under the "Global\" name and keep the plain name as well. CheckAll
 * creates and takes each entry in list order and stops at the first one that fails; entries
 * already passed keep their handle and taken count until ReleaseAll gives back what was taken and
 * closes every handle. Clear does the same and then empties the list.
 */
#include "ScriptEngine/ApplicationMutexes.h"

#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

using LibHarbor::DebugTrace;

namespace {

// A zero timeout never blocks. WAIT_ABANDONED also hands ownership to the caller, after the
// previous owner ended without releasing.
bool TakeWithoutWaiting(HANDLE object) {
  const DWORD outcome = WaitForSingleObject(object, 0);
  return outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED;
}

// Takes count slots one at a time; on the first that is not free, gives
// back those already taken so that no slot stays lost.
bool TakeSlots(HANDLE semaphore, uint32_t count) {
  // Example: count 3 with two free slots takes 2, gives both back and returns false. Count 0 takes
  // nothing and returns true.
  uint32_t taken = 0;
  while (taken < count && TakeWithoutWaiting(semaphore)) ++taken;
  if (taken == count) return true;
  if (taken > 0) ReleaseSemaphore(semaphore, static_cast<LONG>(taken), nullptr);
  return false;
}

// Creates the object under the global name; the narrow build tries the
// plain name too on systems without a global namespace.
template <typename Create>
KernelHandle CreateNamed(const ApplicationMutex& entry, Create create) {
  // KernelHandle owns the result, so a failed first attempt that is replaced, or a caller's early
  // return, closes the handle.
  KernelHandle object(create(entry.name.c_str()));
#ifdef KESTREL_NARROW_ENGINE
  if (!object) {
    const DWORD error = GetLastError();
    // Only a refused name triggers the plain-name retry; any other failure is returned as it is.
    if (error == ERROR_INVALID_NAME || error == ERROR_PATH_NOT_FOUND) object.reset(create(entry.plainName.c_str()));
  }
#endif
  return object;
}

}  // namespace

void ApplicationMutexes::AddMutex(const tstring& name, bool checkExist) {
  ApplicationMutex entry;
  entry.kind = ApplicationMutex::kMutex;
  entry.name = kNamePrefix + name;
  entry.plainName = name;
  entry.checkExist = checkExist;
  entries_.push_back(std::move(entry));
}

void ApplicationMutexes::AddSemaphore(const tstring& name, uint32_t initialCount, uint32_t maximumCount,
                                      uint32_t useCount, bool useMaximumCount) {
  ApplicationMutex entry;
  entry.kind = ApplicationMutex::kSemaphore;
  entry.name = kNamePrefix + name;
  entry.plainName = name;
  entry.initialCount = initialCount;
  entry.maximumCount = maximumCount;
  entry.useCount = useCount;
  entry.useMaximumCount = useMaximumCount;
  entries_.push_back(std::move(entry));
}

// An entry of any other kind leaves taken false and so fails the whole check.
bool ApplicationMutexes::CheckAll() {
  for (ApplicationMutex& entry : entries_) {
    bool taken = false;
    if (entry.kind == ApplicationMutex::kMutex)
      taken = CheckMutex(entry);
    else if (entry.kind == ApplicationMutex::kSemaphore)
      taken = CheckSemaphore(entry);
    if (!taken) return false;
  }
  return true;
}

bool ApplicationMutexes::CheckMutex(ApplicationMutex& entry) {
  // The mutex is created without an owner; if the name already exists, the existing mutex is
  // opened.
  KernelHandle mutex = CreateNamed(entry, [](const TCHAR* name) { return CreateMutex(nullptr, FALSE, name); });
  if (!mutex) {
    DebugTrace(_T("CheckMutex CreateMutex(%s) failure -> ng"), entry.name.c_str());
    return false;
  }
  // ERROR_ALREADY_EXISTS here means the object existed before this call, so with checkExist
  // another instance is present. The handle closes on return, and entry.handle stays empty.
  if (entry.checkExist && GetLastError() == ERROR_ALREADY_EXISTS) {
    DebugTrace(_T("CheckMutex ERROR_ALREADY_EXIST(%s) error -> ng"), entry.name.c_str());
    return false;
  }
  // Held by another process is no reason to fail.
  entry.taken = TakeWithoutWaiting(mutex.get()) ? 1 : 0;
  entry.handle = std::move(mutex);
  DebugTrace(_T("CheckMutex CreateMutex(%s) success -> ok"), entry.name.c_str());
  return true;
}

bool ApplicationMutexes::CheckSemaphore(ApplicationMutex& entry) {
  // The counts apply only when the semaphore is newly created; an existing one keeps its own
  // counts.
  KernelHandle semaphore = CreateNamed(entry, [&entry](const TCHAR* name) {
    return CreateSemaphore(nullptr, static_cast<LONG>(entry.initialCount), static_cast<LONG>(entry.maximumCount),
                           name);
  });
  if (!semaphore) {
    DebugTrace(_T("CheckSemaphore CreateSemaphore(%s) failure -> ng"), entry.name.c_str());
    return false;
  }
  // Taking every one of maximumCount slots shows that nobody else holds any, and then all but
  // useCount are given back. Example: maximum 5, use 2 takes 5, releases 3 and keeps taken 2. If
  // that release fails, or useCount is not below the maximum, taken stays at maximumCount so that
  // ReleaseAll returns them all.
  if (entry.useMaximumCount) {
    if (!TakeSlots(semaphore.get(), entry.maximumCount)) {
      DebugTrace(_T("CheckSemaphore useMaximumCount(%s) failure -> ng"), entry.name.c_str());
      return false;
    }
    entry.taken = entry.maximumCount;
    if (entry.maximumCount > entry.useCount &&
        ReleaseSemaphore(semaphore.get(), static_cast<LONG>(entry.maximumCount - entry.useCount), nullptr))
      entry.taken = entry.useCount;
    DebugTrace(_T("CheckSemaphore useMaximumCount(%s) success -> ok"), entry.name.c_str());
  } else {
    // Here only useCount slots must be free; others may be held elsewhere.
    if (!TakeSlots(semaphore.get(), entry.useCount)) {
      DebugTrace(_T("CheckSemaphore useCount(%s) failure -> ng"), entry.name.c_str());
      return false;
    }
    entry.taken = entry.useCount;
    DebugTrace(_T("CheckSemaphore useCount(%s) success -> ok"), entry.name.c_str());
  }
  // The handle is stored only on success, so a failed entry is skipped by ReleaseAll.
  entry.handle = std::move(semaphore);
  return true;
}

bool ApplicationMutexes::ReleaseAll() {
  bool allGiven = true;
  for (ApplicationMutex& entry : entries_) {
    // Entries never checked, or failed, have no handle and are passed over.
    if (!entry.handle) continue;
    if (entry.taken > 0) {
      const BOOL given = entry.kind == ApplicationMutex::kMutex
                             ? ReleaseMutex(entry.handle.get())
                             : ReleaseSemaphore(entry.handle.get(), static_cast<LONG>(entry.taken), nullptr);
      if (!given) allGiven = false;
    }
    // taken and the handle are cleared even when the give-back failed, so a second call does
    // nothing for this entry.
    entry.taken = 0;
    entry.handle.reset();
  }
  return allGiven;
}

void ApplicationMutexes::Clear() {
  ReleaseAll();
  entries_.clear();
}

}  // namespace Kestrel::Harbor::LibSettingXml
