#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Nic/AddressRecords.h"
#include "UtilityLibrary/WinBase/DllLoader.h"
#include "UtilityLibrary/WinBase/Sequence.h"

namespace Kestrel::Nic {

// One adapter of the adapter list with its interface row.
struct NicEntryInfo {
  const IP_ADAPTER_INFO* adapter = nullptr;  // inside the sequence's buffer
  MIB_IFROW row = {};
};

// The IP Helper functions, looked up in iphlpapi.dll of the system folder at
// run time. An entry the library lacks is null, and what needs it reports
// nothing. The entries are plain members so that tests can script a call.
class IpHelper {
 public:
  using GetAdaptersAddressesFunction = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
  using GetAdaptersInfoFunction = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  using GetIfEntryFunction = DWORD(WINAPI*)(PMIB_IFROW);
  using GetInterfaceInfoFunction = DWORD(WINAPI*)(PIP_INTERFACE_INFO, PULONG);
  using IpAddressFunction = DWORD(WINAPI*)(PIP_ADAPTER_INDEX_MAP);
  using GetBestRouteFunction = DWORD(WINAPI*)(DWORD, DWORD, PMIB_IPFORWARDROW);
  using IpForwardEntryFunction = DWORD(WINAPI*)(PMIB_IPFORWARDROW);
  using GetNetworkParamsFunction = DWORD(WINAPI*)(PFIXED_INFO, PULONG);

  // Throws Win32Exception "LoadLibrary" when iphlpapi.dll does not load.
  IpHelper();
  IpHelper(const IpHelper&) = delete;
  IpHelper& operator=(const IpHelper&) = delete;
  virtual ~IpHelper();

  GetAdaptersAddressesFunction GetAdaptersAddresses = nullptr;
  std::unique_ptr<WinBase::DllLoader> module;
  GetAdaptersInfoFunction GetAdaptersInfo = nullptr;
  GetIfEntryFunction GetIfEntry = nullptr;
  GetInterfaceInfoFunction GetInterfaceInfo = nullptr;
  IpAddressFunction IpReleaseAddress = nullptr;
  IpAddressFunction IpRenewAddress = nullptr;
  GetBestRouteFunction GetBestRoute = nullptr;
  IpForwardEntryFunction CreateIpForwardEntry = nullptr;
  IpForwardEntryFunction DeleteIpForwardEntry = nullptr;
  GetNetworkParamsFunction GetNetworkParams = nullptr;

  // The process-wide table, made on first use. After it was destroyed at
  // unload: std::logic_error "Dead Reference Detected".
  static IpHelper& Instance();

  // The adapters that have an interface row, in the list's order.
  static WinBase::Sequence<NicEntryInfo> Adapters();
  static WinBase::Sequence<NicEntryInfo> Adapters(const IpHelper& table);
  static WinBase::Sequence<const IP_ADAPTER_INDEX_MAP*> Interfaces();
  static WinBase::Sequence<const IP_ADAPTER_INDEX_MAP*> Interfaces(const IpHelper& table);

  // By adapter name, ASCII letters compared without case: the index (-1 when
  // none) and the operational status (0 when none). One lookup at a time.
  static int32_t FindAdapterIndex(const std::wstring& adapterName);
  static uint32_t GetOperStatus(const std::wstring& adapterName);

  // The DHCP lease of the interface with that index; false when none has it.
  static bool ReleaseAddress(const IpHelper& table, int32_t interfaceIndex);
  static bool RenewAddress(const IpHelper& table, int32_t interfaceIndex);

  // A step returns false to stop its walk.
  using AddressStep = bool (*)(const AddressEntry& entry, void* user);
  using DnsStep = bool (*)(const TZelIpAddr& server, void* user);
  // The addresses (with their on-link prefix and origin) and the DNS
  // servers of the adapter of that exact name, when it is up or its status
  // is not determined.
  static void EnumerateAddresses(const IpHelper& table, AddressStep step, const std::wstring& adapterName,
                                 void* user);
  static void EnumerateDnsServers(const IpHelper& table, DnsStep step, const std::wstring& adapterName,
                                  void* user);
};

// The origin of one address from the system's prefix and suffix origins;
// family 0 IPv4, 1 IPv6.
int32_t AddressOriginOf(int32_t prefixOrigin, int32_t suffixOrigin, uint8_t family);

// Whether the first bits of both addresses are equal; a length of 0
// matches nothing.
bool PrefixMatches(int32_t bits, const uint8_t* prefix, const uint8_t* address);

// How many times a list call is asked again when it still reports that the
// buffer is too small (an adapter may appear between two calls).
constexpr int kListCallAttempts = 5;

}  // namespace Kestrel::Nic
