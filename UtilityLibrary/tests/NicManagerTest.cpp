// The device list is real SetupAPI over devices this test registers in the
// test prefix (Wine lists no network adapters of its own); Wine reports
// status 0 for every device node, so hidden and problem states are
// scripted through the configuration manager's status seam.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <iphlpapi.h>

#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeNetCfg.h"
#include "TestDevices.h"
#include "UtilityLibrary/Nic/NetCfg.h"
#include "UtilityLibrary/Nic/Implements/WinVistaImpl.h"
#include "UtilityLibrary/Nic/NicManager.h"
#include "UtilityLibrary/Nic/NicVersionManagers.h"
#include "UtilityLibrary/Interface/ZelNic.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"
#include "UtilityLibrary/Zel/NicRecords.h"

using namespace Kestrel::Nic;
using namespace Kestrel::WinBase;
using Kestrel::Testing::FakeTree;
using Kestrel::Testing::OutstandingReferences;

namespace {

// The prefix of every test device id. RemoveTestDevices clears everything registered under it.
const wchar_t kEnumerator[] = L"ROOT\\KESTRELTEST\\";

// What ScriptedStatus reports for one registered id: `status` flags and a `problem` code.
struct DeviceScript {
  std::wstring id;
  std::wstring description;
  ULONG status;
  ULONG problem;
};

// A function-local static, keyed by instance id and shared by the registration helper and the
// status seam.
std::map<std::wstring, DeviceScript>& Devices() {
  static std::map<std::wstring, DeviceScript> devices;
  return devices;
}
// A nonzero value makes every status read fail with that code before any lookup, which is how
// tests force Win32 failures.
DWORD statusFailure = 0;

// Resolves the device node to its instance id and answers from Devices(). A node whose id cannot
// be read gives CR_NO_SUCH_DEVNODE. A registered id missing from the map reads as status 0,
// problem 0.
DWORD WINAPI ScriptedStatus(PULONG status, PULONG problem, DWORD devInst, ULONG) {
  if (statusFailure != 0) return statusFailure;
  wchar_t id[MAX_DEVICE_ID_LEN] = {};
  if (CM_Get_Device_IDW(devInst, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return CR_NO_SUCH_DEVNODE;
  const auto found = Devices().find(id);
  *status = found == Devices().end() ? 0 : found->second.status;
  *problem = found == Devices().end() ? 0 : found->second.problem;
  return CR_SUCCESS;
}

void RemoveTestDevices() { Kestrel::Testing::RemoveTestDevices(kEnumerator); }

// The map entry is added only after registration succeeds; a failed ASSERT returns from this
// helper alone.
void RegisterDevice(const DeviceScript& device) {
  ASSERT_TRUE(Kestrel::Testing::RegisterTestDevice(device.id, device.description));
  Devices()[device.id] = device;
}

// Both counters are reset in DeviceList::SetUp and count destructor runs.
int destroyed = 0;
int managersDestroyed = 0;

// One address of the adapter named in the list, with scripted origins:
// Wine reports DHCP origins for every address.
struct OriginScript {
  std::string adapterName;
  int family = AF_INET6;
  IP_PREFIX_ORIGIN prefixOrigin = IpPrefixOriginWellKnown;
  IP_SUFFIX_ORIGIN suffixOrigin = IpSuffixOriginLinkLayerAddress;
} origins;

// Stands in for GetAdaptersAddresses. A buffer smaller than List gets the needed size and
// ERROR_BUFFER_OVERFLOW, so the caller retries. On the retry, one adapter with one unicast address
// and one DNS server is built inside the caller's buffer.
ULONG WINAPI OneAddress(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES buffer, PULONG size) {
  struct List {
    IP_ADAPTER_ADDRESSES adapter;
    IP_ADAPTER_UNICAST_ADDRESS unicast;
    SOCKADDR_INET address;
    IP_ADAPTER_DNS_SERVER_ADDRESS dns;
    SOCKADDR_INET dnsAddress;
    char name[64];
  };
  if (*size < sizeof(List)) {
    *size = sizeof(List);
    return ERROR_BUFFER_OVERFLOW;
  }
  // Placement new value-initialises List, so every field not set below is zero. The inner pointers
  // all point into this same buffer.
  auto* list = new (buffer) List();
  // The 64-character field holds the 38-character GUID strings used in these tests.
  std::strcpy(list->name, origins.adapterName.c_str());
  list->adapter.AdapterName = list->name;
  list->adapter.OperStatus = IfOperStatusUp;
  // Only the family is set; the address bytes stay zero, since the tests read origins and family
  // alone.
  list->address.si_family = static_cast<ADDRESS_FAMILY>(origins.family);
  list->unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&list->address);
  list->unicast.PrefixOrigin = origins.prefixOrigin;
  list->unicast.SuffixOrigin = origins.suffixOrigin;
  list->adapter.FirstUnicastAddress = &list->unicast;
  // One DNS server, 192.0.2.53.
  list->dnsAddress.Ipv4.sin_family = AF_INET;
  // htonl puts the address into network byte order, as sin_addr expects.
  list->dnsAddress.Ipv4.sin_addr.s_addr = htonl(0xC0000235);
  list->dns.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&list->dnsAddress);
  list->adapter.FirstDnsServerAddress = &list->dns;
  return NO_ERROR;
}

// Fixed answers for every abstract member. Tests flip the public fields `dhcp`, `config`,
// `scriptedAddresses` and `ipHelperMissing` to steer the base class's own logic.
class TestAdapter : public NetworkInterface {
 public:
  TestAdapter(const DeviceInfoSet& list, const DeviceInfo& device) : NetworkInterface(list, device) {
    // AdapterName() later returns this value; for 0001 the test expects kAdapterA's GUID.
    adapterName_ = FindAdapterInstanceGuid(deviceInstanceId_);
  }
  ~TestAdapter() override { ++destroyed; }
  bool IsDeviceWorking() override { return true; }
  bool SetInterfaceEnabled(bool) override { return false; }
  bool IsPlatformCapable() override { return false; }
  bool IsWireless() override { return false; }
  bool IsProtocolUsable(ProtocolKind) override { return false; }
  bool IsProtocolInstalled(ProtocolKind) override { return true; }
  HRESULT InstallProtocol(bool, ProtocolKind) override { return E_NOTIMPL; }
  bool IsProtocolEnabled(ProtocolKind) override { return true; }
  bool EnableProtocol(bool, ProtocolKind) override { return false; }
  bool SetDhcpAddress() override { return false; }
  bool IsDhcpEnabled() override { return dhcp; }
  bool SetStaticAddress(const IpAddress&, const IpAddress&) override { return false; }
  bool SetStaticAddresses(const std::vector<IpAddress>&, const std::vector<IpAddress>&) override { return false; }
  bool AddIpAddress(const IpAddress&, const IpAddress&, bool) override { return false; }
  bool DeleteIpAddress(const IpAddress&) override { return false; }
  bool AddDnsAddress(const IpAddress&) override { return false; }
  bool DeleteDnsAddress(const IpAddress&) override { return false; }
  bool SetDnsAddresses(const std::vector<IpAddress>&) override { return false; }
  bool SetGateways(const std::vector<IpAddress>&, const std::vector<uint32_t>&) override { return false; }
  bool ReleaseAddress() override { return false; }
  bool RenewAddress() override { return false; }
  bool CanQueryOperStatus() override { return false; }
  bool IsOperational() override { return false; }
  bool GetWriteLockHolder(std::wstring&) override { return false; }
  // The base's HasValidDhcpAddress and GetAddressConfig read this, so setting `config` scripts
  // their answers.
  AddressConfig ReadAddressConfig() override { return config; }

