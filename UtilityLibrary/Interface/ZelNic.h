/* Network adapters: pick the manager for the running Windows version, list its
   adapters, and read or change their IPv4/IPv6 protocol state and addresses. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"

/* 0 IPv4 ("ms_tcpip"), 1 IPv6 ("ms_tcpip6"); any other value gives -2. */
typedef int32_t TZelProtocolKind;

#define ZEL_PROTOCOL_IPV4 0
#define ZEL_PROTOCOL_IPV6 1

/* 0 other, 1 manual, 2 DHCP, 3 well-known, 4 router advertisement, 5 link-local. */
typedef int32_t TZelAddressOrigin;

/* One address of an adapter (48 bytes). */
typedef struct TZelNicAddressInfo {
  TZelIpAddr address;
  TZelIpAddr prefix;     /* all zero when the adapter reports no on-link prefix */
  int32_t prefixLength;  /* 0 when there is none */
  TZelAddressOrigin origin;
} TZelNicAddressInfo;

typedef struct TZelNicManagerFactory TZelNicManagerFactory;
typedef struct TZelNicManager TZelNicManager;
typedef struct TZelNic TZelNic;

/* Callbacks return 0 to go on, ZEL_STOP to end the walk quietly, anything else to end it. */
typedef int32_t(ZEL_CALLBACK* TZelNicEnumerateCallback)(TZelNic* nic, void* userData);
typedef int32_t(ZEL_CALLBACK* TZelNicAddressInfoCallback)(const TZelNicAddressInfo* info, void* userData);
typedef int32_t(ZEL_CALLBACK* TZelNicDnsAddressCallback)(const TZelIpAddr* dnsServer, void* userData);

/* Factory: holds the platform code read when it is made. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_New(TZelNicManagerFactory** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_Delete(TZelNicManagerFactory* factory);
/* NULL when the factory is NULL, the platform has no manager, or setting it up failed. */
ZEL_EXTERN_C TZelNicManager* ZEL_API TZelNicManagerFactory_Create(TZelNicManagerFactory* factory);
ZEL_EXTERN_C void ZEL_API TZelNicManagerFactory_Release(TZelNicManagerFactory* factory, TZelNicManager* manager);

/* Managers for one Windows version; the four _Delete names are one function. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_New(TZelNicManager** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinXpManager_New(TZelNicManager** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinVistaManager_New(TZelNicManager** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin7Manager_New(TZelNicManager** out);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_Delete(TZelNicManager* manager);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinXpManager_Delete(TZelNicManager* manager);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinVistaManager_Delete(TZelNicManager* manager);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin7Manager_Delete(TZelNicManager* manager);

/* Manager operations. Every TZelNic handed out before an update is invalid after it. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Update(TZelNicManager* manager);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Enumerate(TZelNicManager* manager, TZelNicEnumerateCallback callback,
                                                         void* userData);
ZEL_EXTERN_C TZelNic* ZEL_API TZelNicManager_GetNic(TZelNicManager* manager, const wchar_t* deviceInstanceId);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsProtocolInstalled(TZelNicManager* manager, TZelProtocolKind kind,
                                                                   uint8_t* installed);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsProtocolEnabled(TZelNicManager* manager, TZelProtocolKind kind,
                                                                 uint8_t* enabled);
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsAddressAssigned(TZelNicManager* manager, TZelProtocolKind kind,
                                                                 uint8_t* assigned);
/* Kind 1 renews IPv6 machine-wide (the manager may be NULL); kind 0 renews each adapter. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_RenewAddress(TZelNicManager* manager, TZelProtocolKind kind);

/* Adapter operations; the handles belong to the manager that listed them. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_PeekDeviceInstanceId(TZelNic* nic, const wchar_t** deviceInstanceId);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsProtocolInstalled(TZelNic* nic, TZelProtocolKind kind, uint8_t* installed);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsProtocolEnabled(TZelNic* nic, TZelProtocolKind kind, uint8_t* enabled);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_InstallProtocol(TZelNic* nic, TZelProtocolKind kind);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_UninstallProtocol(TZelNic* nic, TZelProtocolKind kind);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnableProtocol(TZelNic* nic, TZelProtocolKind kind);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DisableProtocol(TZelNic* nic, TZelProtocolKind kind);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_RenewAddress(TZelNic* nic);
/* -14 when the adapter has no such address; the record is then untouched. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_GetAddressInfo(TZelNic* nic, const TZelIpAddr* address, TZelNicAddressInfo* info);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnumerateAddressInfo(TZelNic* nic, TZelNicAddressInfoCallback callback,
                                                             void* userData);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnumerateDnsAddress(TZelNic* nic, TZelNicDnsAddressCallback callback,
                                                            void* userData);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsAddressAssigned(TZelNic* nic, TZelProtocolKind kind, uint8_t* assigned);
/* The mask may be NULL for IPv6 only. */
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddIpAddress(TZelNic* nic, const TZelIpAddr* address,
                                                     const TZelIpAddr* subnetMask, int32_t activeOnly /* BOOL */);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteIpAddress(TZelNic* nic, const TZelIpAddr* address);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer);
ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer);
