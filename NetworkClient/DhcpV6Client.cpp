/*
 * Sends a DHCPv6 Information-request out of each IPv6 adapter and collects the DNS server
 * addresses from the first matching Reply. The constructor lists the interfaces and builds one
 * message per interface, holding a random transaction id, a DUID made from the link-layer address
 * and a scoped multicast destination. It then opens one UDP socket and sends every message.
 * ReceiveReply matches each datagram that arrives against all messages and stores the servers of
 * the first match. Resolve_Ipv6Dhcp runs all of this inside a Winsock session, then asks each
 * server in turn for the URI's host.
 */
#include "NetworkClient/DhcpV6Client.h"

#include <iphlpapi.h>

#include <algorithm>
#include <cstring>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/RandomBytes.h"
#include "NetworkClient/StringUtility.h"
#include "NetworkClient/Tool/DnsResolver.h"

namespace Kestrel::Harbor::LibHarbor {
namespace {

constexpr unsigned char kInformationRequest = 11;
constexpr unsigned char kReply = 7;
constexpr std::uint16_t kOptionClientId = 1;
constexpr std::uint16_t kOptionRequest = 6;
constexpr std::uint16_t kOptionElapsedTime = 8;
constexpr std::uint16_t kOptionDnsServers = 23;
constexpr unsigned long kReplyWaitMilliseconds = 5000;
constexpr int kReceiveSize = 1024;

// Writes the value high byte first, as DHCPv6 fields are in network order; 0x0017 gives bytes 00
// 17.
void PutShort(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

// The caller must ensure that two bytes exist at the offset.
std::uint16_t ShortAt(const std::string& data, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) |
                                    static_cast<unsigned char>(data[at + 1]));
}

struct Option {
  std::uint16_t code;
  std::string data;
};

// The options from offset 4; false when one runs past the datagram.
bool ReadOptions(const std::string& datagram, std::vector<Option>& options) {
  // Options start after the one-byte message type and the three-byte transaction id.
  std::size_t at = 4;
  while (at < datagram.size()) {
    // Each option needs a four-byte code and length header; for example, a 6-byte datagram leaves
    // only 2 bytes at offset 4 and fails.
    if (datagram.size() - at < 4) return false;
    const std::uint16_t code = ShortAt(datagram, at);
    const std::size_t length = ShortAt(datagram, at + 2);
    at += 4;
    // A declared length longer than the bytes left rejects the whole datagram rather than
    // truncating the option.
    if (length > datagram.size() - at) return false;
    options.push_back({code, datagram.substr(at, length)});
    at += length;
  }
  return true;
}

}  // namespace

