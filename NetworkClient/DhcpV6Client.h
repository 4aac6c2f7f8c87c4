#pragma once
// DHCPv6 Information-request on every IPv6 interface for the DNS recursive
// name servers (option 23) of a Reply.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "NetworkClient/Sockets.h"

namespace Kestrel::Harbor::LibHarbor {

struct DhcpV6Interface {
  std::uint32_t index = 0;
  std::string linkLayerAddress;
};

struct DhcpV6Message {
  std::array<unsigned char, 3> transactionId = {};
  std::string clientDuid;
  sockaddr_in6 destination = {};
  std::time_t startTime = 0;
};

using Ipv6Address = std::array<unsigned char, 16>;

namespace DhcpV6 {

// Adapters of GetAdaptersAddresses (IPv6, no address lists).
std::vector<DhcpV6Interface> ListInterfaces();
// DUID type 3, hardware type 1, then the link-layer address.
std::string ClientDuid(const std::string& linkLayerAddress);
std::string BuildInformationRequest(const DhcpV6Message& message, std::time_t now);
// True when the datagram is a Reply to the message (transaction id and
// client identifier); its option-23 servers are then appended to the list
// unless already in it. A datagram whose options run past its end is no
// Reply.
bool ParseReply(const std::string& datagram, const DhcpV6Message& message, std::vector<Ipv6Address>& servers);

}  // namespace DhcpV6

class DhcpV6Client {
 public:
  // Sends one Information-request per interface.
  DhcpV6Client();
  explicit DhcpV6Client(std::vector<DhcpV6Interface> interfaces);
  DhcpV6Client(const DhcpV6Client&) = delete;
  DhcpV6Client& operator=(const DhcpV6Client&) = delete;

  SOCKET GetSocket() const { return socket_.get(); }
  // Reads datagrams until one is a Reply to a message or the time-out has
  // passed; true when a Reply was read.
  bool ReceiveReply(unsigned long timeoutMilliseconds);
  std::size_t GetServerCount() const { return servers_.size(); }
  // Numeric text of a server address; empty when it cannot be made.
  std::string GetServerText(std::size_t index) const;
  const std::vector<DhcpV6Message>& GetMessages() const { return messages_; }

 private:
  void Send();

  SocketHandle socket_;
  std::vector<DhcpV6Interface> interfaces_;
  std::vector<DhcpV6Message> messages_;
  std::vector<Ipv6Address> servers_;
};

}  // namespace Kestrel::Harbor::LibHarbor
