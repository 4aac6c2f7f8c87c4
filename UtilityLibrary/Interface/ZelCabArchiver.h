/* Cabinet files unpacked into a folder by the system's extraction tool. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

typedef struct TZelCabArchiver TZelCabArchiver;

/* 0; -2 a null argument; -3 no memory. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_New(TZelCabArchiver** archiver);
ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Delete(TZelCabArchiver* archiver);
/* Packing is not supported: -1; -2 a null argument. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Compress(TZelCabArchiver* archiver, const wchar_t* source,
                                                         const wchar_t* destination);
/* Extracts every file of the cabinet into the folder: 0 when the tool ended
   with exit code 0; -5 when it did not start, ended with another code, or a
   path cannot be passed to it safely; -2 a null argument. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Decompress(TZelCabArchiver* archiver, const wchar_t* cabinet,
                                                           const wchar_t* folder);