  bool dhcp = true;
  AddressConfig config;
  bool scriptedAddresses = false;
  bool ipHelperMissing = false;

 protected:
  // Throwing here mimics a missing iphlpapi.dll. Otherwise the real table is kept, with only
  // GetAdaptersAddresses swapped for OneAddress.
  std::unique_ptr<IpHelper> LoadIpHelper() const override {
    // What the real table throws when iphlpapi.dll does not load.
    if (ipHelperMissing) throw Win32Exception("LoadLibrary", ERROR_MOD_NOT_FOUND);
    auto table = NetworkInterface::LoadIpHelper();
    if (scriptedAddresses) table->GetAdaptersAddresses = &OneAddress;
    return table;
  }
};

// Accepts the physical adapters of the configuration; makes at most
// `limit` adapter objects.
class TestManager : public NicManager {
 public:
  ~TestManager() override { ++managersDestroyed; }
  // Only adapters of the fake configuration are accepted; 0005 is registered but not in the tree,
  // so it is left out.
  bool IsOwnDevice(const DeviceInfo& device) override { return IsPhysicalAdapter(device.GetInstanceId()); }
  // `asked` counts every call and `made` only the objects built. A null return once `limit` is
  // reached ends the walk.
  NetworkInterface* CreateInterface(const DeviceInfoSet& list, const DeviceInfo& device) override {
    ++asked;
    if (made >= limit) return nullptr;
    ++made;
    return new TestAdapter(list, device);
  }
  int limit = 100;
  int made = 0;
  int asked = 0;
};

class TestFactory : public NicManagerFactory {
 public:
  // The tests expect Filled to update the new manager and, when that throws, to destroy it and
  // pass the exception on.
  NicManager* CreateManager() override { return Filled(new TestManager()); }
};

class DeviceList : public ::testing::Test {
 protected:
  // The fake tree is installed before anything creates a configuration. Old test devices are
  // removed before registering, so leftovers of an earlier run do not stay.
  void SetUp() override {
    OutstandingReferences() = 0;
    FakeTree::Current() = &tree;
    destroyed = 0;
    managersDestroyed = 0;
    statusFailure = 0;
    Devices().clear();
    RemoveTestDevices();
    // 0003 is hidden, 0004 has the removed-device problem, 0005 is not in the
    // configuration, 0002 is disabled (problem 22) but still an adapter.
    const DeviceScript devices[] = {
        {L"ROOT\\KESTRELTEST\\0005", L"Not configured", 0, 0},
        {L"ROOT\\KESTRELTEST\\0002", L"Second adapter", kDevNodeHasProblem, 22},
        {L"ROOT\\KESTRELTEST\\0003", L"Hidden adapter", kDevNodeNoShowInDm, 0},
        {L"ROOT\\KESTRELTEST\\0001", L"First adapter", 0, 0},
        {L"ROOT\\KESTRELTEST\\0004", L"Gone adapter", kDevNodeHasProblem, 0xFFFFFFFF},
    };
    for (const DeviceScript& device : devices) RegisterDevice(device);
    // The hidden and the gone device are adapters of the configuration too.
    hidden = tree.adapterA;
    hidden.pnpId = L"ROOT\\KESTRELTEST\\0003";
    gone = tree.adapterA;
    gone.pnpId = L"ROOT\\KESTRELTEST\\0004";
    tree.adapterClass.components = {&tree.adapterB, &hidden, &gone, &tree.adapterA};
  }
  void TearDown() override {
    RemoveTestDevices();
    // Every reference the fake configuration handed out must have been given back by the end of
    // the test.
    EXPECT_EQ(OutstandingReferences(), 0);
    FakeTree::Current() = nullptr;
  }

  FakeTree tree;
  Kestrel::Testing::FakeComponent hidden, gone;
  // Scoped replacements, restored when the fixture is destroyed, after TearDown has run.
  ScopedNetCfgCreator creator{&FakeTree::Create};
  ConfigManager::ScopedStatusFunction status{&ScriptedStatus};
};

// Adapters() iterates in key order, so the ids come back sorted.
std::vector<std::wstring> Ids(const NicManager& manager) {
  std::vector<std::wstring> ids;
  for (const auto& entry : manager.Adapters()) ids.push_back(entry.second->GetDeviceInstanceId());
  return ids;
}

}  // namespace

