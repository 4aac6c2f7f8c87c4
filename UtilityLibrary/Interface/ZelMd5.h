/* MD5 digests of a memory block or a file, as upper-case hexadecimal text. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

typedef struct TZelMd5 TZelMd5;
typedef TZelMd5 TZelMd5Mem;
typedef TZelMd5 TZelMd5File;

/* Digests the caller's bytes, which must stay unchanged until Make; -2 for a
   null argument or a size of 0; -3 no memory. */
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_New(TZelMd5Mem** md5, const void* data, uint32_t size);
/* Digests the content of the file; -2 for a null argument; -3 no memory. */
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_New(TZelMd5File** md5, const wchar_t* path);
/* Computes the digest: 0; -2 a null handle; -5 the step failed; -3 no memory.
   An empty file makes no digest. */
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5_Make(TZelMd5* md5);
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_Make(TZelMd5Mem* md5);
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_Make(TZelMd5File* md5);
/* The 32 hex digits, owned by the handle until its Delete or next Make;
   -11 while no digest exists. */
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5_Get(TZelMd5* md5, const wchar_t** digest);
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_Delete(TZelMd5Mem* md5);
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_Delete(TZelMd5File* md5);
