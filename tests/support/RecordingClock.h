#pragma once
// A stand-in for SetLocalTime that records each time it is given and answers
// as told, so that no test sets this machine's clock.
#include <windows.h>

#include <vector>

namespace Kestrel::Testing {

inline std::vector<SYSTEMTIME> clockCalls;
inline BOOL clockAnswer = TRUE;

inline BOOL WINAPI RecordingSetLocalTime(const SYSTEMTIME* time) {
  clockCalls.push_back(*time);
  return clockAnswer;
}

}  // namespace Kestrel::Testing
