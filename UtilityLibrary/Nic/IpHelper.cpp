/*
 * Wraps the IP Helper library: one process-wide IpHelper looks up its functions by name at
 * construction, and a pointer left null makes the operations that need it give an empty or false
 * answer. List queries go through QueryList, which grows a malloc buffer until the call fits.
 * Adapters and Interfaces return lazy sequences whose callbacks hold the buffer and a shared
 * cursor, so entries point into memory that lives as long as the sequence. Name lookups share one
 * recursive mutex.
 */
#include "UtilityLibrary/Nic/IpHelper.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::Nic {
namespace {

using WinBase::Sequence;

struct FreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};
using CBuffer = std::unique_ptr<uint8_t, FreeMemory>;

// Calls a list function that reports the size it needs, growing the buffer
// while it answers tooSmall. A start size of 0 asks first without a buffer.
// The filled buffer, or none when the call failed or ran out of attempts.
CBuffer QueryList(const std::function<DWORD(void*, ULONG*)>& call, ULONG startSize, DWORD tooSmall) {
  CBuffer buffer;
  ULONG size = startSize;
  if (size != 0) {
    buffer.reset(static_cast<uint8_t*>(std::malloc(size)));
    if (!buffer) return nullptr;
  }
  for (int attempt = 0; attempt < kListCallAttempts; ++attempt) {
    ULONG asked = size;
    const DWORD result = call(buffer.get(), &asked);
    if (result == NO_ERROR) return buffer ? std::move(buffer) : nullptr;
    // Any other error, or a tooSmall that names no size, ends the query.
    if (result != tooSmall || asked == 0) return nullptr;
    buffer.reset(static_cast<uint8_t*>(std::malloc(asked)));
    if (!buffer) return nullptr;
    size = asked;
  }
  return nullptr;
}

template <typename Function>
Function Lookup(const WinBase::DllLoader& module, const char* name) {
  return module.Find<Function>(name);
}

// A plain static bool has no destructor, so it can still be read after the shared table is
// destroyed at unload.
bool& InstanceDestroyed() {
  static bool destroyed = false;
  return destroyed;
}

// Owns the shared table; its end at unload marks the table as gone.
struct SharedTable {
  std::mutex mutex;
  std::unique_ptr<IpHelper> table;
  // Setting the flag here lets Instance refuse service after the table is gone.
  ~SharedTable() { InstanceDestroyed() = true; }
};

SharedTable& Shared() {
  static SharedTable shared;
  return shared;
}

std::recursive_mutex& AdapterLookupMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

bool SameAdapterName(const char* listed, const std::wstring& name) {
  return WinBase::EqualsIgnoreAsciiCase(WinBase::ToWideText(listed, WinBase::kAnsiCodePage), name);
}

TZelIpAddr IpAddrOf(const SOCKET_ADDRESS& socketAddress) {
  TZelIpAddr address = {};
  const sockaddr* raw = socketAddress.lpSockaddr;
  if (raw == nullptr) return address;
  // Other families leave the type 0, which the enumerators treat as neither IPv4 nor IPv6.
  if (raw->sa_family == AF_INET) {
    address.type = 4;
    std::memcpy(address.address, &reinterpret_cast<const sockaddr_in*>(raw)->sin_addr, 4);
  } else if (raw->sa_family == AF_INET6) {
    address.type = 6;
    std::memcpy(address.address, &reinterpret_cast<const sockaddr_in6*>(raw)->sin6_addr, 16);
  }
  return address;
}

// The address list, and in it the adapter of that exact name that is up or
// of unknown status.
struct AdapterAddresses {
  CBuffer buffer;
  const IP_ADAPTER_ADDRESSES* adapter = nullptr;
};

