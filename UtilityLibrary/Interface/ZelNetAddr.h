/* Network addresses: one IPv4 or IPv6 address, parsed from and formatted as text. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* One address value: type 4 or 6, then the address bytes in network order
   (IPv4 uses the first 4). */
typedef struct TZelIpAddr {
  int32_t type;
  uint8_t address[16];
} TZelIpAddr;

typedef struct TZelNetAddr TZelNetAddr;

/* 0; -2 a null argument; -3 no memory; -5 a type neither 4 nor 6. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewIP(TZelNetAddr** address, const TZelIpAddr* value);
/* Parses a NUL-terminated numeric address text; -5 when it does not parse. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewCS(TZelNetAddr** address, const wchar_t* text);
/* As TZelNetAddr_NewCS on at most length characters of the text. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewSS(TZelNetAddr** address, const wchar_t* text, uint32_t length);
/* A new handle with the value of the source. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewCP(TZelNetAddr** address, const TZelNetAddr* source);
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_Delete(TZelNetAddr* address);
/* 1 when both exist and hold the same type and address, else 0. */
ZEL_EXTERN_C int32_t ZEL_API TZelNetAddr_IsEqual(const TZelNetAddr* a, const TZelNetAddr* b);
/* 0; -2 a null argument or a type neither 4 nor 6. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_SetAddress(TZelNetAddr* address, const TZelIpAddr* value);
/* The handle's value, owned by the handle; null for a null handle. */
ZEL_EXTERN_C const TZelIpAddr* ZEL_API TZelNetAddr_PeekAddress(const TZelNetAddr* address);
/* The handle's text, owned by the handle until the next set or delete: dotted
   decimal, or eight groups of four upper-case hex digits; null on failure. */
ZEL_EXTERN_C const wchar_t* ZEL_API TZelNetAddr_PeekAddressString(TZelNetAddr* address);
/* 0 for IPv4, 1 for IPv6; -2 for a null handle. */
ZEL_EXTERN_C int32_t ZEL_API TZelNetAddr_GetType(const TZelNetAddr* address);
