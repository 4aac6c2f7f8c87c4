// Address, DNS, gateway and interface changes through a recording netsh that
// the test puts into the prefix's system folder for the length of the run
// (the prefix's own netsh is kept aside and put back afterwards).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingNetsh.h"
#include "UtilityLibrary/Nic/AddressCommands.h"
#include "UtilityLibrary/Nic/Netsh.h"
#include "UtilityLibrary/WinBase/QuotedArgument.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/tests/UnreadableExitCode.h"

using Kestrel::Nic::AddressCommands;
using Kestrel::Nic::IpAddress;

namespace {

// Adapter key name used in two ways: as the registry subkey that holds the connection name, and as
// the adapter given to AddressCommands. The expected DHCP address lines quote this key, while
// every other line quotes the connection name.
const wchar_t kAdapter[] = L"{0D5C2A10-7E4B-4C3A-9F10-5A1B2C3D4E5F}";
// SetConnectionName writes under an adapter subkey of this key, and TearDownTestSuite deletes that
// subkey again.
const wchar_t kNetworkClass[] =
    L"HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
// SetUp writes this name before each test, and the expected lines of the table quote exactly this
// text.
const wchar_t kConnection[] = L"Local Area Connection 2";

namespace Netsh = Kestrel::Testing::RecordingNetsh;

// Writes the Name value under <network class>\<adapter>\Connection, where GetConnectionName reads
// it (see ConnectionNameAndRunner). Tests that try other names call this again, and SetUp puts the
// normal name back before the next test.
void SetConnectionName(const std::wstring& name) {
  Kestrel::WinBase::RegistryStorage key(std::wstring(kNetworkClass) + L"\\" + kAdapter + L"\\Connection", false);
  key.WriteUnicodeText(L"Name", name);
}

IpAddress V4(const wchar_t* text) { return IpAddress::Parse(text); }

// Puts 6 in the first field and copies at most 16 bytes into address. A shorter list leaves the
// remaining bytes zero, and bytes past the sixteenth are dropped.
IpAddress V6(std::vector<uint8_t> bytes) {
  TZelIpAddr value = {6, {}};
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) value.address[i] = bytes[i];
  return IpAddress::FromIpAddr(value);
}

// fe80::1:abcd and 2001:db8::53
IpAddress LinkLocal() { return V6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xAB, 0xCD}); }
// The DNS cases expect this written out as s6: eight groups of four upper-case hex digits, with no
// shortening of the zero groups.
IpAddress Server6() { return V6({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53}); }

// The recording netsh is installed once for the whole suite and restored after it. Each test
// starts with the normal connection name and a fresh recording.
class AddressCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Netsh::Install(); }

  static void TearDownTestSuite() {
    Netsh::Restore();
    // Removes the adapter subkey that SetConnectionName created under the network class key.
    Kestrel::WinBase::RegistryStorage(kNetworkClass, false).DeleteKey(kAdapter, true);
  }

  void SetUp() override {
    SetConnectionName(kConnection);
    // Starts with no exit codes listed. As the cases with an empty list show, runs without a
    // listed code succeed.
    Netsh::Start(nullptr);
  }

  // Reads the recorded lines back from the log at Netsh::LogPath(), without the program name.
  // Tests that delete that file get an empty list without calling Start again.
  static std::vector<std::wstring> Runs() { return Netsh::Runs(); }
};

// One row of the table: an operation on a fresh AddressCommands, the exit codes to hand out, the
// expected return value and the exact lines run, in order.
struct Case {
  const char* title;
  std::function<bool(AddressCommands&)> operation;
  const wchar_t* exits;  // exit codes by run, as the recording netsh reads them
  bool result;
  // An empty list means the operation refused its input before running netsh at all.
  std::vector<std::wstring> lines;
};

