// Message wait: GetMessageW and a poll that also fire the caller's entries.
#include <windows.h>

#include <vector>

#include "UtilityLibrary/Interface/ZelEventEntry.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Thread/Fire.h"

using namespace Kestrel;

namespace {

// Returned when count reaches MAXIMUM_WAIT_OBJECTS, distinct both from kFailed and from the 0 and
// 1 that GetMessageServingEntries otherwise gives.
constexpr int kTooManyEntries = 160;
constexpr int kFailed = -1;

// Requires count non-null entries, each with a waitable.
std::vector<HANDLE> WaitHandlesOf(unsigned count, TZelEventEntry** entries) {
  std::vector<HANDLE> handles(count);
  for (unsigned i = 0; i < count; ++i) handles[i] = entries[i]->waitable->GetWaitHandle();
  return handles;
}

// With count 3, entries are WAIT_OBJECT_0 to WAIT_OBJECT_0+2. WAIT_OBJECT_0+3 is the message-queue
// slot of MsgWaitForMultipleObjects, not an entry.
bool IsEntry(DWORD waited, unsigned count) { return waited >= WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + count; }

// Answers like GetMessageW: 1 for a message, 0 for WM_QUIT and -1 on failure. It fires signalled
// entries while waiting and loops until a message is removed.
int GetMessageServingEntries(unsigned count, TZelEventEntry** entries, MSG* msg, HWND window, UINT filterMin,
                             UINT filterMax) {
  // MsgWaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS - 1 handles, because the message
  // queue uses a slot.
  if (count >= MAXIMUM_WAIT_OBJECTS) {
    WinBase::LogWrite(WinBase::kLogLibraryError, L"nCount >= MAXIMUM_WAIT_OBJECTS");
    return kTooManyEntries;
  }
  if (count == 0) return GetMessageW(msg, window, filterMin, filterMax);
  if (entries == nullptr) {
    WinBase::LogWrite(WinBase::kLogLibraryError, L"entries == NULL");
    return kFailed;
  }
  const std::vector<HANDLE> handles = WaitHandlesOf(count, entries);
  for (;;) {
    // A zero-timeout poll comes first, so signalled entries are served before any message is
    // taken.
    DWORD waited = WaitForMultipleObjects(count, handles.data(), FALSE, 0);
    if (waited == WAIT_TIMEOUT) {
      // Peeking before sleeping returns an already queued message without blocking in the wait
      // below.
      if (PeekMessageW(msg, window, filterMin, filterMax, PM_REMOVE)) break;
      waited = MsgWaitForMultipleObjects(count, handles.data(), FALSE, INFINITE, QS_ALLINPUT);
      // Input has arrived. If no message within the filter is found, the loop waits again.
      if (waited == WAIT_OBJECT_0 + count) {
        if (PeekMessageW(msg, window, filterMin, filterMax, PM_REMOVE)) break;
        continue;
      }
    }
    // After an entry fires, the loop goes on; the call returns only for a message or a failure.
    if (IsEntry(waited, count)) {
      Thread::Fire(*entries[waited - WAIT_OBJECT_0]->invocation);
    } else if (waited == WAIT_FAILED) {
      WinBase::LogWrite(WinBase::kLogLibraryError, L"r == WAIT_FAILED");
      return kFailed;
    } else if (waited >= WAIT_ABANDONED_0 && waited < WAIT_ABANDONED_0 + count) {
      WinBase::LogWrite(WinBase::kLogLibraryError, L"( r >= WAIT_ABANDONED_0 ) && ( r < WAIT_ABANDONED_0 + eventCount )");
    } else {
      WinBase::LogWrite(WinBase::kLogLibraryError, L"Error!");
    }
  }
  // msg was filled by the PeekMessageW that broke the loop.
  return msg->message == WM_QUIT ? 0 : 1;
}

// Never blocks. It fires at most one entry, the lowest-indexed signalled one, and returns 1; it
// returns 0 when none is signalled, count is 0 or entries is null.
int ProcessSignalledEntry(unsigned count, TZelEventEntry** entries) {
  if (count >= MAXIMUM_WAIT_OBJECTS) return kTooManyEntries;
  if (count == 0 || entries == nullptr) return 0;
  const std::vector<HANDLE> handles = WaitHandlesOf(count, entries);
  const DWORD waited = WaitForMultipleObjects(count, handles.data(), FALSE, 0);
  if (!IsEntry(waited, count)) return 0;
  Thread::Fire(*entries[waited - WAIT_OBJECT_0]->invocation);
  return 1;
}

}  // namespace

// An exception of a firing (the invocation was not invoking, or the caller's
// target or waitable threw) ends the call with -1 and a LIBRARY/ERROR record.
ZEL_EXTERN_C int ZEL_API ZelWin32_GetMessage(unsigned count, TZelEventEntry** entries, MSG* msg, HWND window,
                                             UINT filterMin, UINT filterMax) {
  return Zel::GuardExportValue(kFailed, L"ZelWin32_GetMessage",
                               [&] { return GetMessageServingEntries(count, entries, msg, window, filterMin, filterMax); });
}

ZEL_EXTERN_C int ZEL_API ZelWin32_ProcessEvents(unsigned count, TZelEventEntry** entries) {
  return Zel::GuardExportValue(kFailed, L"ZelWin32_ProcessEvents",
                               [&] { return ProcessSignalledEntry(count, entries); });
}
