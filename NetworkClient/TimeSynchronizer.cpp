/*
 * Gets the time from one server through the utility library's synchroniser functions and compares
 * local time with the clock. Fetch binds the function pointers and builds an address. It then
 * creates a synchroniser handle and polls it until it leaves the pending state, reads the time and
 * deletes the handle. Cancel sets a flag from another thread, and the polling loop checks it. The
 * handle is published in handle_ only while Fetch uses it.
 */
#include <winsock2.h>  // before windows.h: the clock seam's header needs it

#include "NetworkClient/TimeSynchronizer.h"

#include <time.h>

#include <cstdint>

#include "NetworkClient/DebugTrace.h"
#include "UtilityLibrary/Net/LocalClock.h"

namespace Kestrel::Harbor::LibHarbor {
namespace {

template <typename Function>
bool Lookup(HMODULE module, const char* name, Function& function) {
  // GetProcAddress returns a generic function pointer; passing it through void* lets it be cast to
  // each signature. A name the module does not export gives false.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

}  // namespace

TimeSynchronizer::~TimeSynchronizer() {
  // exchange clears the member as it takes the handle, so this delete runs at most once for it.
  if (handle_ && delete_) delete_(handle_.exchange(nullptr));
}

bool TimeSynchronizer::Bind(HMODULE module) {
  if (!module) {
    netAddrNewCS_ = &TZelNetAddr_NewCS;
    newAddr_ = &TZelTimeSynchronizer_NewAddr;
    newName_ = &TZelTimeSynchronizer_NewName;
    progress_ = &TZelTimeSynchronizer_Progress;
    sync_ = &TZelTimeSynchronizer_Sync;
    getTime_ = &TZelTimeSynchronizer_GetTime;
    delete_ = &TZelTimeSynchronizer_Delete;
    return true;
  }
  // The && chain stops at the first missing export and returns false. Pointers bound before that
  // export keep their new values.
  return Lookup(module, "TZelNetAddr_NewCS", netAddrNewCS_) &&
         Lookup(module, "TZelTimeSynchronizer_NewAddr", newAddr_) &&
         Lookup(module, "TZelTimeSynchronizer_NewName", newName_) &&
         Lookup(module, "TZelTimeSynchronizer_Progress", progress_) &&
         Lookup(module, "TZelTimeSynchronizer_Sync", sync_) &&
         Lookup(module, "TZelTimeSynchronizer_GetTime", getTime_) &&
         Lookup(module, "TZelTimeSynchronizer_Delete", delete_);
}

bool TimeSynchronizer::Fetch(const wchar_t* server, SYSTEMTIME& time, HMODULE module) {
  // cancelled_ is never cleared, so after one Cancel every later Fetch returns false at once.
  if (cancelled_ || !Bind(module)) return false;
  TZelNetAddr* address = nullptr;
  lastResult_ = netAddrNewCS_(&address, server);
  if (lastResult_ != ZEL_OK) return false;
  TZelTimeSynchronizer* handle = nullptr;
  lastResult_ = newAddr_(&handle, address);
  // The synchroniser keeps its own copy of the address.
  TZelNetAddr_Delete(address);
  if (lastResult_ != ZEL_OK) return false;
  handle_ = handle;
  lastResult_ = ZEL_PENDING;
  // Polls without sleeping. A Cancel during polling leaves lastResult_ at ZEL_PENDING, and Fetch
  // returns false.
  while (!cancelled_) {
    lastResult_ = progress_(handle);
    if (lastResult_ != ZEL_PENDING) break;
  }
  bool result = false;
  if (lastResult_ == ZEL_OK) {
    SYSTEMTIME received = {};
    lastResult_ = getTime_(handle, &received);
    if (lastResult_ == ZEL_OK) {
      time = received;
      result = true;
    }
  }
  // Cleared before deletion, so a concurrent Cancel traces null rather than a handle that is being
  // deleted.
  handle_ = nullptr;
  delete_(handle);
  return result;
}

void TimeSynchronizer::Cancel() {
  DebugTrace(_T("TimeSynchronizer::Cancel >> %p"), static_cast<void*>(handle_.load()));
  cancelled_ = true;
}

namespace TimeUtility {

bool SetLocalClock(const SYSTEMTIME& time) { return Kestrel::Net::SetLocalClock(time); }

long double GetClockDifference(const SYSTEMTIME& localTime) {
  tm civil = {};
  civil.tm_year = localTime.wYear - 1900;
  // tm counts months from 0 and years from 1900, so wMonth 1 becomes tm_mon 0.
  civil.tm_mon = localTime.wMonth - 1;
  civil.tm_mday = localTime.wDay;
  civil.tm_hour = localTime.wHour;
  civil.tm_min = localTime.wMinute;
  civil.tm_sec = localTime.wSecond;
  // With tm_isdst 0, _mktime64 reads the fields as local standard time and returns seconds since
  // 1970.
  civil.tm_isdst = 0;
  const long double server =
      static_cast<long double>(_mktime64(&civil)) * 1000.0L + static_cast<long double>(localTime.wMilliseconds);
  // Milliseconds since 1970 from the clock seam's 100 ns units since 1601.
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
  const FILETIME now = Kestrel::Net::CurrentClock();
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // Example: ticks exactly 10,000,000 past kUnixEpoch are one second, and dividing by 10000 gives
  // 1000 ms.
  const long double current = (static_cast<long double>(ticks) - static_cast<long double>(kUnixEpoch)) / 10000.0L;
  const long double difference = current - server;
  // The absolute value is returned, so a fast local clock and a slow one give the same result.
  return difference < 0 ? -difference : difference;
}

}  // namespace TimeUtility
}  // namespace Kestrel::Harbor::LibHarbor
