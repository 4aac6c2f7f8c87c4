// Writes one error and one information record through the real advapi32;
// the test reads Wine's event-log trace of them.
#include "NetworkClient/EventLog.h"

int wmain() {
  using namespace Kestrel::Harbor::LibHarbor;
  EventLog::Write(EVENTLOG_ERROR_TYPE, L"probe error %s %d", L"text", 1213);
  EventLog::Write(EVENTLOG_INFORMATION_TYPE, L"probe information %d", 1212);
  return 0;
}
