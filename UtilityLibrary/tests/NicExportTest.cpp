// The adapter exports as a caller sees them: Ambry.dll loaded at run time,
// its functions found by name, over the scripted adapter that the wrapper
// puts into the prefix (ScriptedAdapter/with-scripted-adapter.sh) on the
// Windows version it is given.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "RecordingNetsh.h"
#include "ScriptedAdapter/ScriptedAdapter.h"
#include "UtilityLibrary/Interface/ZelNic.h"

namespace {

namespace Scripted = Kestrel::Testing::ScriptedAdapter;

// The functions of the family, found by their export names.
struct NicExports {
  // The library is loaded once, when Ambry() first builds this struct, and is not freed anywhere
  // in this file. Each test asserts this handle before calling through any member pointer.
  HMODULE module = LoadLibraryW(L"Ambry.dll");
  template <typename F>
  F Find(const char* name) const {
    // A name that the DLL does not export yields a null pointer of type F. Calling that member
    // would then crash instead of failing an assertion.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
// Each member takes the exact pointer type of the declaration in ZelNic.h, and the stringized name
// is the export looked up. Members initialise in declaration order, so `module` is loaded before
// any Find runs; moving `module` below these lines would look names up in a null module.
#define KESTREL_EXPORT(name) decltype(&::name) name = Find<decltype(&::name)>(#name)
  KESTREL_EXPORT(TZelNicManagerFactory_New);
  KESTREL_EXPORT(TZelNicManagerFactory_Delete);
  KESTREL_EXPORT(TZelNicManagerFactory_Create);
  KESTREL_EXPORT(TZelNicManagerFactory_Release);
  KESTREL_EXPORT(TZelNicWin2000Manager_New);
  KESTREL_EXPORT(TZelNicWinXpManager_New);
  KESTREL_EXPORT(TZelNicWinVistaManager_New);
  KESTREL_EXPORT(TZelNicWin7Manager_New);
  KESTREL_EXPORT(TZelNicWin2000Manager_Delete);
  KESTREL_EXPORT(TZelNicWin7Manager_Delete);
  KESTREL_EXPORT(TZelNicManager_Update);
  KESTREL_EXPORT(TZelNicManager_Enumerate);
  KESTREL_EXPORT(TZelNicManager_GetNic);
  KESTREL_EXPORT(TZelNicManager_IsProtocolInstalled);
  KESTREL_EXPORT(TZelNicManager_IsProtocolEnabled);
  KESTREL_EXPORT(TZelNicManager_IsAddressAssigned);
  KESTREL_EXPORT(TZelNic_PeekDeviceInstanceId);
  KESTREL_EXPORT(TZelNic_IsProtocolInstalled);
  KESTREL_EXPORT(TZelNic_IsProtocolEnabled);
  KESTREL_EXPORT(TZelNic_IsAddressAssigned);
  KESTREL_EXPORT(TZelNic_InstallProtocol);
  KESTREL_EXPORT(TZelNic_UninstallProtocol);
  KESTREL_EXPORT(TZelNic_EnableProtocol);
  KESTREL_EXPORT(TZelNic_DisableProtocol);
  KESTREL_EXPORT(TZelNic_GetAddressInfo);
  KESTREL_EXPORT(TZelNic_AddIpAddress);
  KESTREL_EXPORT(TZelNic_DeleteIpAddress);
  KESTREL_EXPORT(TZelNic_AddDnsAddress);
  KESTREL_EXPORT(TZelNic_DeleteDnsAddress);
#undef KESTREL_EXPORT
};

// A function-local static, so the DLL is loaded and every name resolved on the first call only.
// All tests in the process share these pointers.
const NicExports& Ambry() {
  static const NicExports exports;
  return exports;
}

// The version Wine was told to report: 5.0, 5.1, 6.0 or 6.1.
DWORD VersionNumber() {
  // GetVersionExW needs the size field set before the call; the structure is zeroed first.
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  GetVersionExW(&info);
  // Major times ten plus minor, so 6.1 gives 61 and 5.0 gives 50. Tests compare against 50, 51, 60
  // and 61.
  return info.dwMajorVersion * 10 + info.dwMinorVersion;
}

// Every test begins from the empty script that SetUp writes. A test that scripts the adapter
// replaces the whole script, not single keys.
void Script(const Scripted::Script& script) { Scripted::WriteScript(script); }

// Appends each handle to the vector passed as user data. Returning 0 lets the walk go on;
// NicManagerTest shows that any nonzero answer ends it.
int32_t Collect(TZelNic* nic, void* user) {
  static_cast<std::vector<TZelNic*>*>(user)->push_back(nic);
  return 0;
}

// A manager from the factory of the running version, released at the end.
class NicExportTest : public ::testing::Test {
 protected:
  // Order matters: the module is checked before any pointer is used, and the script is reset
  // before the factory so the manager's first walk sees the default adapter. gtest still runs
  // TearDown after a fatal failure here, with whichever of factory_ and manager_ stayed null.
  void SetUp() override {
    ASSERT_NE(Ambry().module, nullptr);
    Script({});
    ASSERT_EQ(Ambry().TZelNicManagerFactory_New(&factory_), ZEL_OK);
    manager_ = Ambry().TZelNicManagerFactory_Create(factory_);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    // The manager is handed back to the factory that made it before the factory itself is deleted.
    Ambry().TZelNicManagerFactory_Release(factory_, manager_);
    EXPECT_EQ(Ambry().TZelNicManagerFactory_Delete(factory_), ZEL_OK);
  }