// Each case traces one sequence of runs. For example, "switching on again after a failure" gets 0
// for the DHCP line, 0 for disabling, then 1, 1, 0 for three enabled attempts, so it succeeds on
// the third. In "switching on failing every time" all four enabled runs answer 1, and the trailing
// 0 is never used.
TEST_F(AddressCommandsTest, RunsTheLinesOfEachOperation) {
  // q quotes the connection name and a quotes the adapter key; only the DHCP address lines use a.
  const std::wstring q = L"\"Local Area Connection 2\"";
  const std::wstring a = L"\"" + std::wstring(kAdapter) + L"\"";
  // IPv6 addresses appear fully expanded in upper case, in eight groups of four digits.
  const std::wstring ll = L"FE80:0000:0000:0000:0000:0000:0001:ABCD";
  const std::wstring s6 = L"2001:0DB8:0000:0000:0000:0000:0000:0053";
  const std::vector<Case> cases = {
      {"dhcp by adapter name", [](AddressCommands& c) { return c.SetDhcpAddress(); }, L"", true,
       {L"interface ip set address " + a + L" dhcp"}},
      {"dhcp failing", [](AddressCommands& c) { return c.SetDhcpAddress(); }, L"1", false,
       {L"interface ip set address " + a + L" dhcp"}},
      {"interface off", [](AddressCommands& c) { return c.SetInterfaceEnabled(false); }, L"", true,
       {L"interface set interface " + q + L" disabled"}},
      {"interface on", [](AddressCommands& c) { return c.SetInterfaceEnabled(true); }, L"", true,
       {L"interface set interface " + q + L" enabled"}},
      // Vista and 7: the interface goes off and on after the DHCP command,
      // and switching on is tried up to three times more.
      {"dhcp with restart", [](AddressCommands& c) { return c.SetDhcpAddressAndRestartInterface(); }, L"", true,
       {L"interface ip set address " + a + L" dhcp", L"interface set interface " + q + L" disabled",
        L"interface set interface " + q + L" enabled"}},
      {"dhcp failing, no restart", [](AddressCommands& c) { return c.SetDhcpAddressAndRestartInterface(); }, L"1",
       false, {L"interface ip set address " + a + L" dhcp"}},
      {"switching off failing leaves the interface on",
       [](AddressCommands& c) { return c.SetDhcpAddressAndRestartInterface(); }, L"0,1", false,
       {L"interface ip set address " + a + L" dhcp", L"interface set interface " + q + L" disabled"}},
      {"switching on again after a failure",
       [](AddressCommands& c) { return c.SetDhcpAddressAndRestartInterface(); }, L"0,0,1,1,0", true,
       {L"interface ip set address " + a + L" dhcp", L"interface set interface " + q + L" disabled",
        L"interface set interface " + q + L" enabled", L"interface set interface " + q + L" enabled",
        L"interface set interface " + q + L" enabled"}},
      {"switching on failing every time",
       [](AddressCommands& c) { return c.SetDhcpAddressAndRestartInterface(); }, L"0,0,1,1,1,1,0", false,
       {L"interface ip set address " + a + L" dhcp", L"interface set interface " + q + L" disabled",
        L"interface set interface " + q + L" enabled", L"interface set interface " + q + L" enabled",
        L"interface set interface " + q + L" enabled", L"interface set interface " + q + L" enabled"}},
      {"static address", [](AddressCommands& c) { return c.SetStaticAddress(V4(L"10.0.0.5"), V4(L"255.0.0.0")); },
       L"", true, {L"interface ip set address " + q + L" static 10.0.0.5 255.0.0.0"}},
      {"static list",
       [](AddressCommands& c) {
         // Addresses and masks pair by position. The first pair goes out as "set address ...
         // static" and each later pair as "add address".
         return c.SetStaticAddresses({V4(L"10.0.0.5"), V4(L"10.0.0.6"), V4(L"192.168.1.2")},
                                     {V4(L"255.0.0.0"), V4(L"255.255.0.0"), V4(L"255.255.255.0")});
       },
       L"", true,
       {L"interface ip set address " + q + L" static 10.0.0.5 255.0.0.0",
        L"interface ip add address " + q + L" 10.0.0.6 255.255.0.0",
        L"interface ip add address " + q + L" 192.168.1.2 255.255.255.0"}},
      {"static list stops at the first failure",
       [](AddressCommands& c) {
         // With exit codes 0,1 the second add fails, so the third address is never sent and the
         // result is false.
         return c.SetStaticAddresses({V4(L"10.0.0.5"), V4(L"10.0.0.6"), V4(L"10.0.0.7")},
                                     {V4(L"255.0.0.0"), V4(L"255.0.0.0"), V4(L"255.0.0.0")});
       },
       L"0,1", false,
       {L"interface ip set address " + q + L" static 10.0.0.5 255.0.0.0",
        L"interface ip add address " + q + L" 10.0.0.6 255.0.0.0"}},
      {"static empty lists switch to dhcp", [](AddressCommands& c) { return c.SetStaticAddresses({}, {}); }, L"",
       true, {L"interface ip set address " + a + L" dhcp"}},
      {"static lists of different lengths",
       [](AddressCommands& c) { return c.SetStaticAddresses({V4(L"10.0.0.5")}, {}); }, L"", false, {}},
      {"add ipv4", [](AddressCommands& c) { return c.AddIpAddress(V4(L"10.1.2.3"), V4(L"255.255.255.0"), false); },
       L"", true, {L"interface ip add address " + q + L" 10.1.2.3 255.255.255.0"}},
      {"add ipv4 until restart",
       [](AddressCommands& c) { return c.AddIpAddress(V4(L"10.1.2.3"), V4(L"255.255.255.0"), true); }, L"", true,
       {L"interface ip add address " + q + L" 10.1.2.3 255.255.255.0 store=active"}},
      {"add ipv4 without mask", [](AddressCommands& c) { return c.AddIpAddress(V4(L"10.1.2.3"), IpAddress(), false); },
       L"", false, {}},
      {"add unusable address", [](AddressCommands& c) { return c.AddIpAddress(IpAddress(), V4(L"255.0.0.0"), false); },
       L"", false, {}},
      // The runner trims the blank that the empty mask field leaves at the end.
      {"add ipv6 without mask", [](AddressCommands& c) { return c.AddIpAddress(LinkLocal(), IpAddress(), false); },
       L"", true, {L"interface ipv6 add address " + q + L" " + ll}},
      {"add ipv6 without mask until restart",
       [](AddressCommands& c) { return c.AddIpAddress(LinkLocal(), IpAddress(), true); }, L"", true,
       {L"interface ipv6 add address " + q + L" " + ll + L"  store=active"}},
      {"add failing", [](AddressCommands& c) { return c.AddIpAddress(V4(L"10.1.2.3"), V4(L"255.0.0.0"), false); },
       L"5", false, {L"interface ip add address " + q + L" 10.1.2.3 255.0.0.0"}},
      {"delete ipv4", [](AddressCommands& c) { return c.DeleteIpAddress(V4(L"10.1.2.3")); }, L"", true,
       {L"interface ip delete address " + q + L" 10.1.2.3"}},
      {"delete ipv6", [](AddressCommands& c) { return c.DeleteIpAddress(LinkLocal()); }, L"", true,
       {L"interface ipv6 delete address " + q + L" " + ll}},
      {"delete invalid kind", [](AddressCommands& c) { return c.DeleteIpAddress(IpAddress()); }, L"", false, {}},
      {"add dns ipv4", [](AddressCommands& c) { return c.AddDnsAddress(V4(L"192.0.2.53")); }, L"", true,
       {L"interface ip add dns " + q + L" 192.0.2.53"}},
      {"add dns ipv6", [](AddressCommands& c) { return c.AddDnsAddress(Server6()); }, L"", true,
       {L"interface ipv6 add dns " + q + L" " + s6}},
      {"add dns unusable", [](AddressCommands& c) { return c.AddDnsAddress(V4(L"300.1.1.1")); }, L"", false, {}},
      {"delete dns ipv4", [](AddressCommands& c) { return c.DeleteDnsAddress(V4(L"192.0.2.53")); }, L"", true,
       {L"interface ip delete dns " + q + L" 192.0.2.53"}},
      {"delete dns ipv6", [](AddressCommands& c) { return c.DeleteDnsAddress(Server6()); }, L"", true,
       {L"interface ipv6 delete dns " + q + L" " + s6}},
      {"delete dns unusable", [](AddressCommands& c) { return c.DeleteDnsAddress(IpAddress()); }, L"", false, {}},
      {"dns list", [](AddressCommands& c) { return c.SetDnsAddresses({V4(L"192.0.2.53"), V4(L"192.0.2.54")}); }, L"",
       true,
       {L"interface ip set dns " + q + L" static 192.0.2.53", L"interface ip add dns " + q + L" 192.0.2.54"}},
      {"dns list failing first", [](AddressCommands& c) { return c.SetDnsAddresses({V4(L"192.0.2.53"), V4(L"192.0.2.54")}); },
       L"1", false, {L"interface ip set dns " + q + L" static 192.0.2.53"}},
      {"dns empty list switches to dhcp", [](AddressCommands& c) { return c.SetDnsAddresses({}); }, L"", true,
       {L"interface ip set dns " + q + L" dhcp"}},
      {"gateways",
       [](AddressCommands& c) { return c.SetGateways({V4(L"10.0.0.1"), V4(L"10.0.0.2")}, {1, 300}); }, L"", true,
       {L"interface ip set address " + q + L" static gateway=10.0.0.1 gwmetric=1",
        L"interface ip add address " + q + L" gateway=10.0.0.2 gwmetric=300"}},
      {"gateways failing second",
       [](AddressCommands& c) { return c.SetGateways({V4(L"10.0.0.1"), V4(L"10.0.0.2"), V4(L"10.0.0.3")}, {1, 2, 3}); },
       L"0,2", false,
       {L"interface ip set address " + q + L" static gateway=10.0.0.1 gwmetric=1",
        L"interface ip add address " + q + L" gateway=10.0.0.2 gwmetric=2"}},
      {"gateways empty list", [](AddressCommands& c) { return c.SetGateways({}, {}); }, L"", true,
       {L"interface ip set address " + q + L" static gateway=none"}},
      {"gateways of different lengths", [](AddressCommands& c) { return c.SetGateways({V4(L"10.0.0.1")}, {}); }, L"",
       false, {}},
  };
  // Start(item.exits) resets the recording and the exit codes for each case. A fresh
  // AddressCommands per case keeps state from carrying over, and SCOPED_TRACE names the case that
  // fails.
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    Netsh::Start(item.exits);
    AddressCommands commands(kAdapter);
    EXPECT_EQ(item.operation(commands), item.result);
    EXPECT_EQ(Runs(), item.lines);
  }
}

