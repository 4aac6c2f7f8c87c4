#include "UtilityLibrary/Net/LocalClock.h"

#include <atomic>

namespace Kestrel::Net {
namespace {

// Null: the system's SetLocalTime.
std::atomic<SetLocalTimeFunction> replacement{nullptr};

}  // namespace

bool SetLocalClock(const SYSTEMTIME& time) {
  const SetLocalTimeFunction function = replacement.load();
  return (function ? function(&time) : ::SetLocalTime(&time)) != FALSE;
}

SetLocalTimeFunction ReplaceSetLocalTime(SetLocalTimeFunction function) { return replacement.exchange(function); }

}  // namespace Kestrel::Net
