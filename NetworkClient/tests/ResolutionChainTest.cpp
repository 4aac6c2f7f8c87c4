/*
 * Tests HostResolve's chain of links with scripted answers, then the hosts and DNS file parsers on
 * real files, then how ResolveUri rebuilds a URI for each address. ScriptedLinks overrides every
 * ResolverLinks hook to return a preset answer and append one letter to asked (S, D, F or H), so
 * the order and set of links consulted can be compared as a string. Each file link also keeps the
 * path it was given, to check that HostResolve passes its path arguments through unchanged.
 */
#include <gtest/gtest.h>

#include "NetworkClient/NameResolution.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor::LibHarbor;
using NameResolution::AddressList;
using Kestrel::Testing::TempFolder;

namespace {

// Answers set per link; records which links were asked.
class ScriptedLinks : public NameResolution::ResolverLinks {
 public:
  AddressList system, hosts;
  std::wstring dhcpv6, dnsFile;
  // One letter per call, in call order: S system, D DHCPv6, F DNS file, H hosts file.
  std::wstring asked;
  std::wstring dnsPathSeen, hostsPathSeen;

  AddressList SystemResolver(const Uri&) override {
    asked += L"S";
    return system;
  }
  std::wstring Dhcpv6Servers(const Uri&) override {
    asked += L"D";
    return dhcpv6;
  }
  std::wstring DnsServersFile(const Uri&, const std::wstring& path) override {
    asked += L"F";
    dnsPathSeen = path;
    return dnsFile;
  }
  AddressList HostsFile(const Uri&, const std::wstring& path) override {
    asked += L"H";
    hostsPathSeen = path;
    return hosts;
  }
};

}  // namespace

// The first link that answers ends the chain. D is asked only when the DHCPv6 switch is on, and
// with both paths empty neither file link is asked. The single-string answers of D and F become
// one-address lists, while the hosts list, duplicates included, is returned as it is.
TEST(ResolutionChain, LinksAreAskedInOrderUntilOneAnswers) {
  const Uri uri(L"http://h/x");
  struct Case {
    const wchar_t* what;
    AddressList system;
    std::wstring dhcpv6, dnsFile;
    AddressList hosts;
    bool dhcpSwitch;
    std::wstring dnsPath, hostsPath;
    std::wstring asked;
    AddressList result;
  } cases[] = {
      {L"system answers", {L"192.0.2.1", L"2001:db8::1"}, L"192.0.2.9", L"192.0.2.9", {L"192.0.2.9"}, true,
       L"d.txt", L"h.txt", L"S", {L"192.0.2.1", L"2001:db8::1"}},
      {L"dhcpv6 answers", {}, L"192.0.2.2", L"192.0.2.9", {}, true, L"d.txt", L"h.txt", L"SD", {L"192.0.2.2"}},
      {L"dhcpv6 off", {}, L"192.0.2.2", L"192.0.2.3", {}, false, L"d.txt", L"h.txt", L"SF", {L"192.0.2.3"}},
      {L"dns file answers", {}, L"", L"192.0.2.3", {}, true, L"d.txt", L"", L"SDF", {L"192.0.2.3"}},
      {L"hosts file answers", {}, L"", L"", {L"192.0.2.4", L"192.0.2.4"}, true, L"d.txt", L"h.txt", L"SDFH",
       {L"192.0.2.4", L"192.0.2.4"}},
      {L"files off", {}, L"", L"192.0.2.3", {L"192.0.2.4"}, false, L"", L"", L"S", {}},
      {L"nothing answers", {}, L"", L"", {}, true, L"d.txt", L"h.txt", L"SDFH", {}},
  };
  for (const Case& c : cases) {
    ScriptedLinks links;
    links.system = c.system;
    links.dhcpv6 = c.dhcpv6;
    links.dnsFile = c.dnsFile;
    links.hosts = c.hosts;
    // A fresh ScriptedLinks per case keeps asked and the seen paths from carrying over between
    // cases.
    EXPECT_EQ(c.result, NameResolution::HostResolve(uri, c.dhcpSwitch, c.dnsPath, c.hostsPath, links)) << c.what;
    EXPECT_EQ(c.asked, links.asked) << c.what;
    // The seen paths are checked only for links that were really asked; otherwise they stay empty.
    if (links.asked.find(L'F') != std::wstring::npos) {
      EXPECT_EQ(c.dnsPath, links.dnsPathSeen) << c.what;
    }
    if (links.asked.find(L'H') != std::wstring::npos) {
      EXPECT_EQ(c.hostsPath, links.hostsPathSeen) << c.what;
    }
  }
}

TEST(ResolutionChain, SystemResolverGivesNumericAddresses) {
  // Numeric IPv4 and IPv6 text resolves to itself, with no name lookup involved.
  EXPECT_EQ(AddressList{L"127.0.0.1"}, NameResolution::GetNumericAddresses(L"127.0.0.1"));
  EXPECT_EQ(AddressList{L"::1"}, NameResolution::GetNumericAddresses(L"::1"));
  EXPECT_EQ(AddressList{L"192.0.2.44"}, NameResolution::GetNumericAddresses(L"192.0.2.44"));
}