// Every name here makes all three operations return false with nothing recorded, so each one is
// rejected before netsh runs.
TEST_F(AddressCommandsTest, RefusesNamesThatCouldReshapeTheLine) {
  std::vector<std::wstring> names = {
      L"LAN\" & calc & \"",           // a quote of its own
      L"LAN\tTwo",                    // a control character
      L"LAN\nTwo",
      L"Connexion \x0100",            // no exact counterpart in the ANSI code pages here
      L"LAN \xD83D\xDE00",            // outside every ANSI code page
  };
  // Best-fit mapping turns the full-width quote into a plain one where the
  // code page has no full-width form of its own.
  if (!Kestrel::Nic::RoundTripsThroughAnsi(L"\xFF02")) names.push_back(L"LAN\xFF02 & calc & \xFF02");
  for (const std::wstring& name : names) {
    // The name is converted to UTF-8 so the trace can print it.
    SCOPED_TRACE(Kestrel::WinBase::ToNarrowText(name, Kestrel::WinBase::kUtf8CodePage));
    SetConnectionName(name);
    // Clears the log so Runs() shows only what this name's calls produced.
    DeleteFileW(Netsh::LogPath().c_str());
    AddressCommands commands(kAdapter);
    // The three calls cover the address, interface and DNS forms of the line, and each one quotes
    // the connection name.
    EXPECT_FALSE(commands.SetStaticAddress(V4(L"10.0.0.5"), V4(L"255.0.0.0")));
    EXPECT_FALSE(commands.SetInterfaceEnabled(false));
    EXPECT_FALSE(commands.SetDnsAddresses({}));
    EXPECT_TRUE(Runs().empty());
  }
  // A quote inside the adapter key is refused too, on the DHCP line, which quotes the key instead
  // of the name.
  AddressCommands quotedAdapter(L"{0D5C2A10\"}");
  EXPECT_FALSE(quotedAdapter.SetDhcpAddress());
  EXPECT_TRUE(Runs().empty());
}