// 0003 is hidden, 0004 gone and 0005 unconfigured, so only 0001 and 0002 remain; 0002 stays
// despite problem 22.
TEST_F(DeviceList, ManagerListsAcceptedAdaptersInInstanceIdOrder) {
  TestManager manager;
  EXPECT_TRUE(manager.Update());
  EXPECT_EQ(Ids(manager), (std::vector<std::wstring>{L"ROOT\\KESTRELTEST\\0001", L"ROOT\\KESTRELTEST\\0002"}));
  const NetworkInterface* first = manager.Adapters().begin()->second;
  EXPECT_EQ(first->GetDescription(), L"First adapter");
  EXPECT_STREQ(first->PeekDeviceInstanceId(), L"ROOT\\KESTRELTEST\\0001");
  EXPECT_EQ(first->AdapterName(), L"{0A0A0A0A-1111-2222-0102-030405060708}");
  EXPECT_EQ(first->GetInterfaceIndex(), -1);
  EXPECT_EQ(first->GetReservedValue(), 0);

  // Objects end through the base.
  manager.Clear();
  EXPECT_TRUE(manager.Adapters().empty());
  EXPECT_EQ(destroyed, 2);
}

// With limit 1, 0001 is made, and the second request returns null; `asked` is 2 because both
// accepted devices were offered.
TEST_F(DeviceList, WalkStopsWhenNoObjectIsMadeAndFailsOnStatusErrors) {
  TestManager manager;
  manager.limit = 1;
  EXPECT_TRUE(manager.Update());
  // The first accepted device in the list's order is kept; the walk ends
  // at the second.
  EXPECT_EQ(manager.Adapters().size(), 1u);
  EXPECT_EQ(manager.asked, 2);
  manager.Clear();

  // Every status read now fails, so Update returns false and leaves no adapters behind.
  statusFailure = CR_NO_SUCH_DEVNODE;
  manager.limit = 100;
  EXPECT_FALSE(manager.Update());
  EXPECT_TRUE(manager.Adapters().empty());
}

TEST_F(DeviceList, FactoryFillsAndEndsItsManager) {
  TestFactory factory;
  NicManager* manager = factory.CreateManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Adapters().size(), 2u);
  factory.DestroyManager(manager);
  EXPECT_EQ(destroyed, 2);
  // DestroyManager accepts null.
  factory.DestroyManager(nullptr);
}

// A device description stored as a number: reading it throws "not
// implemented", which is no Win32Exception and so passes the walk.
void SetNumberDescription(const std::wstring& id) {
  // Writes the number 1 as DeviceDesc under the device's Enum key.
  RegistryStorage(L"HKLM\\System\\CurrentControlSet\\Enum\\" + id, false)
      .Write(L"DeviceDesc", IO::StorageData(static_cast<uint32_t>(1)));
}

// 0001 is made before the walk reaches 0002 and throws std::logic_error. The exception leaves
// CreateManager, taking the manager and that one adapter with it.
TEST_F(DeviceList, FillThatThrowsTakesTheManagerWithIt) {
  // The walk meets 0001 first.
  SetNumberDescription(L"ROOT\\KESTRELTEST\\0002");
  TestFactory factory;
  EXPECT_THROW(factory.CreateManager(), std::logic_error);
  EXPECT_EQ(managersDestroyed, 1);
  // The adapter made before the throw went with it.
  EXPECT_EQ(destroyed, 1);
}

TEST_F(DeviceList, UpdateSeesAdaptersAddedSince) {
  TestManager manager;
  ASSERT_TRUE(manager.Update());
  EXPECT_EQ(manager.Adapters().size(), 2u);
  // A local component whose pointer goes into the fixture's tree; it lives until the end of the
  // test.
  Kestrel::Testing::FakeComponent later = tree.adapterA;
  later.pnpId = L"ROOT\\KESTRELTEST\\0006";
  tree.adapterClass.components.push_back(&later);
  RegisterDevice({later.pnpId, L"Later adapter", 0, 0});
  manager.Clear();
  ASSERT_TRUE(manager.Update());
  EXPECT_EQ(Ids(manager), (std::vector<std::wstring>{L"ROOT\\KESTRELTEST\\0001", L"ROOT\\KESTRELTEST\\0002",
                                                     L"ROOT\\KESTRELTEST\\0006"}));
  manager.Clear();
}

TEST_F(DeviceList, DevicesAndTheirProperties) {
  // A list over the network adapter class.
  const DeviceInfoSet list(NetworkAdapterClassGuid(), L"", nullptr);
  EXPECT_EQ(list.Flags(), static_cast<DWORD>(DIGCF_PRESENT | DIGCF_PROFILE));
  const auto found = list.Find(L"ROOT\\KESTRELTEST\\0003", nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetDescription(), L"Hidden adapter");
  // Find is case-sensitive: a lower-case spelling of a present id finds nothing.
  EXPECT_EQ(list.Find(L"root\\kestreltest\\0003", nullptr), nullptr);
  // A null callback is refused by throwing, not by a return code.
  EXPECT_THROW(list.Enumerate(nullptr, nullptr, &destroyed), std::invalid_argument);

  // Text properties up to 1,023 characters are read whole; longer ones fail.
  const std::wstring fits(1023, L'd');
  const std::wstring tooLong(1024, L'e');
  SP_DEVINFO_DATA data = found->Data();
  for (const std::wstring* text : {&fits, &tooLong}) {
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(list.Handle(), &data, SPDRP_FRIENDLYNAME,
                                                  reinterpret_cast<const BYTE*>(text->c_str()),
                                                  static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t))));
    if (text == &fits) {
      EXPECT_EQ(found->GetRegistryProperty(SPDRP_FRIENDLYNAME), fits);
    } else {
      EXPECT_THROW(found->GetRegistryProperty(SPDRP_FRIENDLYNAME), Win32Exception);
    }
  }
  const DWORD flags = 0;
  ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(list.Handle(), &data, SPDRP_CONFIGFLAGS,
                                                reinterpret_cast<const BYTE*>(&flags), sizeof(flags)));
  // A number-typed property is refused with std::logic_error.
  EXPECT_THROW(found->GetRegistryProperty(SPDRP_CONFIGFLAGS), std::logic_error);
  // Repeats the read to tell the two exception types apart and to check the message text.
  try {
    found->GetRegistryProperty(SPDRP_CONFIGFLAGS);
  } catch (const Win32Exception&) {
    ADD_FAILURE() << "a number property is refused, not a failed read";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "not implemented");
  }
  // A property never set on the device fails as a Win32 read.
  EXPECT_THROW(found->GetRegistryProperty(SPDRP_LOCATION_INFORMATION), Win32Exception);
  EXPECT_THROW(DeviceInfo(list.Handle(), L"ROOT\\KESTRELTEST\\9999", nullptr), Win32Exception);
}

