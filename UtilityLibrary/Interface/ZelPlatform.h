/* Platform and user information. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* 0 Win32s, 1 Windows 95, 2 95 OSR 2, 3 98, 4 98 SE, 5 Me, 6 NT 3.x, 7 NT 4.0,
   8 NT 5.2, 9 2000, 10 XP, 11 Vista, 12 7, 13 not recognised. */
typedef int32_t TZelPlatformType;

typedef struct TZelPlatformVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t platformId;
  int32_t servicePackMajor;
  int32_t servicePackMinor;
} TZelPlatformVersion;

typedef struct TZelPlatformInfo TZelPlatformInfo;

ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_New(TZelPlatformInfo** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_Delete(TZelPlatformInfo* info);
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformType(TZelPlatformInfo* info, TZelPlatformType* type);
/* The display name stays owned by the handle until the next call or its deletion. */
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformString(TZelPlatformInfo* info, const wchar_t** name);
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformVersion(TZelPlatformInfo* info,
                                                                    const TZelPlatformVersion** version);
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_Update(TZelPlatformInfo* info);

/* 1 when the calling process runs with the Administrators group enabled, else 0. */
ZEL_EXTERN_C int32_t ZEL_API ZelUserInfo_IsAdminProcess(void);
/* 1 when the logged-on user belongs to the local Administrators group, else 0. */
ZEL_EXTERN_C int32_t ZEL_API ZelUserInfo_IsAdminLoggedOn(void);
