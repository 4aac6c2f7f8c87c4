#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One IPv4 or IPv6 address: type 4 or 6, then the address bytes in network
   order (IPv4 uses the first 4). */
typedef struct TZelIpAddr {
  int32_t type;
  uint8_t address[16];
} TZelIpAddr;

#ifdef __cplusplus
}
#endif
