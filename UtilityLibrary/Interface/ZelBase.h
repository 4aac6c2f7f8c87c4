/* Result codes and calling conventions shared by every family of exports. */
#pragma once

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
#define ZEL_EXTERN_C extern "C"
#else
#define ZEL_EXTERN_C
#endif

/* Every export is a plain C function with the stdcall convention. */
#define ZEL_API __stdcall
/* Callbacks handed in by the caller use the cdecl convention. */
#define ZEL_CALLBACK __cdecl

/* Signed 32-bit result of most exports. */
typedef int32_t TZelResult;

#define ZEL_OK 0
#define ZEL_E_UNSUPPORTED (-1)
#define ZEL_E_INVALID_ARGUMENT (-2)
#define ZEL_E_OUT_OF_MEMORY (-3)
#define ZEL_E_ENVIRONMENT (-4)
#define ZEL_E_FAILED (-5)
#define ZEL_E_NO_RESULT (-7)
#define ZEL_STOP (-9)
#define ZEL_E_CERTIFICATE (-10)
#define ZEL_E_ILLEGAL_STATE (-11)
#define ZEL_PENDING (-12)
#define ZEL_E_NOT_FOUND (-14)
#define ZEL_E_BUFFER_TOO_SMALL (-15)
