// Runs while dnsmasq answers on 127.0.0.53 and [::1] and the scripted
// responder (dns-responder.py) on 127.0.0.54, which answers by the first
// label of the name (run-with-dns-peers.sh).
#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "NetworkClient/NameResolution.h"
#include "NetworkClient/Sockets.h"
#include "NetworkClient/Tool/DnsResolver.h"
#include "NetworkClient/tests/DnsWire.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor::LibHarbor;
using namespace Kestrel::Testing::DnsWire;
using Kestrel::Testing::TempFolder;

namespace {

constexpr const wchar_t* kScripted = L"127.0.0.54";

// Every test needs a started Winsock session, held for the test's lifetime by the fixture.
class DnsResolverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.Started()); }
  WinsockSession session_;
};

// The queries the scripted responder has seen so far, as bytes.
std::vector<std::string> ScriptedQueries() {
  // Without the log variable there are no queries to read. The path is opened with a "Z:" prefix,
  // and each line is read as pairs of hex digits, a trailing odd digit being dropped.
  const char* log = std::getenv("KESTREL_DNS_QUERY_LOG");
  std::vector<std::string> queries;
  if (!log) return queries;
  std::ifstream in(std::string("Z:") + log);
  std::string hex;
  while (std::getline(in, hex)) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    queries.push_back(bytes);
  }
  return queries;
}

std::uint16_t IdOf(const std::string& query) {
  // The DNS id is the first two bytes, high byte first.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(query[0]) << 8) | static_cast<unsigned char>(query[1]));
}

