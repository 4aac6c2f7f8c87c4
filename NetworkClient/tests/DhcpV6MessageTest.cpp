/*
 * Checks the DHCPv6 Information-request bytes, the reading of Reply datagrams into server
 * addresses, and the per-interface messages a DhcpV6Client sets up. The helpers write wire bytes
 * by hand: Option gives a code, a two-byte length and the data, Server a 16-byte address told
 * apart by its last byte, and Reply a type byte, the message's three transaction id bytes and the
 * options.
 */
#include <winsock2.h>

#include <gtest/gtest.h>

#include "NetworkClient/DhcpV6Client.h"
#include "NetworkClient/tests/DnsWire.h"

using namespace Kestrel::Harbor::LibHarbor;
using Kestrel::Testing::DnsWire::Short;

namespace {

// Fixed id and start time 1000: building at time 1000 gives an elapsed value of 0, at 1002 one of
// 200.
DhcpV6Message Message(const std::string& linkLayer) {
  DhcpV6Message message;
  message.transactionId = {0x12, 0x34, 0x56};
  message.clientDuid = DhcpV6::ClientDuid(linkLayer);
  message.startTime = 1000;
  return message;
}

// A link-layer address 02:00:00:00:00:<last>.
std::string Mac(unsigned char last) { return std::string("\x02\x00\x00\x00\x00", 5) + static_cast<char>(last); }

std::string Option(std::uint16_t code, const std::string& data) {
  return Short(code) + Short(static_cast<std::uint16_t>(data.size())) + data;
}

std::string Server(unsigned char last) {
  std::string address("\xfd\x00\x00\x01", 4);
  address += std::string(11, '\0');
  address.push_back(static_cast<char>(last));
  return address;
}

// ParseReply takes type byte 7 as a Reply; the "not a Reply" case overwrites it with 2 to be
// refused.
std::string Reply(const DhcpV6Message& message, const std::string& options) {
  return std::string(1, '\x07') + std::string(reinterpret_cast<const char*>(message.transactionId.data()), 3) +
         options;
}

}  // namespace

TEST(DhcpV6Message, InformationRequestLayout) {
  const DhcpV6Message message = Message(Mac(1));
  const std::string expected = std::string("\x0b\x12\x34\x56", 4) +
                               Option(1, std::string("\x00\x03\x00\x01\x02\x00\x00\x00\x00\x01", 10)) +
                               Option(8, Short(0)) + Option(6, Short(23));
  EXPECT_EQ(expected, DhcpV6::BuildInformationRequest(message, 1000));
  // Offset 18 skips the four header bytes and the 14-byte client id option (four option header
  // bytes plus a ten-byte DUID), landing on the six-byte option 8.
  EXPECT_EQ(Option(8, Short(200)),
            DhcpV6::BuildInformationRequest(message, 1002).substr(4 + 14, 6));
  // Without a link-layer address the DUID is the four type bytes only.
  EXPECT_EQ(std::string("\x0b\x12\x34\x56", 4) + Option(1, std::string("\x00\x03\x00\x01", 4)) +
                Option(8, Short(0)) + Option(6, Short(23)),
            DhcpV6::BuildInformationRequest(Message(std::string()), 1000));
}

TEST(DhcpV6Message, ReplyServersInOrderWithoutRepeats) {
  const DhcpV6Message message = Message(Mac(1));
  std::vector<Ipv6Address> servers;
  // Server 1 appears twice, the first option 23 ends with eight bytes short of a full address, a
  // second option 23 follows the client id, and the unknown option 2 comes first.
  const std::string reply =
      Reply(message, Option(2, "server-duid") + Option(23, Server(1) + Server(2) + Server(1) + std::string(8, 'x')) +
                         Option(1, message.clientDuid) + Option(23, Server(3)));
  // The result keeps first-seen order, drops the repeat and ignores the trailing eight bytes.
  ASSERT_TRUE(DhcpV6::ParseReply(reply, message, servers));
  ASSERT_EQ(3u, servers.size());
  EXPECT_EQ(1, servers[0][15]);
  EXPECT_EQ(2, servers[1][15]);
  EXPECT_EQ(3, servers[2][15]);
}

TEST(DhcpV6Message, ForeignOrMalformedRepliesAreRefused) {
  const DhcpV6Message message = Message(Mac(1));
  const std::string servers23 = Option(23, Server(1));
  std::string wrongId = Reply(message, Option(1, message.clientDuid) + servers23);
  // Byte 3 is the last transaction id byte, so the id no longer matches.
  wrongId[3] = '\x57';
  std::string advertise = Reply(message, Option(1, message.clientDuid) + servers23);
  advertise[0] = '\x02';
  const std::string full = Reply(message, Option(1, message.clientDuid) + servers23);
  // The truncation cases cut the last option's data by one byte or append three bytes, one short
  // of an option header.
  struct Case {
    const char* what;
    std::string datagram;
  } cases[] = {
      {"wrong transaction id", wrongId},
      {"not a Reply", advertise},
      {"other client", Reply(message, Option(1, DhcpV6::ClientDuid(Mac(2))) + servers23)},
      {"no client id", Reply(message, servers23)},
      {"short datagram", full.substr(0, 3)},
      {"option past the end", full.substr(0, full.size() - 1)},
      {"option header cut", full + std::string("\x00\x17\x00", 3)},
      {"length larger than the data", Reply(message, Option(1, message.clientDuid)) + Short(23) + Short(400) +
                                          Server(1)},
  };
  // A refused datagram must also leave the output vector empty, so each case starts from a fresh
  // one.
  for (const Case& c : cases) {
    std::vector<Ipv6Address> servers;
    EXPECT_FALSE(DhcpV6::ParseReply(c.datagram, message, servers)) << c.what;
    EXPECT_TRUE(servers.empty()) << c.what;
  }
}

TEST(DhcpV6Client, OneMessagePerInterfaceWithItsOwnIdAndDuid) {
  WSADATA data;
  // The client lives in the inner block so it is destroyed before WSACleanup ends the Winsock
  // session started here.
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  {
    // Interfaces are given as index and link-layer address; the empty address yields the four-byte
    // DUID and each index becomes its destination's scope id.
    DhcpV6Client client({{7, Mac(7)}, {9, ""}});
    const auto& messages = client.GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_NE(messages[0].transactionId, messages[1].transactionId);
    EXPECT_EQ(DhcpV6::ClientDuid(Mac(7)), messages[0].clientDuid);
    EXPECT_EQ(std::string("\x00\x03\x00\x01", 4), messages[1].clientDuid);
    EXPECT_EQ(7u, messages[0].destination.sin6_scope_id);
    EXPECT_EQ(9u, messages[1].destination.sin6_scope_id);
    EXPECT_EQ(htons(547), messages[0].destination.sin6_port);
    EXPECT_EQ(0xff, messages[0].destination.sin6_addr.s6_addr[0]);
    EXPECT_EQ(0x02, messages[0].destination.sin6_addr.s6_addr[1]);
    EXPECT_EQ(0x02, messages[0].destination.sin6_addr.s6_addr[15]);
  }
  WSACleanup();
}
