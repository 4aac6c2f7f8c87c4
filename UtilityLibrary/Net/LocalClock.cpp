/*
 * Routes setting and reading the system clock through function pointers that tests can swap. Each
 * pointer is atomic, so a call on one thread sees either the old or the new function when another
 * thread swaps it. A null pointer selects the Windows function.
 */
#include "UtilityLibrary/Net/LocalClock.h"

#include <atomic>

namespace Kestrel::Net {
namespace {

// Null: the system's SetLocalTime.
std::atomic<SetLocalTimeFunction> replacement{nullptr};
// Null: the system's GetSystemTimeAsFileTime.
std::atomic<GetSystemTimeFunction> clockReader{nullptr};

}  // namespace

bool SetLocalClock(const SYSTEMTIME& time) {
  const SetLocalTimeFunction function = replacement.load();
  // Any non-zero BOOL from the installed function counts as success.
  return (function ? function(&time) : ::SetLocalTime(&time)) != FALSE;
}

SetLocalTimeFunction ReplaceSetLocalTime(SetLocalTimeFunction function) { return replacement.exchange(function); }

FILETIME CurrentClock() {
  FILETIME now{};
  const GetSystemTimeFunction function = clockReader.load();
  (function ? function : &::GetSystemTimeAsFileTime)(&now);
  return now;
}

GetSystemTimeFunction ReplaceGetSystemTime(GetSystemTimeFunction function) { return clockReader.exchange(function); }

}  // namespace Kestrel::Net