  // Collects every handle of the manager's current walk. A failing Enumerate is recorded as a test
  // failure, and whatever was collected is still returned.
  std::vector<TZelNic*> Nics() {
    std::vector<TZelNic*> nics;
    EXPECT_EQ(Ambry().TZelNicManager_Enumerate(manager_, &Collect, &nics), ZEL_OK);
    return nics;
  }
  // Looks the adapter up by the scripted device id, so the handle comes from the manager's latest
  // walk. Null when that walk did not list the device.
  TZelNic* Adapter() { return Ambry().TZelNicManager_GetNic(manager_, Scripted::kDeviceId); }

  TZelNicManagerFactory* factory_ = nullptr;
  TZelNicManager* manager_ = nullptr;
};

// With the default script the manager lists exactly one adapter, and both lookup paths must agree
// on its handle.
TEST_F(NicExportTest, EnumeratesTheScriptedAdapter) {
  const std::vector<TZelNic*> nics = Nics();
  ASSERT_EQ(nics.size(), 1u);
  const wchar_t* id = nullptr;
  ASSERT_EQ(Ambry().TZelNic_PeekDeviceInstanceId(nics[0], &id), ZEL_OK);
  EXPECT_STREQ(id, Scripted::kDeviceId);
  // GetNic returns the very pointer the enumeration handed out, not a copy.
  EXPECT_EQ(Adapter(), nics[0]);
  // An id the manager does not hold gives null, not an error code.
  EXPECT_EQ(Ambry().TZelNicManager_GetNic(manager_, L"root\\kesteladapter\\0000"), nullptr);

  // A callback's own value ends the walk and comes back; ZEL_STOP ends it quietly.
  const auto seven = [](TZelNic*, void*) -> int32_t { return 7; };
  const auto stop = [](TZelNic*, void*) -> int32_t { return ZEL_STOP; };
  // The single adapter means `seven` is called once, and its 7 becomes Enumerate's own result.
  EXPECT_EQ(Ambry().TZelNicManager_Enumerate(manager_, seven, nullptr), 7);
  EXPECT_EQ(Ambry().TZelNicManager_Enumerate(manager_, stop, nullptr), ZEL_OK);

  // After an update the adapter has a new handle.
  ASSERT_EQ(Ambry().TZelNicManager_Update(manager_), ZEL_OK);
  // Only the new lookup is checked. The pointer in `nics` is not used again after the update.
  ASSERT_NE(Adapter(), nullptr);
}

TEST_F(NicExportTest, AnswersIpv6QueriesFromTheScript) {
  // 60 and 61 count as having IPv6 in the system. In the fourth case IPv6 is scripted absent, yet
  // it still reads as installed on those versions; on 50 or 51 it does not.
  const bool ipv6InSystem = VersionNumber() >= 60;
  struct Case {
    Scripted::Script script;
    bool installed, enabled, assigned;
  } cases[] = {
      {{{"ipv6_address", "global"}}, true, true, true},
      {{{"ipv6_address", "linklocal"}}, true, true, false},
      {{{"ipv6_address", "none"}, {"ipv6_bound", "0"}}, true, false, false},
      {{{"ipv6_address", "global"}, {"ipv6", "absent"}}, ipv6InSystem, false, true},
  };
  // No Update runs between cases, so these queries must read the script at call time.
  for (const Case& c : cases) {
    Script(c.script);
    TZelNic* nic = Adapter();
    ASSERT_NE(nic, nullptr);
    // 9 is neither 0 nor 1, so an export that returns ZEL_OK without writing its flag fails the
    // comparison.
    uint8_t installed = 9, enabled = 9, assigned = 9;
    EXPECT_EQ(Ambry().TZelNic_IsProtocolInstalled(nic, ZEL_PROTOCOL_IPV6, &installed), ZEL_OK);
    EXPECT_EQ(Ambry().TZelNic_IsProtocolEnabled(nic, ZEL_PROTOCOL_IPV6, &enabled), ZEL_OK);
    EXPECT_EQ(Ambry().TZelNic_IsAddressAssigned(nic, ZEL_PROTOCOL_IPV6, &assigned), ZEL_OK);
    // The first entry's value, with " +1" added when the script holds more entries; the second
    // case reads "linklocal". This tells the cases apart in failure output.
    const std::string title = c.script.begin()->second + (c.script.size() > 1 ? " +1" : "");
    EXPECT_EQ(installed, c.installed ? 1 : 0) << title;
    EXPECT_EQ(enabled, c.enabled ? 1 : 0) << title;
    EXPECT_EQ(assigned, c.assigned ? 1 : 0) << title;

    uint8_t any = 9;
    // With one adapter in the manager, the manager-wide answers must equal the per-adapter answers
    // of each case.
    EXPECT_EQ(Ambry().TZelNicManager_IsProtocolEnabled(manager_, ZEL_PROTOCOL_IPV6, &any), ZEL_OK);
    EXPECT_EQ(any, c.enabled ? 1 : 0) << title;
    EXPECT_EQ(Ambry().TZelNicManager_IsAddressAssigned(manager_, ZEL_PROTOCOL_IPV6, &any), ZEL_OK);
    EXPECT_EQ(any, c.assigned ? 1 : 0) << title;
    // The IPv4 DHCP address counts for IPv4 whenever the list is scripted.
    EXPECT_EQ(Ambry().TZelNic_IsAddressAssigned(nic, ZEL_PROTOCOL_IPV4, &any), ZEL_OK);
    // IPv4 reads as assigned in every case, including the one with IPv6 absent.
    EXPECT_EQ(any, 1) << title;
  }

  // The test expects this exact address among the adapter's addresses under the "global" script.
  TZelIpAddr global = {6, {0x20, 0x01, 0x0D, 0xB8, 0, 1, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55}};
  TZelNicAddressInfo info = {};
  info.prefixLength = 99;
  Script({{"ipv6_address", "global"}});
  ASSERT_EQ(Ambry().TZelNic_GetAddressInfo(Adapter(), &global, &info), ZEL_OK);
  EXPECT_EQ(info.origin, 4);
  EXPECT_EQ(info.address.type, 6);
  // Changing the last byte gives an address the adapter does not have.
  global.address[15] = 0x56;
  info.prefixLength = 99;
  EXPECT_EQ(Ambry().TZelNic_GetAddressInfo(Adapter(), &global, &info), ZEL_E_NOT_FOUND);
  EXPECT_EQ(info.prefixLength, 99);
}

// For every family of exports, kinds 2 and -1 and null handles or output pointers are refused as
// invalid arguments.
TEST_F(NicExportTest, RefusesBadKindsAndMissingHandles) {
  TZelNic* nic = Adapter();
  ASSERT_NE(nic, nullptr);
  uint8_t flag = 9;
  using Query = TZelResult(ZEL_API*)(TZelNic*, TZelProtocolKind, uint8_t*);
  for (Query query : {Ambry().TZelNic_IsProtocolInstalled, Ambry().TZelNic_IsProtocolEnabled,
                      Ambry().TZelNic_IsAddressAssigned}) {
    EXPECT_EQ(query(nic, 2, &flag), ZEL_E_INVALID_ARGUMENT);
    EXPECT_EQ(query(nic, -1, &flag), ZEL_E_INVALID_ARGUMENT);
    EXPECT_EQ(query(nullptr, ZEL_PROTOCOL_IPV6, &flag), ZEL_E_INVALID_ARGUMENT);
    EXPECT_EQ(query(nic, ZEL_PROTOCOL_IPV6, nullptr), ZEL_E_INVALID_ARGUMENT);
  }
  // Still 9 after every refused call, so no refusal wrote its output.
  EXPECT_EQ(flag, 9);
  using ManagerQuery = TZelResult(ZEL_API*)(TZelNicManager*, TZelProtocolKind, uint8_t*);
  for (ManagerQuery query : {Ambry().TZelNicManager_IsProtocolInstalled, Ambry().TZelNicManager_IsProtocolEnabled,
                             Ambry().TZelNicManager_IsAddressAssigned}) {
    EXPECT_EQ(query(manager_, 2, &flag), ZEL_E_INVALID_ARGUMENT);
    EXPECT_EQ(query(nullptr, ZEL_PROTOCOL_IPV6, &flag), ZEL_E_INVALID_ARGUMENT);
  }
  EXPECT_EQ(flag, 9);
  using Change = TZelResult(ZEL_API*)(TZelNic*, TZelProtocolKind);
  for (Change change : {Ambry().TZelNic_InstallProtocol, Ambry().TZelNic_UninstallProtocol,
                        Ambry().TZelNic_EnableProtocol, Ambry().TZelNic_DisableProtocol}) {
    EXPECT_EQ(change(nic, 2), ZEL_E_INVALID_ARGUMENT);
    EXPECT_EQ(change(nullptr, ZEL_PROTOCOL_IPV6), ZEL_E_INVALID_ARGUMENT);
  }
  // Both arguments null; the handle check alone is enough to refuse it.
  EXPECT_EQ(Ambry().TZelNic_PeekDeviceInstanceId(nullptr, nullptr), ZEL_E_INVALID_ARGUMENT);
  // An IPv4 address needs its mask; that is a failure, not a bad argument.
  const TZelIpAddr v4 = {4, {192, 0, 2, 20}};
  // The address pointer is validated as an argument. A missing IPv4 mask is found only later and
  // reported as ZEL_E_FAILED.
  EXPECT_EQ(Ambry().TZelNic_AddIpAddress(nic, &v4, nullptr, FALSE), ZEL_E_FAILED);
  EXPECT_EQ(Ambry().TZelNic_AddIpAddress(nic, nullptr, nullptr, FALSE), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(Ambry().TZelNicManager_Enumerate(manager_, nullptr, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(Ambry().TZelNicManager_Enumerate(nullptr, &Collect, nullptr), ZEL_E_INVALID_ARGUMENT);
  // A null id gives a null handle; GetNic has no error code to return.
  EXPECT_EQ(Ambry().TZelNicManager_GetNic(manager_, nullptr), nullptr);
  EXPECT_EQ(Ambry().TZelNicManager_Update(nullptr), ZEL_E_INVALID_ARGUMENT);
}

// The scripted device's description as the device list reads it: text, or
// a number, which the description read refuses ("not implemented").
void SetDescription(bool asText) {
  // The device's Enum key under HKLM, where DeviceDesc is stored.
  const std::wstring key = std::wstring(L"System\\CurrentControlSet\\Enum\\") + Scripted::kDeviceId;
  const DWORD number = 1;
  // The byte count includes the terminator: a 10-character description is (10 + 1) × 2 = 22 bytes.
  const DWORD size = static_cast<DWORD>((wcslen(Scripted::kDescription) + 1) * sizeof(wchar_t));
  ASSERT_EQ(asText ? RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DeviceDesc", REG_SZ, Scripted::kDescription,
                                     size)
                   : RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DeviceDesc", REG_DWORD, &number,
                                     sizeof(number)),
            ERROR_SUCCESS);
}

// The number description makes Update fail. The manager then drops every adapter, and both the
// factory and Win7Manager_New refuse to make a manager over such a walk.
TEST_F(NicExportTest, FailingDeviceWalkLeavesNoHandles) {
  ASSERT_NE(Adapter(), nullptr);
  SetDescription(false);
  EXPECT_EQ(Ambry().TZelNicManager_Update(manager_), ZEL_E_FAILED);
  EXPECT_EQ(Adapter(), nullptr);
  EXPECT_TRUE(Nics().empty());
  // No manager is made over such a walk either.
  EXPECT_EQ(Ambry().TZelNicManagerFactory_Create(factory_), nullptr);
  TZelNicManager* manager = nullptr;
  EXPECT_EQ(Ambry().TZelNicWin7Manager_New(&manager), ZEL_E_FAILED);
  EXPECT_EQ(manager, nullptr);

  // The prefix's registry outlives this test, so the text form is restored and Update must succeed
  // again before later tests run.
  SetDescription(true);
  ASSERT_EQ(Ambry().TZelNicManager_Update(manager_), ZEL_OK);
  EXPECT_NE(Adapter(), nullptr);
}

// What the script holds after the library's changes.
std::string ScriptValue(const char* key) { return Scripted::Value(Scripted::ReadScript(), key, ""); }

TEST_F(NicExportTest, EnablesAndDisablesIpv6UnderTheWriteLock) {
  struct Case {
    const char* title;
    Scripted::Script script;
    // Captureless lambdas convert to this plain pointer type. For that reason they call through
    // Ambry() rather than capturing anything.
    TZelResult (*change)(TZelNic*);
    TZelResult result;
    const char* bound;    // afterwards
    const char* applies;  // afterwards; empty when nothing was applied
  } cases[] = {
      {"enable an unbound protocol", {{"ipv6_bound", "0"}},
       [](TZelNic* n) { return Ambry().TZelNic_EnableProtocol(n, ZEL_PROTOCOL_IPV6); }, ZEL_OK, "1", "1"},
      {"enable a bound protocol: nothing applied", {{"ipv6_bound", "1"}},
       [](TZelNic* n) { return Ambry().TZelNic_EnableProtocol(n, ZEL_PROTOCOL_IPV6); }, ZEL_OK, "1", ""},
      {"disable a bound protocol", {{"ipv6_bound", "1"}},
       [](TZelNic* n) { return Ambry().TZelNic_DisableProtocol(n, ZEL_PROTOCOL_IPV6); }, ZEL_OK, "0", "1"},
      {"enable an unbindable link", {{"ipv6_bound", "0"}, {"ipv6_bindable", "0"}},
       [](TZelNic* n) { return Ambry().TZelNic_EnableProtocol(n, ZEL_PROTOCOL_IPV6); }, ZEL_E_FAILED, "0", ""},
      {"another program holds the lock", {{"ipv6_bound", "0"}, {"lock_holder", "Other Setup"}},
       [](TZelNic* n) { return Ambry().TZelNic_EnableProtocol(n, ZEL_PROTOCOL_IPV6); }, ZEL_E_FAILED, "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Script(c.script);
    EXPECT_EQ(c.change(Adapter()), c.result);
    Scripted::Script expected = c.script;
    // When something was applied, the script gains the new binding, "ipv6" = "installed" and the
    // applies count. Case one turns {ipv6_bound: 0} into {ipv6_bound: 1, ipv6: installed, applies:
    // 1}. Failures and no-ops must leave the script exactly as written.
    if (*c.applies != '\0') {
      expected["ipv6_bound"] = c.bound;
      expected["ipv6"] = "installed";
      expected["applies"] = c.applies;
    }
    // The whole script is compared, so any extra key the library writes also fails the case.
    EXPECT_EQ(Scripted::ReadScript(), expected);
  }
}

TEST_F(NicExportTest, InstallsProtocolsAsTheVersionDoes) {
  const DWORD version = VersionNumber();
  // Both lambdas call Adapter() on every use, so each call gets the handle of the manager's
  // current walk.
  const auto install = [&](TZelProtocolKind kind) { return Ambry().TZelNic_InstallProtocol(Adapter(), kind); };
  const auto remove = [&](TZelProtocolKind kind) { return Ambry().TZelNic_UninstallProtocol(Adapter(), kind); };

  // With IPv6 scripted absent, the three branches split on the reported version: 50, 60 or above,
  // and everything else.
  Script({{"ipv6", "absent"}});
  if (version == 50) {
    // Windows 2000 has no IPv6 component: asked for it, nothing is touched.
    EXPECT_EQ(install(ZEL_PROTOCOL_IPV6), ZEL_E_FAILED);
    EXPECT_EQ(remove(ZEL_PROTOCOL_IPV6), ZEL_E_FAILED);
    EXPECT_EQ(ScriptValue("applies"), "");
  } else if (version >= 60) {
    // IPv6 is part of the system: installing does nothing, removing is refused.
    EXPECT_EQ(install(ZEL_PROTOCOL_IPV6), ZEL_OK);
    EXPECT_EQ(remove(ZEL_PROTOCOL_IPV6), ZEL_E_FAILED);
    EXPECT_EQ(ScriptValue("applies"), "");
  } else {
    EXPECT_EQ(install(ZEL_PROTOCOL_IPV6), ZEL_OK);
    EXPECT_EQ(ScriptValue("ipv6"), "installed");
    EXPECT_EQ(ScriptValue("applies"), "1");
    // Starts at 0 so that only a written 1 passes.
    uint8_t installed = 0;
    EXPECT_EQ(Ambry().TZelNic_IsProtocolInstalled(Adapter(), ZEL_PROTOCOL_IPV6, &installed), ZEL_OK);
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(remove(ZEL_PROTOCOL_IPV6), ZEL_OK);
    // Removal writes "absent" back into the script.
    EXPECT_EQ(ScriptValue("ipv6"), "absent");
  }

  // IPv4 on every version: a restart asked for is a success, an error is not,
  // and a held lock refuses the change.
  struct Case {
    Scripted::Script script;
    TZelResult result;
  } cases[] = {
      {{{"install_result", "0x0004A020"}}, ZEL_OK},
      {{{"install_result", "0x80004005"}}, ZEL_E_FAILED},
      {{{"lock_holder", "Other Setup"}}, ZEL_E_FAILED},
      {{}, ZEL_OK},
  };
  for (const Case& c : cases) {
    Script(c.script);
    // A case is named by its first value, or "plain" for the empty script.
    EXPECT_EQ(install(ZEL_PROTOCOL_IPV4), c.result) << (c.script.empty() ? "plain" : c.script.begin()->second);
  }
  // Each Script call replaces the whole script. The "applies" read here therefore comes from the
  // last case's install alone.
  EXPECT_EQ(ScriptValue("applies"), "1");
}

// Address changes reach the recording netsh with the adapter's connection name.
class NicExportNetshTest : public NicExportTest {
 protected:
  // Install and Restore run once around every test of this fixture. NicExportTest's SetUp and
  // TearDown still run per test.
  static void SetUpTestSuite() { Kestrel::Testing::RecordingNetsh::Install(); }
  static void TearDownTestSuite() { Kestrel::Testing::RecordingNetsh::Restore(); }
};

TEST_F(NicExportNetshTest, RunsTheLinesOfTheAddressExports) {
  namespace Netsh = Kestrel::Testing::RecordingNetsh;
  // The connection name arrives quoted, as one netsh argument.
  const std::wstring q = L"\"Scripted Connection\"";
  const TZelIpAddr v6 = {6, {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD}};
  const TZelIpAddr v4 = {4, {192, 0, 2, 20}};
  const TZelIpAddr mask = {4, {255, 255, 255, 0}};
  const TZelIpAddr invalid = {5, {1, 2, 3, 4}};
  // Each of the eight groups is written as four upper-case hex digits with no zero compression:
  // bytes 0x20 0x01 give "2001", and 0xAB 0xCD give "ABCD".
  const std::wstring v6Text = L"2001:0DB8:0000:0000:0000:0000:0000:ABCD";
  struct Case {
    const char* title;
    TZelResult (*call)(TZelNic*, const TZelIpAddr*, const TZelIpAddr*, const TZelIpAddr*);
    const wchar_t* exits;
    TZelResult result;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"ipv6 without mask, until restart",
       [](TZelNic* n, const TZelIpAddr* a, const TZelIpAddr*, const TZelIpAddr*) {
         // TRUE is the case whose line ends in store=active. The lines are compared exactly,
         // including the two spaces before store=active.
         return Ambry().TZelNic_AddIpAddress(n, a, nullptr, TRUE);
       },
       L"", ZEL_OK, {L"interface ipv6 add address " + q + L" " + v6Text + L"  store=active"}},
      {"ipv4 with mask",
       [](TZelNic* n, const TZelIpAddr*, const TZelIpAddr* b, const TZelIpAddr* m) {
         return Ambry().TZelNic_AddIpAddress(n, b, m, FALSE);
       },
       L"", ZEL_OK, {L"interface ip add address " + q + L" 192.0.2.20 255.255.255.0"}},
      {"netsh failing",
       [](TZelNic* n, const TZelIpAddr*, const TZelIpAddr* b, const TZelIpAddr* m) {
         return Ambry().TZelNic_AddIpAddress(n, b, m, FALSE);
       },
       L"1", ZEL_E_FAILED, {L"interface ip add address " + q + L" 192.0.2.20 255.255.255.0"}},
      {"delete ipv6",
       [](TZelNic* n, const TZelIpAddr* a, const TZelIpAddr*, const TZelIpAddr*) {
         return Ambry().TZelNic_DeleteIpAddress(n, a);
       },
       L"", ZEL_OK, {L"interface ipv6 delete address " + q + L" " + v6Text}},
      {"add dns ipv6",
       [](TZelNic* n, const TZelIpAddr* a, const TZelIpAddr*, const TZelIpAddr*) {
         return Ambry().TZelNic_AddDnsAddress(n, a);
       },
       L"", ZEL_OK, {L"interface ipv6 add dns " + q + L" " + v6Text}},
      {"delete dns ipv4",
       [](TZelNic* n, const TZelIpAddr*, const TZelIpAddr* b, const TZelIpAddr*) {
         return Ambry().TZelNic_DeleteDnsAddress(n, b);
       },
       L"", ZEL_OK, {L"interface ip delete dns " + q + L" 192.0.2.20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The text given to Start sets the recording netsh's exit. With "1" the export reports
    // ZEL_E_FAILED, though the line is still recorded.
    Netsh::Start(c.exits);
    // Every case gets the same three addresses; each lambda passes on only those its export needs.
    EXPECT_EQ(c.call(Adapter(), &v6, &v4, &mask), c.result);
    EXPECT_EQ(Netsh::Runs(), c.lines);
  }
  // A connection name that ends in a backslash stays one argument.
  const std::wstring connectionKey =
      std::wstring(L"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\") +
      Scripted::kAdapterGuid + L"\\Connection";
  const auto name = [&](const std::wstring& text) {
    // The size includes the terminator, (length + 1) × 2 bytes.
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, connectionKey.c_str(), L"Name", REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  // In command-line parsing, a backslash right before a closing quote escapes it. Parsing the
  // recorded line shows whether "LAN\" still comes back as one argument.
  name(L"LAN\\");
  Netsh::Start(nullptr);
  EXPECT_EQ(Ambry().TZelNic_DeleteDnsAddress(Adapter(), &v4), ZEL_OK);
  // The default name is restored right after the call and before any ASSERT can return early, so
  // later tests see the normal connection name.
  name(Scripted::kConnectionName);
  const std::vector<std::wstring> runs = Netsh::Runs();
  ASSERT_EQ(runs.size(), 1u);
  int count = 0;
  // "netsh " is prepended because CommandLineToArgvW parses its first token as the program name
  // under different rules. The comparison then skips arguments[0].
  LPWSTR* arguments = CommandLineToArgvW((L"netsh " + runs[0]).c_str(), &count);
  ASSERT_NE(arguments, nullptr);
  EXPECT_EQ(std::vector<std::wstring>(arguments + 1, arguments + count),
            (std::vector<std::wstring>{L"interface", L"ip", L"delete", L"dns", L"LAN\\", L"192.0.2.20"}));
  // CommandLineToArgvW's array is released with LocalFree.
  LocalFree(arguments);

  // An address of an unknown type runs nothing.
  Netsh::Start(nullptr);
  // Type 5 is neither 4 nor 6. All three exports fail before anything reaches netsh.
  EXPECT_EQ(Ambry().TZelNic_AddDnsAddress(Adapter(), &invalid), ZEL_E_FAILED);
  EXPECT_EQ(Ambry().TZelNic_DeleteIpAddress(Adapter(), &invalid), ZEL_E_FAILED);
  EXPECT_EQ(Ambry().TZelNic_AddIpAddress(Adapter(), &invalid, &mask, FALSE), ZEL_E_FAILED);
  EXPECT_TRUE(Netsh::Runs().empty());
}

// Windows 2000, XP, Vista and 7 have managers; Server 2003 and anything
// after 7 have none, and no manager is handed out.
TEST(NicExportPlatforms, ManagersOnlyForTheirVersions) {
  ASSERT_NE(Ambry().module, nullptr);
  const DWORD version = VersionNumber();
  // Only these four version numbers are expected to get a manager; every other one, such as 52,
  // gets none.
  const bool supported = version == 50 || version == 51 || version == 60 || version == 61;
  TZelNicManagerFactory* factory = nullptr;
  ASSERT_EQ(Ambry().TZelNicManagerFactory_New(&factory), ZEL_OK);
  ASSERT_NE(factory, nullptr);
  TZelNicManager* manager = Ambry().TZelNicManagerFactory_Create(factory);
  EXPECT_EQ(manager != nullptr, supported) << version;
  // On unsupported versions `manager` is null, which Release must accept.
  Ambry().TZelNicManagerFactory_Release(factory, manager);
  EXPECT_EQ(Ambry().TZelNicManagerFactory_Delete(factory), ZEL_OK);
}

TEST(NicExportHandles, NoHandleNoSuccess) {
  ASSERT_NE(Ambry().module, nullptr);
  EXPECT_EQ(Ambry().TZelNicManagerFactory_New(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(Ambry().TZelNicManagerFactory_Delete(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(Ambry().TZelNicManagerFactory_Create(nullptr), nullptr);
  // Release with two nulls returns nothing. The test checks only that it comes back.
  Ambry().TZelNicManagerFactory_Release(nullptr, nullptr);
  for (auto make : {Ambry().TZelNicWin2000Manager_New, Ambry().TZelNicWinXpManager_New,
                    Ambry().TZelNicWinVistaManager_New, Ambry().TZelNicWin7Manager_New}) {
    EXPECT_EQ(make(nullptr), ZEL_E_INVALID_ARGUMENT);
    // Each version's manager can be made on any version and is ended by
    // the one delete function, under any of its names.
    TZelNicManager* manager = reinterpret_cast<TZelNicManager*>(1);
    ASSERT_EQ(make(&manager), ZEL_OK);
    ASSERT_NE(manager, nullptr);
    // One delete export ends managers made by each of the four New exports.
    EXPECT_EQ(Ambry().TZelNicWin7Manager_Delete(manager), ZEL_OK);
  }
  EXPECT_EQ(Ambry().TZelNicWin2000Manager_Delete(nullptr), ZEL_E_INVALID_ARGUMENT);
}

}  // namespace
