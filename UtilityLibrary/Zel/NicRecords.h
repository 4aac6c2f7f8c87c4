#pragma once
// The records behind the handles of the adapter family. Their layout is part
// of the library's record-handle convention: fields in this order, raw
// pointers, allocated with the C allocator.
#include <cstdint>
#include <map>
#include <string>

#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Interface/ZelNic.h"

namespace Kestrel::Nic {
class NetworkInterface;
class NicManager;
class NicManagerFactory;
}  // namespace Kestrel::Nic

// One node of an address list: an address handle and the next node.
struct TZelIpAddrNode {
  TZelNetAddr* address;
  TZelIpAddrNode* next;
};

// A list head of three words, all zero when empty.
struct TZelIpAddrList {
  TZelIpAddrNode* first;
  TZelIpAddrNode* last;
  uintptr_t count;
};

struct TZelNicNetInfo {
  uintptr_t reserved;
  TZelIpAddrList ipAddrList;
  TZelIpAddrList subnetMaskList;
  TZelIpAddrList gatewayList;
  TZelIpAddrList nameServerList;
  TZelIpAddrList dhcpServerList;
};

// One adapter; the interface object belongs to the manager.
struct TZelNic {
  Kestrel::Nic::NetworkInterface* nic;
  TZelNicNetInfo netInfo;
};

typedef TZelNic* (*TZelNicMakeFunction)(Kestrel::Nic::NetworkInterface* nic);
typedef void (*TZelNicFreeFunction)(TZelNic* nic);

namespace Kestrel::Zel {
// Ordered by device instance id, plain code-unit comparison.
using NicMap = std::map<std::wstring, TZelNic*>;
}  // namespace Kestrel::Zel

struct TZelNicManager {
  Kestrel::Nic::NicManager* manager;
  Kestrel::Zel::NicMap* nics;
  TZelNicMakeFunction make;
  TZelNicFreeFunction free;
  Kestrel::Nic::NicManagerFactory* factory;
};

struct TZelNicManagerFactory {
  int32_t platformCode;
};