// A recorded line split the way netsh's C run time splits its arguments.
std::vector<std::wstring> Arguments(const std::wstring& line) {
  std::vector<std::wstring> arguments;
  int count = 0;
  // The prefix "netsh " stands in for argv[0], which the loop skips by starting at 1.
  // CommandLineToArgvW applies the quote and backslash rules under test.
  LPWSTR* split = CommandLineToArgvW((L"netsh " + line).c_str(), &count);
  // A failed split returns an empty list, which never equals an expected argument list.
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  // The array returned by CommandLineToArgvW is freed with LocalFree.
  LocalFree(split);
  return arguments;
}

// Backslashes belong to the name; before the closing quote they would
// escape it and join the rest of the line to the name.
TEST_F(AddressCommandsTest, NamesWithBackslashesStayOneArgument) {
  // Each name ends in or contains backslashes. Naive quoting of "LAN\" would give "LAN\" followed
  // by a closing quote, and the last backslash would escape that quote. The checks below expect
  // the name back as a single argument.
  for (const std::wstring name : {L"LAN\\", L"LAN\\\\", L"\\\\server\\LAN\\", L"C:\\LAN", L"LAN\\ 2"}) {
    SCOPED_TRACE(Kestrel::WinBase::ToNarrowText(name, Kestrel::WinBase::kUtf8CodePage));
    SetConnectionName(name);
    // A fresh recording for each name, so runs holds exactly the two lines of this iteration.
    Netsh::Start(nullptr);
    AddressCommands commands(kAdapter);
    EXPECT_TRUE(commands.SetInterfaceEnabled(false));
    EXPECT_TRUE(commands.DeleteDnsAddress(V4(L"192.0.2.53")));
    const std::vector<std::wstring> runs = Runs();
    // Stops this iteration before runs[0] and runs[1] are indexed when the count is wrong.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Arguments(runs[0]), (std::vector<std::wstring>{L"interface", L"set", L"interface", name, L"disabled"}));
    EXPECT_EQ(Arguments(runs[1]), (std::vector<std::wstring>{L"interface", L"ip", L"delete", L"dns", name,
                                                              L"192.0.2.53"}));
  }
  // QuotedArgument on its own: both the embedded quote and the trailing backslash come back
  // unchanged after splitting.
  EXPECT_EQ(Arguments(L"interface set interface " + Kestrel::WinBase::QuotedArgument(L"a\\\"b\\") + L" x"),
            (std::vector<std::wstring>{L"interface", L"set", L"interface", L"a\\\"b\\", L"x"}));
}

