#pragma once
#include <windows.h>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor::EventLog {

// Formats the message (printf-style), appends CR LF and reports it to the
// event log under the program's own name. Every failure is swallowed.
// Event types are the Windows values: EVENTLOG_ERROR_TYPE (1),
// EVENTLOG_INFORMATION_TYPE (4).
void Write(WORD eventType, const TCHAR* format, ...);

// Source name for a module path: the file name without its extension.
tstring SourceNameOf(const tstring& modulePath);

// The three advapi32 functions the writer calls; a seam for tests.
struct Api {
  HANDLE(WINAPI* registerEventSource)(LPCTSTR server, LPCTSTR source);
  BOOL(WINAPI* reportEvent)(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user,
                            WORD stringCount, DWORD dataSize, LPCTSTR* strings, LPVOID data);
  BOOL(WINAPI* deregisterEventSource)(HANDLE log);
};

// Makes Write call these in place of advapi32's; null restores advapi32.
void SetApiForTesting(const Api* api);

}  // namespace Kestrel::Harbor::LibHarbor::EventLog