AdapterAddresses FindAdapterAddresses(const IpHelper& table, const std::wstring& adapterName) {
  AdapterAddresses found;
  if (table.GetAdaptersAddresses == nullptr) return found;
  // Unspecified family with prefixes included, so both IPv4 and IPv6 addresses and the prefix list
  // come back.
  const auto call = [&table](void* buffer, ULONG* size) -> DWORD {
    return table.GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                      static_cast<PIP_ADAPTER_ADDRESSES>(buffer), size);
  };
  found.buffer = QueryList(call, 376, ERROR_BUFFER_OVERFLOW);
  if (!found.buffer) return found;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(found.buffer.get()); adapter != nullptr;
       adapter = adapter->Next) {
    if (adapter->AdapterName == nullptr) continue;
    // The name must match exactly, case included, unlike SameAdapterName, which ignores ASCII
    // case.
    if (WinBase::ToWideText(adapter->AdapterName, WinBase::kAnsiCodePage) != adapterName) continue;
    // An entry of that name that is down is skipped and the search goes on, so a later entry with
    // the same name can still be picked.
    if (adapter->OperStatus != IfOperStatusUp && adapter->OperStatus != IfOperStatusUnknown) continue;
    found.adapter = adapter;
    break;
  }
  return found;
}

bool CallForInterface(const IpHelper& table, IpHelper::IpAddressFunction function, int32_t interfaceIndex) {
  if (function == nullptr) return false;
  // Every interface entry carrying the index is tried in turn until one call returns NO_ERROR.
  for (const IP_ADAPTER_INDEX_MAP* entry : IpHelper::Interfaces(table)) {
    if (static_cast<int32_t>(entry->Index) != interfaceIndex) continue;
    // The IP Helper functions take a non-const pointer to the map entry.
    if (function(const_cast<PIP_ADAPTER_INDEX_MAP>(entry)) == NO_ERROR) return true;
  }
  return false;
}

}  // namespace

// A function the loaded module lacks stays null; construction does not fail for it.
IpHelper::IpHelper() : module(std::make_unique<WinBase::DllLoader>(L"iphlpapi.dll")) {
  GetAdaptersInfo = Lookup<GetAdaptersInfoFunction>(*module, "GetAdaptersInfo");
  GetIfEntry = Lookup<GetIfEntryFunction>(*module, "GetIfEntry");
  GetInterfaceInfo = Lookup<GetInterfaceInfoFunction>(*module, "GetInterfaceInfo");
  IpReleaseAddress = Lookup<IpAddressFunction>(*module, "IpReleaseAddress");
  IpRenewAddress = Lookup<IpAddressFunction>(*module, "IpRenewAddress");
  GetBestRoute = Lookup<GetBestRouteFunction>(*module, "GetBestRoute");
  CreateIpForwardEntry = Lookup<IpForwardEntryFunction>(*module, "CreateIpForwardEntry");
  DeleteIpForwardEntry = Lookup<IpForwardEntryFunction>(*module, "DeleteIpForwardEntry");
  GetAdaptersAddresses = Lookup<GetAdaptersAddressesFunction>(*module, "GetAdaptersAddresses");
  GetNetworkParams = Lookup<GetNetworkParamsFunction>(*module, "GetNetworkParams");
}

IpHelper::~IpHelper() = default;

IpHelper& IpHelper::Instance() {
  // Once the shared table is destroyed at unload, a late call throws instead of touching freed
  // state.
  if (InstanceDestroyed()) throw std::logic_error("Dead Reference Detected");
  SharedTable& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  // The table is created on first use under the mutex; the returned reference stays valid until
  // unload.
  if (!shared.table) shared.table = std::make_unique<IpHelper>();
  return *shared.table;
}

Sequence<NicEntryInfo> IpHelper::Adapters() { return Adapters(Instance()); }