namespace DhcpV6 {

std::vector<DhcpV6Interface> ListInterfaces() {
  const ULONG flags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                      GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  std::vector<DhcpV6Interface> interfaces;
  ULONG size = 0;
  // The first call has no buffer and only reports the size needed; any answer other than
  // ERROR_BUFFER_OVERFLOW yields an empty list.
  if (GetAdaptersAddresses(AF_INET6, flags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) return interfaces;
  std::vector<unsigned char> buffer(size);
  auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  if (GetAdaptersAddresses(AF_INET6, flags, nullptr, adapters, &size) != NO_ERROR) return interfaces;
  for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter; adapter = adapter->Next) {
    DhcpV6Interface entry;
    // Some stacks report the IPv6 index only as the interface index.
    entry.index = adapter->Ipv6IfIndex ? adapter->Ipv6IfIndex : adapter->IfIndex;
    // The reported length is clamped to the fixed PhysicalAddress array so the copy never reads
    // past it.
    const ULONG length = std::min<ULONG>(adapter->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    entry.linkLayerAddress.assign(reinterpret_cast<const char*>(adapter->PhysicalAddress), length);
    interfaces.push_back(entry);
  }
  return interfaces;
}

std::string ClientDuid(const std::string& linkLayerAddress) {
  return std::string("\x00\x03\x00\x01", 4) + linkLayerAddress;
}

std::string BuildInformationRequest(const DhcpV6Message& message, std::time_t now) {
  std::string request;
  request.push_back(static_cast<char>(kInformationRequest));
  request.append(reinterpret_cast<const char*>(message.transactionId.data()), 3);
  PutShort(request, kOptionClientId);
  PutShort(request, static_cast<std::uint16_t>(message.clientDuid.size()));
  request += message.clientDuid;
  PutShort(request, kOptionElapsedTime);
  PutShort(request, 2);
  // Elapsed time is in hundredths of a second, measured from when the message was built; 3 seconds
  // gives 300. The uint16 cast keeps only the low 16 bits.
  PutShort(request, static_cast<std::uint16_t>(static_cast<unsigned long long>(now - message.startTime) * 100));
  PutShort(request, kOptionRequest);
  PutShort(request, 2);
  PutShort(request, kOptionDnsServers);
  return request;
}

bool ParseReply(const std::string& datagram, const DhcpV6Message& message, std::vector<Ipv6Address>& servers) {
  // At least the type byte and the three transaction-id bytes must be present.
  if (datagram.size() < 4 || static_cast<unsigned char>(datagram[0]) != kReply) return false;
  if (std::memcmp(datagram.data() + 1, message.transactionId.data(), 3) != 0) return false;
  std::vector<Option> options;
  if (!ReadOptions(datagram, options)) return false;
  // The client identifier must equal the DUID that was sent, so a reply to another client with the
  // same transaction id is not taken.
  const bool forMessage = std::any_of(options.begin(), options.end(), [&](const Option& option) {
    return option.code == kOptionClientId && option.data == message.clientDuid;
  });
  if (!forMessage) return false;
  for (const Option& option : options) {
    if (option.code != kOptionDnsServers) continue;
    // Each server is 16 bytes; a 40-byte option yields two addresses, and the trailing 8 bytes are
    // ignored.
    for (std::size_t at = 0; at + 16 <= option.data.size(); at += 16) {
      Ipv6Address server;
      std::memcpy(server.data(), option.data.data() + at, 16);
      if (std::find(servers.begin(), servers.end(), server) == servers.end()) servers.push_back(server);
    }
  }
  return true;
}

}  // namespace DhcpV6

DhcpV6Client::DhcpV6Client() : DhcpV6Client(DhcpV6::ListInterfaces()) {}

DhcpV6Client::DhcpV6Client(std::vector<DhcpV6Interface> interfaces) : interfaces_(std::move(interfaces)) {
  for (const DhcpV6Interface& entry : interfaces_) {
    DhcpV6Message message;
    // An interface whose random transaction id cannot be made gets no message.
    if (!FillRandomBytes(message.transactionId.data(), message.transactionId.size())) continue;
    message.clientDuid = DhcpV6::ClientDuid(entry.linkLayerAddress);
    // The "%index" zone makes getaddrinfo set sin6_scope_id, which picks the interface for the
    // link-local multicast group on the DHCPv6 server port.
    const std::string group = "FF02::1:2%" + std::to_string(entry.index);
    addrinfo hints = {};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    const AddressInfo destination(group.c_str(), "547", hints);
    // The resolved address is copied into a fixed sockaddr_in6, so a larger one skips the
    // interface.
    if (!destination || destination.get()->ai_addrlen > sizeof(message.destination)) continue;
    std::memcpy(&message.destination, destination.get()->ai_addr, destination.get()->ai_addrlen);
    message.startTime = std::time(nullptr);
    messages_.push_back(message);
  }

  addrinfo hints = {};
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_PASSIVE with a null host gives the unspecified address on the DHCPv6 client port for bind.
  const AddressInfo local(nullptr, "546", hints);
  if (!local) return;
  socket_.reset(::socket(local.get()->ai_family, local.get()->ai_socktype, local.get()->ai_protocol));
  if (!socket_) return;
  // Unbound (port 546 taken), the requests still go out from a system port.
  if (bind(socket_.get(), local.get()->ai_addr, static_cast<int>(local.get()->ai_addrlen)) != 0)
    DebugTrace(_T("DHCPv6 client port cannot be bound"));
  // Messages are sent only when the socket exists. With no socket, messages_ can still be
  // non-empty but nothing is sent.
  Send();
}

void DhcpV6Client::Send() {
  for (const DhcpV6Message& message : messages_) {
    const std::string request = DhcpV6::BuildInformationRequest(message, std::time(nullptr));
    if (sendto(socket_.get(), request.data(), static_cast<int>(request.size()), 0,
               reinterpret_cast<const sockaddr*>(&message.destination), sizeof(message.destination)) == SOCKET_ERROR)
      DebugTrace(_T("DHCPv6 request not sent on interface %lu"),
                 static_cast<unsigned long>(message.destination.sin6_scope_id));
  }
}

// The remaining time is recomputed each round, so ignored datagrams do not extend the wait; with
// 5000 ms and 1200 ms gone, the next wait is 3800 ms. The unsigned subtraction also holds across a
// GetTickCount wrap.
bool DhcpV6Client::ReceiveReply(unsigned long timeoutMilliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return false;
    if (WaitForReadableSocket({socket_.get()}, timeoutMilliseconds - elapsed) == INVALID_SOCKET) return false;
    std::string datagram(kReceiveSize, '\0');
    const int length = recv(socket_.get(), datagram.data(), kReceiveSize, 0);
    // An empty datagram or a receive error is skipped and the loop waits again.
    if (length <= 0) continue;
    datagram.resize(static_cast<std::size_t>(length));
    // A datagram is checked against every message, and the first message it answers adds its
    // servers.
    for (const DhcpV6Message& message : messages_)
      if (DhcpV6::ParseReply(datagram, message, servers_)) return true;
    DebugTrace(_T("DHCPv6 datagram ignored"));
  }
}

std::string DhcpV6Client::GetServerText(std::size_t index) const {
  if (index >= servers_.size()) return {};
  sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  // Only family and address are set; port and scope stay zero.
  std::memcpy(&address.sin6_addr, servers_[index].data(), 16);
  return NumericHostText(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

namespace NameResolution {

tstring Resolve_Ipv6Dhcp(const Uri& uri) {
  // The session is declared before the client, so it outlives the client's socket.
  const WinsockSession session;
  if (!session.Started()) return {};
  DhcpV6Client client;
  DebugTrace(_T("DHCPv6 Information-request sent"));
  if (!client.ReceiveReply(kReplyWaitMilliseconds)) {
    DebugTrace(_T("no DHCPv6 Reply in time"));
    return {};
  }
  // Servers are tried in reply order, and the first non-empty answer is returned.
  for (std::size_t i = 0; i < client.GetServerCount(); ++i) {
    const tstring server = StringUtility::ToWide(client.GetServerText(i));
    DebugTrace(_T("DHCPv6 DNS server %s"), server.c_str());
    tstring address = Resolve_SpecifiedDnsServer(server, uri.GetHost());
    if (!address.empty()) return address;
  }
  return {};
}

}  // namespace NameResolution
}  // namespace Kestrel::Harbor::LibHarbor
