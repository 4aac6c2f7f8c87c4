/* Encryption bound to this PC: the key is the SHA-256 of the system volume's
   serial number in decimal, derived at every call. Output: a 16-byte counter
   block, 16 random bytes, then AES-256-CTR over the pad length (32-bit
   little-endian), that many random pad bytes and the data. */
#pragma once

typedef struct TZelCrypto TZelCrypto;

#include "UtilityLibrary/Interface/ZelBase.h"

/* 0 and the handle; -2 a null out-pointer; -5 no memory or another failure. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_New(TZelCrypto** crypto);
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Delete(TZelCrypto* crypto);
/* Replaces the result with the encrypted form of the data, with a pad of
   minimumPad to maximumPad random bytes. -2 null or empty data, maximumPad
   below minimumPad, or an output that could exceed 4,294,967,295 bytes;
   -5 the machine value or the cipher failed. A failure leaves no result. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Encrypt(TZelCrypto* crypto, const void* data, uint32_t size,
                                                   uint32_t minimumPad, uint32_t maximumPad);
/* Replaces the result with the decrypted data. -2 null data, fewer than 4
   bytes, or a record too short for its pad length (a damaged input or one
   made on another PC); -5 fewer than 32 bytes or a failure. A failure leaves
   no result. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Decrypt(TZelCrypto* crypto, const void* data, uint32_t size);
/* -7 while there is no result. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_GetDataSize(TZelCrypto* crypto, uint32_t* size);
/* Copies the result into a buffer of at least TZelCrypto_GetDataSize bytes. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_GetData(TZelCrypto* crypto, void* buffer);