double SecondsOf(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(DnsResolverTest, DnsmasqAnswersAAaaaAndCname) {
  // The cases show that a trailing dot changes nothing, that an IPv6 server (also written in full
  // as 0:0:0:0:0:0:0:1) yields the IPv6 address where an IPv4 server yields the IPv4 one or
  // nothing, and that a server given as a name, an unknown host or an unencodable label gives
  // empty text.
  struct Case {
    const wchar_t* server;
    const wchar_t* host;
    const wchar_t* address;
  } cases[] = {
      {L"127.0.0.53", L"v4.test.lan", L"192.0.2.7"},     {L"127.0.0.53", L"v4.test.lan.", L"192.0.2.7"},
      {L"127.0.0.53", L"alias.test.lan", L"192.0.2.7"},  {L"127.0.0.53", L"dual.test.lan", L"192.0.2.9"},
      {L"::1", L"dual.test.lan", L"fd00:1::9"},          {L"0:0:0:0:0:0:0:1", L"v6only.test.lan", L"fd00:1::6"},
      {L"127.0.0.53", L"v6only.test.lan", L""},          {L"127.0.0.53", L"unknown.test.lan", L""},
      {L"127.0.0.53", L"a_b.test.lan", L""},             {L"dns.test.lan", L"v4.test.lan", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.address, NameResolution::Resolve_SpecifiedDnsServer(c.server, c.host)) << c.server << L" " << c.host;
}

TEST_F(DnsResolverTest, QueryAsksTheServersKindWithRandomIds) {
  // Counting from the log's current length keeps queries from earlier tests out of the comparison.
  const std::size_t before = ScriptedQueries().size();
  NameResolution::Resolve_SpecifiedDnsServer(kScripted, L"silent.test.lan");
  NameResolution::Resolve_SpecifiedDnsServer(kScripted, L"silent.test.lan.");
  NameResolution::Resolve_SpecifiedDnsServer(kScripted, L"");
  NameResolution::Resolve_SpecifiedDnsServer(kScripted, L"a_b");
  const std::vector<std::string> all = ScriptedQueries();
  // Four calls but three queries: the empty host sends a question for the root name, while "a_b"
  // cannot be encoded and sends nothing.
  ASSERT_EQ(before + 3, all.size());
  const std::vector<std::string> queries(all.begin() + static_cast<long>(before), all.end());
  // Type 1 is asked because the server is an IPv4 address; the names with and without the trailing
  // dot send the same question under different ids.
  EXPECT_EQ(Header(IdOf(queries[0]), 0x0100, 1, 0) + Question(Name("silent.test.lan."), 1), queries[0]);
  EXPECT_EQ(Question(Name("silent.test.lan."), 1), queries[1].substr(12));
  EXPECT_NE(IdOf(queries[0]), IdOf(queries[1]));
  EXPECT_EQ(Question(std::string(1, '\0'), 1), queries[2].substr(12));
}

TEST_F(DnsResolverTest, ScriptedRepliesGiveOnlyMatchingAddresses) {
  struct Case {
    const wchar_t* host;
    const wchar_t* address;
  } cases[] = {
      {L"two-a.test.lan", L"192.0.2.2"},
      {L"cname.test.lan", L"192.0.2.3"},
      {L"wrong-id.test.lan", L""},
      {L"truncated.test.lan", L""},
      {L"tc.test.lan", L""},
      {L"rcode.test.lan", L""},
      {L"loop.test.lan", L""},
      {L"short-rdata.test.lan", L""},
      {L"counts.test.lan", L""},
      {L"other-question.test.lan", L""},
      {L"oversized.test.lan", L""},
      {L"other-port.test.lan", L""},
  };
  // Only the two-a and cname names yield an address; every other scripted reply must give empty
  // text.
  for (const Case& c : cases)
    EXPECT_EQ(c.address, NameResolution::Resolve_SpecifiedDnsServer(kScripted, c.host)) << c.host;
}

TEST_F(DnsResolverTest, SilentServerCostsOneSecond) {
  // Starting from "x" shows the call really wrote the empty result.
  std::wstring address = L"x";
  const double seconds = SecondsOf([&] { address = NameResolution::Resolve_SpecifiedDnsServer(kScripted, L"silent"); });
  EXPECT_EQ(L"", address);
  // The call must take close to one second: over 0.9 and under 3.
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 3.0);
}

TEST_F(DnsResolverTest, ResolverReportsStepsToItsHandler) {
  class Recorder : public DnsResolverHandler {
   public:
    std::string calls;
    void OnComplete() override { calls += "C"; }
    void OnFailure() override { calls += "F"; }
    void OnTimeout() override { calls += "T"; }
    void OnResolve(const std::string& host, const std::string& address) override { calls += "R(" + address + ")"; }
    void OnResolving() override { calls += "."; }
  };
  const auto server = NetAddress::FromText(L"127.0.0.53");
  ASSERT_TRUE(server);
  {
    Recorder recorder;
    DnsNameResolver resolver(&*server, recorder);
    ASSERT_TRUE(resolver.AddRequest(L"v4.test.lan", DnsNameRequest::kServerIpv4));
    ASSERT_TRUE(resolver.AddRequest(L"unknown.test.lan", DnsNameRequest::kServerIpv4));
    int steps = 0;
    while (resolver.Process() != kStepDone) ++steps;
    // Dots mark OnResolving; the known name gives R(...) and C, the unknown one a dot and F.
    EXPECT_EQ("..R(192.0.2.7)C.F", recorder.calls);
    EXPECT_EQ(4, steps);
  }
  {
    // Without a server the system resolver answers.
    Recorder recorder;
    DnsNameResolver resolver(nullptr, recorder);
    ASSERT_TRUE(resolver.AddRequest(L"127.0.0.1", DnsNameRequest::kServerIpv4));
    // The literal address is finished in one Process call with no OnResolving report.
    EXPECT_EQ(kStepDone, resolver.Process());
    EXPECT_EQ("R(127.0.0.1)C", recorder.calls);
  }
}

TEST_F(DnsResolverTest, DnsServersFileAsksEachLineInOrder) {
  TempFolder folder;
  const std::size_t before = ScriptedQueries().size();
  // The file starts with a UTF-8 byte order mark and uses CRLF line ends; its first line is a host
  // name, not an address.
  const std::wstring file = folder.Write(L"dns.txt", "\xEF\xBB\xBF" "dns.test.lan\r\n127.0.0.54\r\n127.0.0.53\r\n::1\r\n");
  const Uri v6only(L"http://v6only.test.lan/");
  std::wstring address;
  const double seconds = SecondsOf([&] { address = NameResolution::Resolve_DnsFile(v6only, file); });
  // Only ::1 can give an IPv6 address for v6only; the time above 0.9 s and exactly one new
  // scripted query show the scripted line was asked once on the way there.
  EXPECT_EQ(L"fd00:1::6", address);
  EXPECT_GT(seconds, 0.9);
  EXPECT_EQ(before + 1, ScriptedQueries().size());
  EXPECT_EQ(L"192.0.2.7", NameResolution::Resolve_DnsFile(Uri(L"http://alias.test.lan/"), file));
  // An empty servers file resolves nothing.
  EXPECT_EQ(L"", NameResolution::Resolve_DnsFile(Uri(L"http://unknown.test.lan/"), folder.Write(L"e.txt", "")));
}