TEST_F(DeviceList, BaseAnswersFromTheAdapterState) {
  TestManager manager;
  ASSERT_TRUE(manager.Update());
  auto* adapter = static_cast<TestAdapter*>(manager.Adapters().begin()->second);
  // IsDhcpReady follows IsDhcpEnabled, which returns the `dhcp` field.
  EXPECT_TRUE(adapter->IsDhcpReady());
  adapter->dhcp = false;
  EXPECT_FALSE(adapter->IsDhcpReady());

  EXPECT_FALSE(adapter->HasValidDhcpAddress());
  adapter->config.dhcpSet.addresses = {IpAddress::Parse(L"10.0.0.5")};
  EXPECT_TRUE(adapter->HasValidDhcpAddress());
  EXPECT_EQ(adapter->GetAddressConfig().dhcpSet.addresses.size(), 1u);
  adapter->config.dhcpSet.addresses.push_back(IpAddress::Parse(L"169.254.3.4"));
  EXPECT_FALSE(adapter->HasValidDhcpAddress());
  adapter->config.dhcpSet.addresses = {IpAddress()};
  EXPECT_FALSE(adapter->HasValidDhcpAddress());

  // Kind 2 answers false, before any address is scripted.
  EXPECT_FALSE(adapter->IsAddressAssigned(2));
  adapter->scriptedAddresses = true;
  // Must match the name the adapter resolved for 0001, or OneAddress's adapter is not this one.
  origins.adapterName = "{0A0A0A0A-1111-2222-0102-030405060708}";
  struct Case {
    int family;
    IP_PREFIX_ORIGIN prefix;
    IP_SUFFIX_ORIGIN suffix;
    bool ipv4, ipv6;
  } cases[] = {
      {AF_INET6, IpPrefixOriginWellKnown, IpSuffixOriginLinkLayerAddress, false, false},
      {AF_INET6, IpPrefixOriginRouterAdvertisement, IpSuffixOriginLinkLayerAddress, false, true},
      {AF_INET6, IpPrefixOriginManual, IpSuffixOriginManual, false, true},
      {AF_INET6, IpPrefixOriginDhcp, IpSuffixOriginDhcp, false, false},
      {AF_INET, IpPrefixOriginDhcp, IpSuffixOriginDhcp, true, false},
      {AF_INET, IpPrefixOriginManual, IpSuffixOriginManual, true, false},
      {AF_INET, IpPrefixOriginWellKnown, IpSuffixOriginWellKnown, false, false},
      {AF_INET, IpPrefixOriginWellKnown, IpSuffixOriginLinkLayerAddress, false, false},
  };
  for (const Case& c : cases) {
    origins.family = c.family;
    origins.prefixOrigin = c.prefix;
    origins.suffixOrigin = c.suffix;
    EXPECT_EQ(adapter->IsAddressAssigned(0), c.ipv4) << c.family << " " << c.prefix << "/" << c.suffix;
    EXPECT_EQ(adapter->IsAddressAssigned(1), c.ipv6) << c.family << " " << c.prefix << "/" << c.suffix;
  }
  EXPECT_FALSE(adapter->IsResolverInstalled());
  EXPECT_TRUE(adapter->IsRebootRequired(static_cast<HRESULT>(0x0004A020)));
  EXPECT_TRUE(adapter->IsRebootRequired(static_cast<HRESULT>(0x8004A025)));
  EXPECT_FALSE(adapter->IsRebootRequired(S_OK));
  EXPECT_FALSE(adapter->IsRebootRequired(static_cast<HRESULT>(0x8004A024)));
  // S_FALSE counts as success and E_FAIL does not.
  EXPECT_TRUE(adapter->IsSucceeded(S_FALSE));
  EXPECT_FALSE(adapter->IsSucceeded(E_FAIL));
}

// The media subtype of an adapter's connection key; 0 removes the key.
void SetMediaSubType(const std::wstring& adapterName, uint32_t subtype) {
  const std::wstring network =
      L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  // 0 deletes the adapter's whole key under the network class key rather than writing a value.
  if (subtype == 0) {
    RegistryStorage(network, false).DeleteKey(adapterName, true);
    return;
  }
  RegistryStorage(network + L"\\" + adapterName + L"\\Connection", false)
      .Write(L"MediaSubType", IO::StorageData(subtype));
}

const wchar_t kAdapterA[] = L"{0A0A0A0A-1111-2222-0102-030405060708}";
const wchar_t kAdapterB[] = L"{0B0B0B0B-3333-4444-090A-0B0C0D0E0F10}";

// Collects the map keys, which are the instance ids. A factory that makes no manager yields an
// empty list.
std::vector<std::wstring> AdapterIds(NicManagerFactory& factory) {
  NicManager* manager = factory.CreateManager();
  std::vector<std::wstring> ids;
  if (manager == nullptr) return ids;
  for (const auto& entry : manager->Adapters()) ids.push_back(entry.first);
  factory.DestroyManager(manager);
  return ids;
}

