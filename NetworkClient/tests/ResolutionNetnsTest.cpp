// Runs inside the network namespace of run-in-netns.sh: DHCPv6 and DNS from
// dnsmasq on the veth peer, dnsmasq on 127.0.0.53 as the system resolver.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "NetworkClient/DhcpV6Client.h"
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/Sockets.h"
#include "NetworkClient/tests/DnsWire.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor::LibHarbor;
using NameResolution::AddressList;
using Kestrel::Testing::TempFolder;
using Kestrel::Testing::DnsWire::Short;

namespace {

class ResolutionNetnsTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test body from running when Winsock did not start.
  void SetUp() override { ASSERT_TRUE(session_.Started()); }
  WinsockSession session_;
};

// Measures wall time with the steady clock, so changes to the system time cannot distort the
// result.
double SecondsOf(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends a datagram to the client port on the loopback address.
void SendToClientPort(const std::string& datagram) {
  // Sends to ::1 only (just the last address byte is set) and ignores any send error; the test
  // instead relies on whether the client later accepts a reply.
  SocketHandle socket(::socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in6 to = {};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(546);
  to.sin6_addr.s6_addr[15] = 1;
  sendto(socket.get(), datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to),
         sizeof(to));
}

// Builds a reply with the same layout the client reads: one type byte, the three transaction-id
// bytes, an option echoing the client's DUID, and an option carrying the 16-byte server address.
// idChange is XORed into the last id byte, so 0 keeps the id and any other value makes it
// mismatch.
std::string ReplyTo(const DhcpV6Message& message, unsigned char idChange, const std::string& server) {
  std::string reply(1, '\x07');
  reply.append(reinterpret_cast<const char*>(message.transactionId.data()), 3);
  reply[3] = static_cast<char>(reply[3] ^ idChange);
  reply += Short(1) + Short(static_cast<std::uint16_t>(message.clientDuid.size())) + message.clientDuid;
  reply += Short(23) + Short(16) + server;
  return reply;
}

}  // namespace

TEST_F(ResolutionNetnsTest, Dhcpv6ReplyNamesTheDnsServer) {
  {
    // The client lives only inside this block, so it is gone before the resolver is asked.
    DhcpV6Client client;
    ASSERT_FALSE(client.GetMessages().empty());
    ASSERT_TRUE(client.ReceiveReply(5000));
    ASSERT_EQ(1u, client.GetServerCount());
    EXPECT_EQ("fd00:1::53", client.GetServerText(0));
  }
  EXPECT_EQ(L"fd00:1::77", NameResolution::Resolve_Ipv6Dhcp(Uri(L"http://dhcp.test.lan/")));
  // A name the DNS server does not know gives an empty string.
  EXPECT_EQ(L"", NameResolution::Resolve_Ipv6Dhcp(Uri(L"http://nothing.test.lan/")));
}

TEST_F(ResolutionNetnsTest, StrayDatagramsDoNotEndTheWait) {
  // Only the loopback interface: the requests reach nobody, the test answers.
  DhcpV6Client client({{1, ""}});
  ASSERT_EQ(1u, client.GetMessages().size());
  const DhcpV6Message& message = client.GetMessages()[0];
  const std::string server("\xfd\x00\x00\x09\0\0\0\0\0\0\0\0\0\0\0\x01", 16);
  SendToClientPort("stray");
  // A non-reply datagram and a reply with the wrong transaction id arrive first; ReceiveReply must
  // skip both and accept the matching reply sent after them.
  SendToClientPort(ReplyTo(message, 0x01, server));
  SendToClientPort(ReplyTo(message, 0x00, server));
  ASSERT_TRUE(client.ReceiveReply(3000));
  ASSERT_EQ(1u, client.GetServerCount());
  EXPECT_EQ("fd00:9::1", client.GetServerText(0));

  DhcpV6Client unanswered({{1, ""}});
  SendToClientPort(ReplyTo(unanswered.GetMessages()[0], 0x80, server));
  bool received = true;
  // Only a mismatched reply arrives, so the wait must run for close to its whole 1500 ms and
  // return false instead of ending early on that datagram.
  const double seconds = SecondsOf([&] { received = unanswered.ReceiveReply(1500); });
  EXPECT_FALSE(received);
  EXPECT_GT(seconds, 1.4);
}

TEST_F(ResolutionNetnsTest, EachLinkOfTheChainAnswers) {
  TempFolder folder;
  const std::wstring dnsFile = folder.Write(L"dns.txt", "192.0.2.200\nfd00:1::53\n");
  const std::wstring hostsFile = folder.Write(L"hosts.txt", "192.0.2.99 hostsfile.test.lan\n");
  struct Case {
    const wchar_t* host;
    bool dhcpv6;
    AddressList addresses;
  } cases[] = {
      {L"sys.test.lan", true, {L"192.0.2.50"}},
      {L"hostsys.test.lan", true, {L"192.0.2.51"}},
      {L"dhcp.test.lan", true, {L"fd00:1::77"}},
      {L"filedns.test.lan", false, {L"fd00:1::88"}},
      {L"hostsfile.test.lan", false, {L"192.0.2.99"}},
      {L"nothing.test.lan", false, {}},
  };
  // Each host is known to exactly one of the sources: system resolver, DHCPv6, DNS file or hosts
  // file. The second and fourth cases pass false for DHCPv6, so their answers must come from later
  // links in the chain.
  for (const Case& c : cases) {
    const Uri uri(std::wstring(L"http://") + c.host + L"/x");
    EXPECT_EQ(c.addresses, NameResolution::HostResolve(uri, c.dhcpv6, dnsFile, hostsFile)) << c.host;
  }
  // With DHCPv6 on, the address is bracketed and the port, path and query are kept while the
  // fragment is dropped.
  EXPECT_EQ(std::vector<std::wstring>{L"http://[fd00:1::77]:8080/x?y"},
            NameResolution::ResolveUri(Uri(L"http://dhcp.test.lan:8080/x?y#z"), true, L"", L""));
  // With every resolver off only the system resolver is asked.
  EXPECT_TRUE(NameResolution::HostResolve(Uri(L"http://dhcp.test.lan/"), false, L"", L"").empty());
}