TEST(HostsFile, EntriesMatchTheSecondFieldExactly) {
  TempFolder folder;
  const std::wstring path = folder.Write(L"hosts.txt",
                                         "\xEF\xBB\xBF"
                                         "192.0.2.7 h\r\n"
                                         "192.0.2.8 H\r\n"
                                         "192.0.2.9\th alias\n"
                                         " 192.0.2.10 h\n"
                                         "192.0.2.11\n"
                                         "#192.0.2.1 h\n"
                                         "evil.example/x? h\n"
                                         "[2001:db8::1] h\n"
                                         "2001:db8::7 h\r"
                                         "192.0.2.7 h");
  // Matching: the name must equal the second field, case included, and a tab works as a separator.
  // Lines are skipped if they start with a blank, lack a name, are comments, or have an address
  // that does not parse, bracketed IPv6 included. A lone CR ends a line, the last line needs no
  // newline, and duplicates stay in file order.
  EXPECT_EQ((AddressList{L"192.0.2.7", L"192.0.2.9", L"2001:db8::7", L"192.0.2.7"}),
            NameResolution::Resolve_HostsFile(Uri(L"http://h/"), path));
  EXPECT_EQ(AddressList{L"192.0.2.8"}, NameResolution::Resolve_HostsFile(Uri(L"http://H/"), path));
  // A third field is never matched, so an alias finds nothing.
  EXPECT_TRUE(NameResolution::Resolve_HostsFile(Uri(L"http://alias/"), path).empty());
}

TEST(HostsFile, OnlyTheRealStartOfALineBeginsAnEntry) {
  // Form feed, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR stay inside a
  // line: a line that begins with a blank is skipped whatever follows.
  TempFolder folder;
  const std::wstring path = folder.Write(L"hosts.txt",
                                         " \f192.0.2.25 h\n"
                                         "\t\xC2\x85" "192.0.2.26 h\n"
                                         " \xE2\x80\xA8" "192.0.2.27 h\n"
                                         " \xE2\x80\xA9" "192.0.2.28 h\n"
                                         "\f192.0.2.29 h\n"
                                         "192.0.2.30 h\n");
  // Each blank-led line is skipped, and a form feed alone at the start also counts as a blank, so
  // only the last line gives an address.
  EXPECT_EQ(AddressList{L"192.0.2.30"}, NameResolution::Resolve_HostsFile(Uri(L"http://h/"), path));
}

TEST(HostsFile, MissingFileIsCreatedEmptyAndUnreadableFilesGiveNothing) {
  TempFolder folder;
  const std::wstring missing = folder / L"new-hosts.txt";
  // A missing hosts file is created empty, like TextFile's read-write open; a path in missing
  // folders gives nothing and creates nothing.
  EXPECT_TRUE(NameResolution::Resolve_HostsFile(Uri(L"http://h/"), missing).empty());
  EXPECT_TRUE(std::filesystem::exists(missing));
  EXPECT_TRUE(NameResolution::Resolve_HostsFile(Uri(L"http://h/"), folder / L"no\\such\\folder\\hosts").empty());
  const std::wstring bad = folder.Write(L"bad.txt", "\xFF\xFE\xFD 192.0.2.1 h");
  // Invalid UTF-8, which makes TextFile throw, gives an empty list here for both parsers instead
  // of an exception.
  EXPECT_TRUE(NameResolution::Resolve_HostsFile(Uri(L"http://h/"), bad).empty());
  EXPECT_TRUE(NameResolution::Resolve_DnsFile(Uri(L"http://h/"), bad).empty());
  EXPECT_TRUE(NameResolution::Resolve_DnsFile(Uri(L"http://h/"), folder / L"new-dns.txt").empty());
  EXPECT_TRUE(std::filesystem::exists(folder / L"new-dns.txt"));
}

TEST(ResolutionChain, ResolveUriRebuildsEachAddress) {
  TempFolder folder;
  const std::wstring hosts =
      folder.Write(L"hosts.txt", "192.0.2.7 no-such-host.invalid\n2001:db8::7 no-such-host.invalid\n");
  struct HostsOnly : ScriptedLinks {
    AddressList HostsFile(const Uri& uri, const std::wstring& path) override {
      return NameResolution::Resolve_HostsFile(uri, path);
    }
  } links;
  // Each address replaces the host while the user, port, path and query stay; the fragment is
  // dropped and an IPv6 address is put in brackets.
  EXPECT_EQ((std::vector<std::wstring>{L"http://u@192.0.2.7:81/a?b", L"http://u@[2001:db8::7]:81/a?b"}),
            NameResolution::ResolveUri(Uri(L"http://u@no-such-host.invalid:81/a?b#c"), false, L"", hosts, links));
  // A text that does not split still resolves its empty host; each address gives an empty text.
  links.system = {L"192.0.2.1", L"192.0.2.2"};
  EXPECT_EQ((std::vector<std::wstring>{L"", L""}), NameResolution::ResolveUri(Uri(L"s://h"), false, L"", L"", links));
}
