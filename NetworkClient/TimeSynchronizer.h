#pragma once
// The current time from one time server through the utility library's time
// family, as local time; cancellable from another thread.
#include <atomic>
#include <cstdint>

#include "NetworkClient/Text.h"
#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor {

class TimeSynchronizer {
 public:
  TimeSynchronizer() = default;
  TimeSynchronizer(const TimeSynchronizer&) = delete;
  TimeSynchronizer& operator=(const TimeSynchronizer&) = delete;
  virtual ~TimeSynchronizer();

  // server is an IPv4 or IPv6 address text. With a module, the operations
  // are looked up in it; without one, the program's imports are used.
  bool Fetch(const wchar_t* server, SYSTEMTIME& time, HMODULE module = nullptr);
  void Cancel();
  int32_t GetLastResult() const { return lastResult_; }

 private:
  using NetAddrNewCS = TZelResult(ZEL_API*)(TZelNetAddr**, const wchar_t*);
  using NewAddr = TZelResult(ZEL_API*)(TZelTimeSynchronizer**, const TZelNetAddr*);
  using NewName = TZelResult(ZEL_API*)(TZelTimeSynchronizer**, const wchar_t*);
  using Handle = TZelResult(ZEL_API*)(TZelTimeSynchronizer*);
  using GetTime = TZelResult(ZEL_API*)(TZelTimeSynchronizer*, SYSTEMTIME*);

  bool Bind(HMODULE module);

  NetAddrNewCS netAddrNewCS_ = nullptr;
  NewAddr newAddr_ = nullptr;
  NewName newName_ = nullptr;
  Handle progress_ = nullptr;
  Handle sync_ = nullptr;
  GetTime getTime_ = nullptr;
  Handle delete_ = nullptr;
  int32_t lastResult_ = ZEL_E_ILLEGAL_STATE;
  std::atomic<bool> cancelled_{false};
  // Read by Cancel's trace on another thread.
  std::atomic<TZelTimeSynchronizer*> handle_{nullptr};
};

namespace TimeUtility {

// SetLocalTime with a copy of the time, through the utility library's clock
// seam that tests replace; false when it refuses.
bool SetLocalClock(const SYSTEMTIME& time);
// |now - time| in milliseconds, the time read as local civil time.
long double GetClockDifference(const SYSTEMTIME& localTime);

}  // namespace TimeUtility
}  // namespace Kestrel::Harbor::LibHarbor
