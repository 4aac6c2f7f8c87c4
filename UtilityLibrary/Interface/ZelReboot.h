/* A command run once at the next logon of the current user. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* Writes the command line (UTF-16, kept as given) as the REG_SZ value
   "KestrelRemoteUser" of the current user's RunOnce key, replacing an earlier
   one; the key is created when missing. 0 written; -2 NULL; -3 no memory;
   -4 the key did not open or the write failed. */
ZEL_EXTERN_C TZelResult ZEL_API ZelReboot_SetRunOnceForNextBoot(const wchar_t* commandLine);
