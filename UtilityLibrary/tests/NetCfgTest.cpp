/*
 * Checks the NetCfg wrapper, its component enumeration and binding walks, and the free lookup and
 * install helpers against a FakeTree. The fixture's ScopedNetCfgCreator member is given
 * FakeTree::Create, and SetUp points FakeTree::Current at the fixture's tree. TearDown requires
 * OutstandingReferences to be back at 0, so every test must hand back each interface it took.
 * Tests set and read the fake's fields (lockedBy, initializes, bindCalls, installResult and
 * others) to see what the wrapper called. The fixture-less tests at the end cover null-interface
 * defaults and one pass over the system's own configuration object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FakeNetCfg.h"
#include "UtilityLibrary/Nic/NetCfg.h"

using namespace Kestrel::Nic;
using Kestrel::Testing::FakeTree;
using Kestrel::Testing::InApartment;
using Kestrel::Testing::OutstandingReferences;

namespace {

class FakeConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    OutstandingReferences() = 0;
    FakeTree::Current() = &tree;
  }
  void TearDown() override {
    // Every interface handed out came back exactly once.
    EXPECT_EQ(OutstandingReferences(), 0);
    FakeTree::Current() = nullptr;
  }

  // Opens a read-only context with no lock client, finds the adapter by comparing interface
  // pointers with the fake component, and asks IsProtocolBound over its bindings. A missing
  // adapter fails the test and reads as false.
  bool Bound(const std::wstring& bindName, Kestrel::Testing::FakeComponent& adapter) {
    NetCfg context(false, L"", kWriteLockTimeoutMs);
    for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid()))
      if (component.Get() == static_cast<INetCfgComponent*>(&adapter))
        return component.WalkProtocolBindings(&NetCfgComponent::IsProtocolBound, bindName, true);
    ADD_FAILURE() << "adapter not listed";
    return false;
  }
  // Opens a write context, checks that the fake saw kWriteLockClient take the lock, then applies
  // action to the adapter's bindings. It returns what WalkProtocolBindings reports, or false when
  // the adapter is not listed.
  bool Change(NetCfgComponent::BindingAction action, const std::wstring& bindName,
              Kestrel::Testing::FakeComponent& adapter) {
    NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
    EXPECT_EQ(tree.netCfg.lockedBy, kWriteLockClient);
    for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid()))
      if (component.Get() == static_cast<INetCfgComponent*>(&adapter))
        return component.WalkProtocolBindings(action, bindName, true);
    return false;
  }

  // tree is declared before creator, so it is built first and destroyed last.
  FakeTree tree;
  ScopedNetCfgCreator creator{&FakeTree::Create};
};

}  // namespace

// A read-only context initialises once and takes no lock, so it has no holder. It lists the
// protocols in the fake's order, lists adapterB first among the adapters, and finds nothing under
// the null GUID. Leaving the scope uninitialises once.
TEST_F(FakeConfiguration, ContextOpensListsAndClosesCleanly) {
  {
    NetCfg context(false, L"", kWriteLockTimeoutMs);
    ASSERT_NE(context.Get(), nullptr);
    EXPECT_EQ(context.LockHolder(), nullptr);
    EXPECT_EQ(tree.netCfg.initializes, 1);
    std::vector<std::wstring> names;
    for (NetCfgComponent& component : context.EnumComponents(NetworkProtocolClassGuid()))
      names.push_back(GetBindName(component.Get()));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"TCPIP", L"Tcpip6"}));
    // Stopping early releases what was taken as well.
    for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid())) {
      EXPECT_EQ(GetPnpDevNodeId(component.Get()), tree.adapterB.pnpId);
      EXPECT_EQ(GetCharacteristics(component.Get()), static_cast<DWORD>(NCF_PHYSICAL));
      EXPECT_EQ(GetDeviceStatus(component.Get()), 0u);
      break;
    }
    EXPECT_TRUE(context.EnumComponents(NullGuid()).begin() == context.EnumComponents(NullGuid()).end());
  }
  EXPECT_EQ(tree.netCfg.uninitializes, 1);
  EXPECT_TRUE(tree.netCfg.lockedBy.empty());
}

// netCfg starts as 1 to show that a refused open writes null into it. The holder's name comes back
// as task memory, which the caller frees with CoTaskMemFree.
TEST_F(FakeConfiguration, WriteLockHeldByAnotherClient) {
  tree.netCfg.otherHolder = L"Another configuration program";
  INetCfg* netCfg = reinterpret_cast<INetCfg*>(1);
  LPWSTR holder = nullptr;
  EXPECT_EQ(OpenNetCfg(true, kWriteLockClient, &netCfg, kWriteLockTimeoutMs, &holder), NETCFG_E_NO_WRITE_LOCK);
  EXPECT_EQ(netCfg, nullptr);
  ASSERT_NE(holder, nullptr);
  EXPECT_STREQ(holder, L"Another configuration program");
  CoTaskMemFree(holder);
  {
    // A wrapper refused the lock has no object, exposes the holder's name and enumerates nothing.
    // initializes stays 0, so Initialize is never reached.
    NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
    EXPECT_EQ(context.Get(), nullptr);
    ASSERT_NE(context.LockHolder(), nullptr);
    EXPECT_STREQ(context.LockHolder(), L"Another configuration program");
    EXPECT_TRUE(context.EnumComponents(NetworkAdapterClassGuid()).begin() ==
                context.EnumComponents(NetworkAdapterClassGuid()).end());
  }
  EXPECT_EQ(tree.netCfg.initializes, 0);
  // A read-only context does not ask for the lock.
  NetCfg reader(false, L"", kWriteLockTimeoutMs);
  EXPECT_NE(reader.Get(), nullptr);
}

// A failed Initialize under the write lock must still release the lock, or lockedBy would stay
// set.
TEST_F(FakeConfiguration, FailedInitialiseGivesTheLockBack) {
  tree.netCfg.initializeResult = E_FAIL;
  {
    NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
    EXPECT_EQ(context.Get(), nullptr);
  }
  EXPECT_TRUE(tree.netCfg.lockedBy.empty());
}

// Each case on a thread without COM of its own, so that the context's
// CoInitialize is the thread's first and its CoUninitialize ends the
// apartment: the object has to be gone by then.
TEST_F(FakeConfiguration, ObjectIsReleasedInsideItsApartment) {
  struct Case {
    const char* title;
    bool writeLock;
    const wchar_t* otherHolder;
    HRESULT initializeResult;
    bool opens;
  } cases[] = {
      {"write lock held by another program", true, L"Other Setup", S_OK, false},
      {"Initialize failing", false, L"", E_FAIL, false},
      {"Initialize failing under the write lock", true, L"", E_FAIL, false},
      {"opened and closed", true, L"", S_OK, true},
      // Any success of Initialize opens the context, which keeps COM until it closes.
      {"Initialize answering S_FALSE", false, L"", S_FALSE, true},
  };
  // Each case runs on a fresh thread that is joined before the checks. inApartmentWhileOpen
  // matching opens shows that a failed open has already left COM inside the constructor. Together,
  // inApartmentAfter false and apartmentAtLastRelease true show that the last Release came before
  // the closing CoUninitialize.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    tree.netCfg.otherHolder = c.otherHolder;
    tree.netCfg.initializeResult = c.initializeResult;
    tree.netCfg.apartmentAtLastRelease = false;
    bool opened = false, inApartmentWhileOpen = false, inApartmentAfter = true;
    std::thread([&] {
      {
        NetCfg context(c.writeLock, kWriteLockClient, kWriteLockTimeoutMs);
        opened = context.Get() != nullptr;
        inApartmentWhileOpen = InApartment();
      }
      inApartmentAfter = InApartment();
    }).join();
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(inApartmentWhileOpen, c.opens);
    EXPECT_FALSE(inApartmentAfter) << "CoInitialize and CoUninitialize do not pair up";
    EXPECT_TRUE(tree.netCfg.apartmentAtLastRelease);
    EXPECT_TRUE(tree.netCfg.lockedBy.empty());
  }
}

TEST_F(FakeConfiguration, BindingEnabledAndDisabled) {
  // Bind names compare without regard to case: "TCPIP" is "Tcpip".
  EXPECT_TRUE(Bound(L"Tcpip", tree.adapterA));
  EXPECT_TRUE(Bound(L"Tcpip", tree.adapterB));
  EXPECT_TRUE(Bound(L"Tcpip6", tree.adapterA));
  EXPECT_FALSE(Bound(L"Tcpip6", tree.adapterB));
  EXPECT_FALSE(Bound(L"NoSuchProtocol", tree.adapterA));

  // Binding Tcpip6 on adapterB changes the link, so Change returns true.
  EXPECT_TRUE(Change(&NetCfgComponent::BindProtocol, L"Tcpip6", tree.adapterB));
  EXPECT_TRUE(Bound(L"Tcpip6", tree.adapterB));
  // Already bound: nothing is called and the flag stays false.
  const int calls = tree.tcpip6.bindCalls;
  EXPECT_FALSE(Change(&NetCfgComponent::BindProtocol, L"Tcpip6", tree.adapterB));
  EXPECT_EQ(tree.tcpip6.bindCalls, calls);

  // Unbinding touches only adapterB's link; adapterA stays bound to Tcpip6.
  EXPECT_TRUE(Change(&NetCfgComponent::UnbindProtocol, L"Tcpip6", tree.adapterB));
  EXPECT_FALSE(Bound(L"Tcpip6", tree.adapterB));
  EXPECT_TRUE(Bound(L"Tcpip6", tree.adapterA));

  // A link that cannot be bound is left alone.
  tree.tcpip6.below[&tree.adapterB].bindable = false;
  EXPECT_FALSE(Change(&NetCfgComponent::BindProtocol, L"Tcpip6", tree.adapterB));
  EXPECT_EQ(tree.tcpip6.bindCalls, calls + 1);
  EXPECT_FALSE(Bound(L"Tcpip6", tree.adapterB));

  // A default-constructed component holds no interface, so the walk finds nothing and returns
  // false.
  EXPECT_FALSE(NetCfgComponent().WalkProtocolBindings(&NetCfgComponent::IsProtocolBound, L"Tcpip", true));
}

TEST_F(FakeConfiguration, AdapterLookupsByDeviceInstanceId) {
  // A known device instance id maps to that adapter's instance GUID in braces. An unknown or empty
  // id gives an empty string rather than an error.
  EXPECT_EQ(FindAdapterInstanceGuid(tree.adapterA.pnpId), L"{0A0A0A0A-1111-2222-0102-030405060708}");
  EXPECT_EQ(FindAdapterInstanceGuid(tree.adapterB.pnpId), L"{0B0B0B0B-3333-4444-090A-0B0C0D0E0F10}");
  EXPECT_EQ(FindAdapterInstanceGuid(L"root\\kestreltest\\0001"), L"");
  EXPECT_EQ(FindAdapterInstanceGuid(L""), L"");
  EXPECT_TRUE(IsPhysicalAdapter(tree.adapterA.pnpId));
  // IsPhysicalAdapter follows the characteristics: clearing them on adapterA makes it false, and
  // so does an id that no adapter has.
  tree.adapterA.characteristics = 0;
  EXPECT_FALSE(IsPhysicalAdapter(tree.adapterA.pnpId));
  EXPECT_FALSE(IsPhysicalAdapter(L"ROOT\\NET\\0000"));
}

TEST_F(FakeConfiguration, InstallAndRemove) {
  // The install result NETCFG_S_REBOOT is passed back unchanged, and installing does not Apply.
  // Uninstalling an unknown component gives S_FALSE with no Apply, and a known one gives S_OK with
  // exactly one Apply.
  tree.protocolClass.installResult = NETCFG_S_REBOOT;
  {
    NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
    EXPECT_EQ(InstallComponent(context.Get(), L"ms_tcpip6", NetworkProtocolClassGuid()), NETCFG_S_REBOOT);
    EXPECT_EQ(tree.protocolClass.installed, std::vector<std::wstring>{L"ms_tcpip6"});
    EXPECT_EQ(tree.netCfg.applies, 0);

    EXPECT_EQ(UninstallComponent(L"ms_not_there", context.Get()), S_FALSE);
    EXPECT_EQ(tree.netCfg.applies, 0);
    EXPECT_EQ(UninstallComponent(L"ms_tcpip6", context.Get()), S_OK);
    EXPECT_EQ(tree.protocolClass.removed, std::vector<std::wstring>{L"ms_tcpip6"});
    EXPECT_EQ(tree.netCfg.applies, 1);
  }
  // With no configuration object the helper answers E_POINTER.
  EXPECT_EQ(InstallComponent(nullptr, L"ms_tcpip", NetworkProtocolClassGuid()), E_POINTER);
}

// Each property reader returns an empty, zero or false default for a null interface instead of
// failing.
TEST(NetCfgProperties, NullInterfacesReadAsDefaults) {
  EXPECT_EQ(GetBindName(nullptr), L"");
  EXPECT_EQ(GetPnpDevNodeId(nullptr), L"");
  EXPECT_TRUE(GetInstanceGuid(nullptr).IsNull());
  EXPECT_EQ(GetCharacteristics(nullptr), 0u);
  EXPECT_EQ(GetDeviceStatus(nullptr), 0u);
  EXPECT_FALSE(GetOwner(nullptr));
  EXPECT_FALSE(GetUpperComponent(nullptr));
  EXPECT_FALSE(GetLowerComponent(nullptr));
}

// The system's own object. Under Wine 8 it opens and takes the write lock
// but lists no class, so nothing is found.
TEST(SystemConfiguration, OpensAndClosesOnThisThread) {
  {
    NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
    EXPECT_NE(context.Get(), nullptr);
    size_t adapters = 0;
    for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid())) {
      EXPECT_TRUE(component);
      ++adapters;
    }
    // The adapter count is only recorded as a test property; nothing about its value is asserted.
    RecordProperty("adapters", static_cast<int>(adapters));
  }
  // A second, read-only context on the same thread must open again after the first one closed.
  NetCfg again(false, L"", kWriteLockTimeoutMs);
  EXPECT_NE(again.Get(), nullptr);
}