// netsh ran and ended, but its exit code could not be read: no success.
TEST_F(AddressCommandsTest, RunWithoutExitCodeFails) {
  // While the UnreadableExitCodes guard is alive, RunNetsh reports -1 and SetDhcpAddress returns
  // false, even though netsh is given a code to exit with.
  Netsh::Start(L"0");
  {
    const Kestrel::Testing::UnreadableExitCodes unreadable;
    EXPECT_EQ(Kestrel::Nic::RunNetsh(L"interface show interface"), -1);
    AddressCommands commands(kAdapter);
    EXPECT_FALSE(commands.SetDhcpAddress());
  }
  // Both runs were recorded, so the failure comes from reading the exit code, not from netsh
  // failing to start.
  EXPECT_EQ(Runs().size(), 2u);
  // Once the guard has gone out of scope, the same call succeeds again.
  AddressCommands commands(kAdapter);
  EXPECT_TRUE(commands.SetDhcpAddress());
}

TEST_F(AddressCommandsTest, ConnectionNameAndRunner) {
  EXPECT_EQ(AddressCommands::GetConnectionName(kAdapter), kConnection);
  // An adapter with no registry key gives an empty name rather than an error.
  EXPECT_EQ(AddressCommands::GetConnectionName(L"{00000000-0000-0000-0000-000000000000}"), L"");
  // A missing name still runs, with empty quotes, and netsh judges it.
  AddressCommands unknown(L"{00000000-0000-0000-0000-000000000000}");
  // Returns true because the recording netsh answers 0 even for the empty quoted name.
  EXPECT_TRUE(unknown.DeleteIpAddress(V4(L"10.1.2.3")));
  EXPECT_EQ(Runs(), std::vector<std::wstring>{L"interface ip delete address \"\" 10.1.2.3"});

  // With code 7 listed, RunNetsh hands back netsh's exit code unchanged.
  Netsh::Start(L"7");
  EXPECT_EQ(Kestrel::Nic::RunNetsh(L"interface show interface"), 7);
  EXPECT_EQ(Runs(), std::vector<std::wstring>{L"interface show interface"});
  // A line that would not pass the code page unchanged does not run.
  DeleteFileW(Netsh::LogPath().c_str());
  // The refusal gives -1, the same value as an unreadable exit code.
  EXPECT_EQ(Kestrel::Nic::RunNetsh(L"interface show interface \xD83D\xDE00"), -1);
  EXPECT_TRUE(Runs().empty());

  // Lines of 1,024 characters or more fail before anything runs.
  SetConnectionName(std::wstring(1000, L'n'));
  AddressCommands longName(kAdapter);
  EXPECT_FALSE(longName.SetStaticAddress(V4(L"10.0.0.5"), V4(L"255.0.0.0")));
  EXPECT_TRUE(Runs().empty());
}

}  // namespace