// The 2000, Vista and 7 factories take both adapters whatever the media subtype.
TEST_F(DeviceList, VersionManagersTakeTheirAdapters) {
  const std::vector<std::wstring> both = {L"ROOT\\KESTRELTEST\\0001", L"ROOT\\KESTRELTEST\\0002"};
  NicWin2000ManagerFactory win2000;
  NicWinVistaManagerFactory vista;
  NicWin7ManagerFactory win7;
  EXPECT_EQ(AdapterIds(win2000), both);
  EXPECT_EQ(AdapterIds(vista), both);
  EXPECT_EQ(AdapterIds(win7), both);

  // XP takes wired (1) and wireless (2) adapters only.
  NicWinXpManagerFactory xp;
  struct Case {
    uint32_t a, b;
    std::vector<std::wstring> ids;
  } cases[] = {{1, 2, both}, {3, 2, {both[1]}}, {0, 1, {both[1]}}, {0, 0, {}}};
  for (const Case& c : cases) {
    SetMediaSubType(kAdapterA, c.a);
    SetMediaSubType(kAdapterB, c.b);
    EXPECT_EQ(AdapterIds(xp), c.ids) << c.a << "/" << c.b;
  }
  // A is wireless and B wired. The first adapter in id order is 0001, which resolves to A.
  SetMediaSubType(kAdapterA, 2);
  SetMediaSubType(kAdapterB, 1);
  NicManager* manager = xp.CreateManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->Adapters().begin()->second->IsWireless());
  EXPECT_FALSE(std::next(manager->Adapters().begin())->second->IsWireless());
  xp.DestroyManager(manager);
  // The keys are removed again so later tests see no media subtype.
  SetMediaSubType(kAdapterA, 0);
  SetMediaSubType(kAdapterB, 0);

  // Win7's factory builds Vista objects: IPv6 counts as installed there.
  tree.protocolClass.components = {&tree.tcpip};
  manager = win7.CreateManager();
  ASSERT_NE(manager, nullptr);
  NetworkInterface* first = manager->Adapters().begin()->second;
  EXPECT_NE(dynamic_cast<Implements::WinVistaImpl*>(first), nullptr);
  EXPECT_EQ(first->AdapterName(), kAdapterA);
  // Counting initialisations before the calls shows that neither IPv6 call opens a configuration
  // context.
  const int contexts = tree.netCfg.initializes;
  EXPECT_TRUE(first->IsProtocolInstalled(1));
  EXPECT_EQ(first->InstallProtocol(true, 1), S_OK);
  // Removal of IPv6 is refused with E_NOTIMPL.
  EXPECT_EQ(first->InstallProtocol(false, 1), E_NOTIMPL);
  EXPECT_EQ(tree.netCfg.initializes, contexts) << "IPv6 on Vista needs no configuration context";
  win7.DestroyManager(manager);

  // The 2000 manager reports IPv6 absent and refuses to install it, leaving the protocol class
  // untouched.
  manager = win2000.CreateManager();
  first = manager->Adapters().begin()->second;
  EXPECT_FALSE(first->IsProtocolInstalled(1));
  EXPECT_EQ(first->InstallProtocol(true, 1), E_NOTIMPL);
  EXPECT_TRUE(tree.protocolClass.installed.empty()) << "IPv4 stays untouched when IPv6 was asked for";
  win2000.DestroyManager(manager);
}

TEST_F(DeviceList, AdapterStateAndTheWriteLock) {
  NicWinVistaManagerFactory vista;
  NicManager* manager = vista.CreateManager();
  ASSERT_NE(manager, nullptr);
  // at() throws if the id is missing, so these lines also check that both adapters are present.
  NetworkInterface* first = manager->Adapters().at(L"ROOT\\KESTRELTEST\\0001");
  NetworkInterface* disabled = manager->Adapters().at(L"ROOT\\KESTRELTEST\\0002");
  EXPECT_TRUE(first->IsDeviceWorking());
  EXPECT_FALSE(disabled->IsDeviceWorking());
  statusFailure = CR_NO_SUCH_DEVNODE;
  // A failing status read throws rather than reporting a broken device.
  EXPECT_THROW(first->IsDeviceWorking(), Win32Exception);
  statusFailure = 0;

  std::wstring holder;
  EXPECT_FALSE(first->GetWriteLockHolder(holder));
  // Another program now holds the write lock.
  tree.netCfg.otherHolder = L"Other Setup";
  EXPECT_TRUE(first->GetWriteLockHolder(holder));
  EXPECT_EQ(holder, L"Other Setup");
  // A held lock refuses changes at once.
  EXPECT_EQ(first->InstallProtocol(true, 0), E_ACCESSDENIED);
  EXPECT_FALSE(first->EnableProtocol(false, 1));
  tree.netCfg.otherHolder.clear();

  EXPECT_TRUE(first->IsProtocolEnabled(1));
  EXPECT_FALSE(disabled->IsProtocolEnabled(1));
  EXPECT_TRUE(first->EnableProtocol(true, 1));
  // Enabling a protocol that is already enabled applies nothing.
  EXPECT_EQ(tree.netCfg.applies, 0);
  EXPECT_TRUE(disabled->EnableProtocol(true, 1));
  // Enabling on the disabled adapter applies exactly once.
  EXPECT_EQ(tree.netCfg.applies, 1);
  EXPECT_TRUE(disabled->IsProtocolEnabled(1));
  EXPECT_TRUE(first->IsPlatformCapable());
  EXPECT_TRUE(first->CanQueryOperStatus());
  vista.DestroyManager(manager);
}

TEST(CarrierResolver, VersionComparedPartByPart) {
  const uint16_t minimum[4] = {1, 1, 2, 24};
  struct Case {
    const wchar_t* version;
    bool atLeast;
  } cases[] = {{L"1.1.2.24", true}, {L"1.1.2.23", false}, {L"1.1.3.0", true}, {L"1.0.9.99", false},
               {L"2.0.0.0", true},  {L"1.1.2", false},    {L"", false},        {L"1.1.10.1", true}};
  for (const Case& c : cases)
    EXPECT_EQ(Implements::IsVersionAtLeast(c.version, minimum), c.atLeast) << c.version;
}