Sequence<NicEntryInfo> IpHelper::Adapters(const IpHelper& table) {
  // Both functions are needed, since each adapter is checked with GetIfEntry.
  if (table.GetAdaptersInfo == nullptr || table.GetIfEntry == nullptr) return {};
  const auto getAdaptersInfo = table.GetAdaptersInfo;
  const auto call = [getAdaptersInfo](void* buffer, ULONG* size) -> DWORD {
    return getAdaptersInfo(static_cast<PIP_ADAPTER_INFO>(buffer), size);
  };
  std::shared_ptr<uint8_t> buffer(QueryList(call, 0, ERROR_BUFFER_OVERFLOW).release(), FreeMemory());
  if (!buffer) return {};
  const auto getIfEntry = table.GetIfEntry;
  // The cursor lives in a shared_ptr captured by the callback, so copies of the sequence advance
  // the same position; the captured buffer keeps entry.adapter pointers valid while any copy
  // lives.
  auto next = std::make_shared<const IP_ADAPTER_INFO*>(reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get()));
  return Sequence<NicEntryInfo>([buffer, next, getIfEntry](NicEntryInfo& entry) {
    while (*next != nullptr) {
      const IP_ADAPTER_INFO* adapter = *next;
      *next = adapter->Next;
      MIB_IFROW row = {};
      row.dwIndex = adapter->Index;
      // Adapters whose interface row cannot be read are skipped, not reported.
      if (getIfEntry(&row) != NO_ERROR) continue;
      entry.adapter = adapter;
      entry.row = row;
      return true;
    }
    return false;
  });
}

Sequence<const IP_ADAPTER_INDEX_MAP*> IpHelper::Interfaces() { return Interfaces(Instance()); }

Sequence<const IP_ADAPTER_INDEX_MAP*> IpHelper::Interfaces(const IpHelper& table) {
  if (table.GetInterfaceInfo == nullptr) return {};
  const auto getInterfaceInfo = table.GetInterfaceInfo;
  const auto call = [getInterfaceInfo](void* buffer, ULONG* size) -> DWORD {
    return getInterfaceInfo(static_cast<PIP_INTERFACE_INFO>(buffer), size);
  };
  // GetInterfaceInfo reports a short buffer with ERROR_INSUFFICIENT_BUFFER rather than
  // ERROR_BUFFER_OVERFLOW.
  std::shared_ptr<uint8_t> buffer(QueryList(call, 0, ERROR_INSUFFICIENT_BUFFER).release(), FreeMemory());
  if (!buffer) return {};
  auto position = std::make_shared<LONG>(0);
  return Sequence<const IP_ADAPTER_INDEX_MAP*>([buffer, position](const IP_ADAPTER_INDEX_MAP*& entry) {
    const auto* info = reinterpret_cast<const IP_INTERFACE_INFO*>(buffer.get());
    // NumAdapters bounds the array that follows it in the same buffer.
    if (*position >= info->NumAdapters) return false;
    entry = &info->Adapter[(*position)++];
    return true;
  });
}

int32_t IpHelper::FindAdapterIndex(const std::wstring& adapterName) {
  std::lock_guard<std::recursive_mutex> lock(AdapterLookupMutex());
  // Any exception, including the one Instance throws after unload, is swallowed and gives -1.
  try {
    for (const NicEntryInfo& entry : Adapters())
      if (SameAdapterName(entry.adapter->AdapterName, adapterName)) return static_cast<int32_t>(entry.adapter->Index);
  } catch (...) {
  }
  return -1;
}

uint32_t IpHelper::GetOperStatus(const std::wstring& adapterName) {
  std::lock_guard<std::recursive_mutex> lock(AdapterLookupMutex());
  try {
    for (const NicEntryInfo& entry : Adapters())
      if (SameAdapterName(entry.adapter->AdapterName, adapterName)) return entry.row.dwOperStatus;
  } catch (...) {
  }
  // 0 when no adapter matches or the lookup threw.
  return 0;
}

bool IpHelper::ReleaseAddress(const IpHelper& table, int32_t interfaceIndex) {
  return CallForInterface(table, table.IpReleaseAddress, interfaceIndex);
}

bool IpHelper::RenewAddress(const IpHelper& table, int32_t interfaceIndex) {
  return CallForInterface(table, table.IpRenewAddress, interfaceIndex);
}

