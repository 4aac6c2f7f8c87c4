/* Time: one SNTP exchange with one server, driven by repeated Progress calls. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"

#include <windows.h>

typedef struct TZelTimeSynchronizer TZelTimeSynchronizer;

/* For a server host name or address text; resolved on the first Progress. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_NewName(TZelTimeSynchronizer** synchronizer, const wchar_t* server);
/* For a server address; the handle keeps its own copy. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_NewAddr(TZelTimeSynchronizer** synchronizer, const TZelNetAddr* server);
/* One step of the exchange, never waiting (but for the name lookup of the
   first call): -12 call again; 0 the time was read; -5 failure; -3; -2. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Progress(TZelTimeSynchronizer* synchronizer);
/* The fetched time as local time; -11 before a reply was read. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_GetTime(TZelTimeSynchronizer* synchronizer, SYSTEMTIME* time);
/* Sets the local clock to the fetched time; -5 when Windows refuses it. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Sync(TZelTimeSynchronizer* synchronizer);
/* Resolves the server, makes the request and takes its first step; the time
   is then fetched by Progress. */
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Fetch(TZelTimeSynchronizer* synchronizer);
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Delete(TZelTimeSynchronizer* synchronizer);