TEST(Ipv6Renewal, CommandByPlatform) {
  struct Case {
    TZelPlatformCode code;
    const wchar_t* command;
  } cases[] = {
      {kPlatformWin2000, L""}, {kPlatformNt4, L""},
      {kPlatformWinXp, L"netsh interface ipv6 renew"}, {kPlatformNt52, L"netsh interface ipv6 renew"},
      {kPlatformVista, L"ipconfig /renew6"}, {kPlatformWin7, L"ipconfig /renew6"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ipv6RenewalCommand(c.code), c.command) << c.code;
}

namespace {

// The messages of the debug-log records written meanwhile.
class ScopedLogCapture {
 public:
  // Installs Capture and keeps the previous output for the destructor to put back. It also clears
  // parts left over from an earlier capture.
  ScopedLogCapture() : previous_(SetDebugOutput(&Capture)) { Parts().clear(); }
  ~ScopedLogCapture() { SetDebugOutput(previous_); }
  static std::vector<std::wstring> Messages() {
    std::vector<std::wstring> messages;
    // Takes parts 1, 4, 7 and so on, so it assumes each record reaches the output as three writes
    // with the message in the middle.
    for (size_t i = 1; i < Parts().size(); i += 3) messages.push_back(Parts()[i]);
    return messages;
  }

 private:
  // Capture is a plain function pointer without state, so the parts live in a function-local
  // static.
  static std::vector<std::wstring>& Parts() {
    static std::vector<std::wstring> parts;
    return parts;
  }
  static void Capture(const wchar_t* text) { Parts().emplace_back(text); }
  DebugOutput previous_;
};

// A manager record over a manager of the test's own, as the exports see one.
struct HandMadeRecord {
  // Reserving first means push_back never reallocates, so the addresses stored in `nics` stay
  // valid. The record owns no adapter; the manager must outlive it.
  explicit HandMadeRecord(const NicManager& manager) {
    handles.reserve(manager.Adapters().size());
    for (const auto& entry : manager.Adapters()) {
      handles.push_back(TZelNic{entry.second, {}});
      nics[entry.first] = &handles.back();
    }
    record.nics = &nics;
  }
  std::vector<TZelNic> handles;
  Kestrel::Zel::NicMap nics;
  TZelNicManager record = {};
};

int32_t Collect(TZelNic* nic, void* user) {
  static_cast<std::vector<TZelNic*>*>(user)->push_back(nic);
  return 0;
}

}  // namespace

TEST_F(DeviceList, ManagerExportsOverTheVersionManager) {
  TZelNicManager* manager = nullptr;
  // Made over the fixture's fake tree and registered devices, so it lists 0001 and 0002.
  ASSERT_EQ(TZelNicWin7Manager_New(&manager), ZEL_OK);
  std::vector<TZelNic*> nics;
  EXPECT_EQ(TZelNicManager_Enumerate(manager, &Collect, &nics), ZEL_OK);
  EXPECT_EQ(nics.size(), 2u);

  // Adapters added since appear after the update.
  Kestrel::Testing::FakeComponent later = tree.adapterA;
  later.pnpId = L"ROOT\\KESTRELTEST\\0006";
  tree.adapterClass.components.push_back(&later);
  RegisterDevice({later.pnpId, L"Later adapter", 0, 0});
  // The new device is unknown until the next Update.
  EXPECT_EQ(TZelNicManager_GetNic(manager, later.pnpId.c_str()), nullptr);
  ASSERT_EQ(TZelNicManager_Update(manager), ZEL_OK);
  EXPECT_NE(TZelNicManager_GetNic(manager, later.pnpId.c_str()), nullptr);

  // An update whose walk throws hands out no handle to the adapters it ended.
  SetNumberDescription(L"ROOT\\KESTRELTEST\\0001");
  // The update fails at 0001. Afterwards no handle is left, not even for 0002, and Enumerate
  // succeeds over an empty list.
  EXPECT_EQ(TZelNicManager_Update(manager), ZEL_E_FAILED);
  EXPECT_EQ(TZelNicManager_GetNic(manager, L"ROOT\\KESTRELTEST\\0001"), nullptr);
  EXPECT_EQ(TZelNicManager_GetNic(manager, L"ROOT\\KESTRELTEST\\0002"), nullptr);
  nics.clear();
  EXPECT_EQ(TZelNicManager_Enumerate(manager, &Collect, &nics), ZEL_OK);
  EXPECT_TRUE(nics.empty());
  // The Win2000 delete export ends a manager made by the Win7 export.
  EXPECT_EQ(TZelNicWin2000Manager_Delete(manager), ZEL_OK);
}

// A callback that throws ends the walk with -5; nothing crosses the export.
TEST_F(DeviceList, EnumerateCallbackThatThrows) {
  TZelNicManager* manager = nullptr;
  ASSERT_EQ(TZelNicWin7Manager_New(&manager), ZEL_OK);
  int calls = 0;
  // Captureless, so it converts to the export's callback pointer type.
  const auto throwing = [](TZelNic*, void* user) -> int32_t {
    ++*static_cast<int*>(user);
    throw std::runtime_error("caller's fault");
  };
  EXPECT_EQ(TZelNicManager_Enumerate(manager, throwing, &calls), ZEL_E_FAILED);
  // One call only: the walk stops at the first throw.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(TZelNicWin2000Manager_Delete(manager), ZEL_OK);
}

TEST_F(DeviceList, ManagerWhoseWalkThrowsIsNotMade) {
  SetNumberDescription(L"ROOT\\KESTRELTEST\\0001");
  const ScopedLogCapture log;
  // Preset to a non-null value so the test sees that a failing New writes null.
  TZelNicManager* manager = reinterpret_cast<TZelNicManager*>(1);
  EXPECT_EQ(TZelNicWin7Manager_New(&manager), ZEL_E_FAILED);
  EXPECT_EQ(manager, nullptr);
  // Three records, in this order, from one failed construction.
  EXPECT_EQ(ScopedLogCapture::Messages(),
            (std::vector<std::wstring>{L"failed to create object.", L"TZelNicManager_Initialize",
                                       L"TZelNicWin7Manager_Initialize"}));
}

TEST_F(DeviceList, FailedAddressQueryIsNoAnswer) {
  TestManager manager;
  ASSERT_TRUE(manager.Update());
  HandMadeRecord made(manager);
  // Every adapter now throws when loading IP Helper, so both exports must fail and leave
  // `assigned` at 9.
  for (const auto& entry : manager.Adapters()) static_cast<TestAdapter*>(entry.second)->ipHelperMissing = true;
  uint8_t assigned = 9;
  EXPECT_EQ(TZelNicManager_IsAddressAssigned(&made.record, ZEL_PROTOCOL_IPV6, &assigned), ZEL_E_FAILED);
  EXPECT_EQ(TZelNic_IsAddressAssigned(made.handles.data(), ZEL_PROTOCOL_IPV4, &assigned), ZEL_E_FAILED);
  EXPECT_EQ(assigned, 9);
  manager.Clear();
}

// Codes 0 to 14: managers for 2000, XP, Vista and 7 only; the others name
// their code, and Release leaves a manager alone for them.
TEST_F(DeviceList, FactoryByPlatformCode) {
  for (int32_t code = 0; code <= 14; ++code) {
    SCOPED_TRACE(code);
    // Codes 9, 10, 12 and 13 get managers. Codes 1 to 13 log "unsupported OS [n]" and 0 and 14 log
    // "unknown OS [n]"; code 11 logs "unsupported OS [11]".
    const bool supported = code == 9 || code == 10 || code == 12 || code == 13;
    const std::wstring record = code >= 1 && code <= 13 ? L"unsupported OS [" + std::to_wstring(code) + L"]"
                                                        : L"unknown OS [" + std::to_wstring(code) + L"]";
    // A factory record built directly with the platform code as its only field.
    TZelNicManagerFactory factory = {code};
    const ScopedLogCapture log;
    TZelNicManager* manager = TZelNicManagerFactory_Create(&factory);
    EXPECT_EQ(manager != nullptr, supported);
    EXPECT_EQ(ScopedLogCapture::Messages(), supported ? std::vector<std::wstring>{} : std::vector<std::wstring>{record});
    if (supported) {
      TZelNicManagerFactory_Release(&factory, manager);
      continue;
    }
    TZelNicManager* made = nullptr;
    ASSERT_EQ(TZelNicWin7Manager_New(&made), ZEL_OK);
    TZelNicManagerFactory_Release(&factory, made);
    EXPECT_EQ(ScopedLogCapture::Messages(), (std::vector<std::wstring>{record, record}));
    EXPECT_EQ(TZelNicWin2000Manager_Delete(made), ZEL_OK);
  }
}

namespace {

std::vector<TZelNicAddressInfo> seenAddresses;
std::vector<TZelIpAddr> seenServers;
int32_t addressAnswer = 0;

// Copies each address seen and answers with addressAnswer, which decides whether the walk goes on.
int32_t SeeAddress(const TZelNicAddressInfo* info, void*) {
  seenAddresses.push_back(*info);
  return addressAnswer;
}
int32_t SeeServer(const TZelIpAddr* server, void*) {
  seenServers.push_back(*server);
  return addressAnswer;
}

}  // namespace

// The walks end at any nonzero answer; only answers other than ZEL_STOP are
// logged, and the result is 0 either way.
TEST_F(DeviceList, AddressAndDnsWalks) {
  TestManager manager;
  ASSERT_TRUE(manager.Update());
  HandMadeRecord made(manager);
  TZelNic* nic = made.nics.at(L"ROOT\\KESTRELTEST\\0001");
  static_cast<TestAdapter*>(nic->nic)->scriptedAddresses = true;
  origins.adapterName = "{0A0A0A0A-1111-2222-0102-030405060708}";
  origins.family = AF_INET6;
  struct Case {
    IP_PREFIX_ORIGIN prefix;
    IP_SUFFIX_ORIGIN suffix;
    int32_t answer;
    int32_t origin;
    bool logged;
  } cases[] = {
      {IpPrefixOriginWellKnown, IpSuffixOriginLinkLayerAddress, 0, 5, false},
      {IpPrefixOriginRouterAdvertisement, IpSuffixOriginRandom, ZEL_STOP, 4, false},
      {IpPrefixOriginDhcp, IpSuffixOriginDhcp, 7, 0, true},
      {IpPrefixOriginManual, IpSuffixOriginManual, -5, 1, true},
  };
  const std::vector<std::wstring> stopped = {L"Stop enumeration by handling some error."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    origins.prefixOrigin = c.prefix;
    origins.suffixOrigin = c.suffix;
    addressAnswer = c.answer;
    seenAddresses.clear();
    seenServers.clear();
    const ScopedLogCapture log;
    // The result is ZEL_OK whatever the callback answers, and the one address is seen in every
    // case.
    EXPECT_EQ(TZelNic_EnumerateAddressInfo(nic, &SeeAddress, nullptr), ZEL_OK);
    ASSERT_EQ(seenAddresses.size(), 1u);
    EXPECT_EQ(seenAddresses[0].address.type, 6);
    EXPECT_EQ(seenAddresses[0].origin, c.origin);
    EXPECT_EQ(TZelNic_EnumerateDnsAddress(nic, &SeeServer, nullptr), ZEL_OK);
    ASSERT_EQ(seenServers.size(), 1u);
    EXPECT_EQ(seenServers[0].type, 4);
    EXPECT_EQ(std::vector<uint8_t>(seenServers[0].address, seenServers[0].address + 4),
              (std::vector<uint8_t>{192, 0, 2, 53}));
    std::vector<std::wstring> expected;
    // One record per walk, address and DNS, for the answers 7 and -5.
    if (c.logged) expected = {stopped[0], stopped[0]};
    EXPECT_EQ(ScopedLogCapture::Messages(), expected);
  }
  EXPECT_EQ(TZelNic_EnumerateAddressInfo(nic, nullptr, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNic_EnumerateDnsAddress(nullptr, &SeeServer, nullptr), ZEL_E_INVALID_ARGUMENT);
  manager.Clear();
}

namespace {

// The shared IP Helper table answers with the two adapters, kAdapterA at
// index 42 and kAdapterB at 43, and interfaces of the listed indexes;
// renewals are recorded.
std::vector<DWORD> renewed;
// The interface indexes that ListedInterfaces reports; an adapter's index missing here cannot be
// renewed.
std::vector<DWORD> interfaceIndexes;
DWORD renewResult = NO_ERROR;

// Answers the size query first, then fills two linked records. A is at index 42 and B at 43.
DWORD WINAPI TwoAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size) {
  if (buffer == nullptr || *size < 2 * sizeof(IP_ADAPTER_INFO)) {
    *size = 2 * sizeof(IP_ADAPTER_INFO);
    return ERROR_BUFFER_OVERFLOW;
  }
  buffer[0] = IP_ADAPTER_INFO{};
  buffer[1] = IP_ADAPTER_INFO{};
  std::strcpy(buffer[0].AdapterName, "{0A0A0A0A-1111-2222-0102-030405060708}");
  buffer[0].Index = 42;
  buffer[0].Next = &buffer[1];
  std::strcpy(buffer[1].AdapterName, "{0B0B0B0B-3333-4444-090A-0B0C0D0E0F10}");
  buffer[1].Index = 43;
  return NO_ERROR;
}
// Succeeds without filling the row.
DWORD WINAPI AnyIfEntry(PMIB_IFROW) { return NO_ERROR; }
DWORD WINAPI ListedInterfaces(PIP_INTERFACE_INFO buffer, PULONG size) {
  // Sized for two index entries.
  const ULONG needed = sizeof(IP_INTERFACE_INFO) + 2 * sizeof(IP_ADAPTER_INDEX_MAP);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  buffer->NumAdapters = static_cast<LONG>(interfaceIndexes.size());
  for (size_t i = 0; i < interfaceIndexes.size(); ++i) {
    buffer->Adapter[i] = IP_ADAPTER_INDEX_MAP{};
    buffer->Adapter[i].Index = interfaceIndexes[i];
  }
  return NO_ERROR;
}
// Records the index asked for and answers with renewResult.
DWORD WINAPI RecordRenewal(PIP_ADAPTER_INDEX_MAP entry) {
  renewed.push_back(entry->Index);
  return renewResult;
}

class ScopedSharedTable {
 public:
  // `table_` is declared before `saved_`, so the shared table is bound before the four current
  // pointers are saved. The destructor puts them back.
  ScopedSharedTable() : table_(IpHelper::Instance()), saved_{table_.GetAdaptersInfo, table_.GetIfEntry,
                                                               table_.GetInterfaceInfo, table_.IpRenewAddress} {
    table_.GetAdaptersInfo = &TwoAdaptersInfo;
    table_.GetIfEntry = &AnyIfEntry;
    table_.GetInterfaceInfo = &ListedInterfaces;
    table_.IpRenewAddress = &RecordRenewal;
  }
  ~ScopedSharedTable() {
    table_.GetAdaptersInfo = saved_.adaptersInfo;
    table_.GetIfEntry = saved_.ifEntry;
    table_.GetInterfaceInfo = saved_.interfaceInfo;
    table_.IpRenewAddress = saved_.renew;
  }

 private:
  IpHelper& table_;
  struct {
    IpHelper::GetAdaptersInfoFunction adaptersInfo;
    IpHelper::GetIfEntryFunction ifEntry;
    IpHelper::GetInterfaceInfoFunction interfaceInfo;
    IpHelper::IpAddressFunction renew;
  } saved_;
};

const wchar_t kTcpipInterfaces[] = L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

void SetDhcp(const std::wstring& adapterName, bool enabled) {
  // Writes EnableDHCP as 1 or 0 under the adapter's TCP/IP interface key.
  RegistryStorage(std::wstring(kTcpipInterfaces) + L"\\" + adapterName, false)
      .Write(L"EnableDHCP", IO::StorageData(static_cast<uint32_t>(enabled ? 1 : 0)));
}

}  // namespace

// Renewal asks only a working adapter with DHCP on, for the interface of its
// own index; the manager-wide renewal asks every adapter and logs the first
// failure once.
TEST_F(DeviceList, RenewalOfTheDhcpLease) {
  // Installed before the manager is made, so every IP Helper call in this test reaches the fakes.
  const ScopedSharedTable shared;
  renewed.clear();
  renewResult = NO_ERROR;
  TZelNicManager* manager = nullptr;
  ASSERT_EQ(TZelNicWin7Manager_New(&manager), ZEL_OK);
  TZelNic* first = TZelNicManager_GetNic(manager, L"ROOT\\KESTRELTEST\\0001");
  ASSERT_NE(first, nullptr);
  struct Case {
    const char* title;
    bool dhcpFirst, dhcpSecond, secondWorking;
    std::vector<DWORD> interfaces;
    DWORD answer;
    TZelResult first, manager;
    std::vector<DWORD> renewed;  // by both calls
  } cases[] = {
      {"DHCP off", false, false, true, {42, 43}, NO_ERROR, ZEL_E_FAILED, ZEL_E_FAILED, {}},
      {"working with DHCP", true, true, true, {42, 43}, NO_ERROR, ZEL_OK, ZEL_OK, {42, 42, 43}},
      {"later adapters asked after a failure", false, true, true, {42, 43}, NO_ERROR, ZEL_E_FAILED, ZEL_E_FAILED,
       {43}},
      {"disabled adapter", true, true, false, {42, 43}, NO_ERROR, ZEL_OK, ZEL_E_FAILED, {42, 42}},
      {"no interface of that index", true, true, true, {42}, NO_ERROR, ZEL_OK, ZEL_E_FAILED, {42, 42}},
      {"the system refusing", true, true, true, {42, 43}, ERROR_NOT_SUPPORTED, ZEL_E_FAILED, ZEL_E_FAILED,
       {42, 42, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetDhcp(kAdapterA, c.dhcpFirst);
    SetDhcp(kAdapterB, c.dhcpSecond);
    // Only the problem code changes; 0002's status flags stay as registered.
    Devices()[L"ROOT\\KESTRELTEST\\0002"].problem = c.secondWorking ? 0 : 22;
    interfaceIndexes = c.interfaces;
    renewResult = c.answer;
    renewed.clear();
    EXPECT_EQ(TZelNic_RenewAddress(first), c.first);
    // Capture starts after the per-adapter call, so only the manager-wide call's records are
    // compared.
    const ScopedLogCapture log;
    EXPECT_EQ(TZelNicManager_RenewAddress(manager, ZEL_PROTOCOL_IPV4), c.manager);
    EXPECT_EQ(renewed, c.renewed);
    // One record for the first failure, none for the later ones.
    EXPECT_EQ(ScopedLogCapture::Messages(), c.manager == ZEL_OK ? std::vector<std::wstring>{}
                                                                  : std::vector<std::wstring>{L"handled some error."});
  }
  EXPECT_EQ(TZelNic_RenewAddress(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNicManager_RenewAddress(nullptr, ZEL_PROTOCOL_IPV4), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNicManager_RenewAddress(manager, 2), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNicWin2000Manager_Delete(manager), ZEL_OK);
  // The EnableDHCP keys are removed so later tests see no DHCP setting.
  RegistryStorage(kTcpipInterfaces, false).DeleteKey(kAdapterA, true);
  RegistryStorage(kTcpipInterfaces, false).DeleteKey(kAdapterB, true);
}