void IpHelper::EnumerateAddresses(const IpHelper& table, AddressStep step, const std::wstring& adapterName,
                                  void* user) {
  const AdapterAddresses found = FindAdapterAddresses(table, adapterName);
  if (found.adapter == nullptr || step == nullptr) return;
  struct Prefix {
    TZelIpAddr address;
    int32_t length;
  };
  std::vector<Prefix> prefixes;
  // Only IPv4 and IPv6 prefixes are kept for matching.
  for (const IP_ADAPTER_PREFIX* prefix = found.adapter->FirstPrefix; prefix != nullptr; prefix = prefix->Next) {
    const TZelIpAddr address = IpAddrOf(prefix->Address);
    if (address.type == 4 || address.type == 6)
      prefixes.push_back({address, static_cast<int32_t>(prefix->PrefixLength)});
  }
  for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = found.adapter->FirstUnicastAddress; unicast != nullptr;
       unicast = unicast->Next) {
    AddressEntry entry;
    entry.address = IpAddrOf(unicast->Address);
    entry.family = entry.address.type == 4   ? AddressEntry::kIpv4
                   : entry.address.type == 6 ? AddressEntry::kIpv6
                                             : AddressEntry::kOther;
    // The first prefix of the same family that covers the address is taken; with none, the prefix
    // stays all zero and prefixLength 0.
    for (const Prefix& prefix : prefixes) {
      if (prefix.address.type != entry.address.type) continue;
      if (!PrefixMatches(prefix.length, prefix.address.address, entry.address.address)) continue;
      entry.prefix = prefix.address;
      entry.prefixLength = prefix.length;
      break;
    }
    entry.origin = AddressOriginOf(unicast->PrefixOrigin, unicast->SuffixOrigin, entry.family);
    // A step returning false ends the enumeration early.
    if (!step(entry, user)) break;
  }
}

void IpHelper::EnumerateDnsServers(const IpHelper& table, DnsStep step, const std::wstring& adapterName,
                                   void* user) {
  const AdapterAddresses found = FindAdapterAddresses(table, adapterName);
  if (found.adapter == nullptr || step == nullptr) return;
  for (const IP_ADAPTER_DNS_SERVER_ADDRESS* server = found.adapter->FirstDnsServerAddress; server != nullptr;
       server = server->Next) {
    if (!step(IpAddrOf(server->Address), user)) break;
  }
}

// The checks run in order and the first match wins. For example, IPv6 with DHCP prefix and suffix
// origins misses the manual test and the IPv4-only DHCP test and ends as kOriginOther; IPv4 with
// both origins manual gives kOriginManual.
int32_t AddressOriginOf(int32_t prefixOrigin, int32_t suffixOrigin, uint8_t family) {
  if (family != AddressEntry::kIpv4 && family != AddressEntry::kIpv6) return kOriginOther;
  if (prefixOrigin == IpPrefixOriginManual && suffixOrigin == IpSuffixOriginManual) return kOriginManual;
  if (family == AddressEntry::kIpv4 && prefixOrigin == IpPrefixOriginDhcp && suffixOrigin == IpSuffixOriginDhcp)
    return kOriginDhcp;
  if (prefixOrigin == IpPrefixOriginRouterAdvertisement &&
      (suffixOrigin == IpSuffixOriginLinkLayerAddress || suffixOrigin == IpSuffixOriginRandom))
    return kOriginRouterAdvertisement;
  if (prefixOrigin == IpPrefixOriginWellKnown && suffixOrigin == IpSuffixOriginLinkLayerAddress)
    return kOriginLinkLocal;
  if (prefixOrigin == IpPrefixOriginWellKnown && suffixOrigin == IpSuffixOriginWellKnown) return kOriginWellKnown;
  return kOriginOther;
}

bool PrefixMatches(int32_t bits, const uint8_t* prefix, const uint8_t* address) {
  // A length outside 1..128 never matches, so a prefix of length 0 covers nothing.
  if (bits <= 0 || bits > 128) return false;
  const int32_t whole = bits / 8;
  if (std::memcmp(prefix, address, static_cast<size_t>(whole)) != 0) return false;
  const int32_t rest = bits % 8;
  if (rest == 0) return true;
  return (prefix[whole] >> (8 - rest)) == (address[whole] >> (8 - rest));
}

}  // namespace Kestrel::Nic
