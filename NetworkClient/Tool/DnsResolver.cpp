/*
 * Resolves a host name either by sending one UDP query to a given DNS server or through the system
 * resolver. A DnsNameResolver keeps a queue of DnsNameRequest objects, and each Process call
 * advances only the front one by one Step. With a server the steps are: send, then wait and
 * receive, then done; without one, getaddrinfo runs in a single step. Results reach the handler as
 * OnResolving, as OnResolve for each address followed by OnComplete, or as OnFailure, and finished
 * requests leave the queue. Resolve_SpecifiedDnsServer drives this loop to the end for one name.
 */
#include "NetworkClient/Tool/DnsResolver.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <boost/regex.hpp>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/RandomBytes.h"
#include "NetworkClient/StringUtility.h"
#include "NetworkClient/Tool/DnsMessage.h"

using Kestrel::Harbor::tstring;
using namespace Kestrel::Harbor::LibHarbor;

void UserResolverHandler::OnFailure() { DebugTrace(_T("DNS request failed")); }
void UserResolverHandler::OnTimeout() { DebugTrace(_T("DNS request timed out")); }
void UserResolverHandler::OnResolving() { DebugTrace(_T("DNS request in progress")); }
// Each call overwrites address_, so after several answers only the last one remains; host is not
// used.
void UserResolverHandler::OnResolve(const std::string& host, const std::string& address) {
  address_ = StringUtility::ToWide(address);
}

namespace Kestrel::Harbor::LibHarbor {
namespace {

// The longest wait for one reply in Receive.
constexpr unsigned long kReplyWaitMilliseconds = 1000;
// The largest reply accepted, in bytes.
constexpr int kReceiveSize = 1024;

}  // namespace

SOCKET WaitForReadableSocket(const std::vector<SOCKET>& sockets, unsigned long timeoutMilliseconds) {
  if (sockets.empty()) return INVALID_SOCKET;
  std::vector<SOCKET> sorted(sockets);
  // An fd_set holds at most FD_SETSIZE sockets, so any sockets beyond that are left out of the
  // wait.
  if (sorted.size() > FD_SETSIZE) sorted.resize(FD_SETSIZE);
  // Sorting makes the result the lowest ready handle when several sockets are readable.
  std::sort(sorted.begin(), sorted.end());
  fd_set readable;
  FD_ZERO(&readable);
  for (SOCKET socket : sorted) FD_SET(socket, &readable);
  // Example: 1500 ms becomes 1 s and 500000 µs.
  timeval timeout = {static_cast<long>(timeoutMilliseconds / 1000), static_cast<long>(timeoutMilliseconds % 1000) * 1000};
  // The first argument is ignored by Windows sockets.
  const int ready = select(static_cast<int>(sorted.back() + 1), &readable, nullptr, nullptr, &timeout);
  // select gives 0 on time-out and SOCKET_ERROR on failure; both map to INVALID_SOCKET.
  if (ready <= 0) return INVALID_SOCKET;
  for (SOCKET socket : sorted)
    if (FD_ISSET(socket, &readable)) return socket;
  return INVALID_SOCKET;
}

DnsNameRequest::DnsNameRequest(const tstring& host, int serverKind, std::optional<NetAddress> server)
    : serverKind_(serverKind), host_(host), server_(std::move(server)) {}

int DnsNameRequest::Step() {
  // Without a server the whole lookup happens in this one call, whatever value state_ holds.
  if (!server_) return ResolveBySystem();
  // State 0 sends, state 1 receives, and any later state reports done. A successful receive still
  // returns kStepInProgress, so a server lookup takes three steps to finish.
  switch (state_) {
    case 0:
      state_ = 1;
      return Send() ? kStepInProgress : kStepFailed;
    case 1:
      state_ = 2;
      return Receive() ? kStepInProgress : kStepFailed;
    default:
      return kStepDone;
  }
}

bool DnsNameRequest::Send() {
  std::string name = StringUtility::ToAnsi(host_);
  const std::string serverText = StringUtility::ToAnsi(server_->Text());
  // A final dot is added so the name matches DecodeName's output, which ParseReply compares
  // against.
  if (name.empty() || name.back() != '.') name += '.';
  unsigned char idBytes[2] = {};
  if (!FillRandomBytes(idBytes, sizeof(idBytes))) return false;
  // A random 16-bit id is built big-endian from two random bytes, so ParseReply can reject replies
  // to other queries.
  const std::uint16_t id = static_cast<std::uint16_t>((idBytes[0] << 8) | idBytes[1]);
  const std::optional<std::string> encoded = DnsMessage::EncodeName(name);
  if (!encoded) {
    DebugTrace(_T("DNS name cannot be encoded: %s"), host_.c_str());
    return false;
  }
  const std::string message =
      DnsMessage::BuildQuery(id, *encoded, serverKind_ == kServerIpv4 ? DnsMessage::kTypeA : DnsMessage::kTypeAaaa);

  addrinfo hints = {};
  hints.ai_socktype = SOCK_DGRAM;
  // The query goes to port 53 over a datagram socket, and only the first address returned is used.
  const AddressInfo server(serverText.c_str(), "53", hints);
  if (!server) return false;
  const addrinfo* first = server.get();
  SocketHandle socket(::socket(first->ai_family, first->ai_socktype, first->ai_protocol));
  // Connecting a UDP socket fixes its peer, so recv takes datagrams only from that server.
  if (!socket || connect(socket.get(), first->ai_addr, static_cast<int>(first->ai_addrlen)) != 0) return false;
  if (send(socket.get(), message.data(), static_cast<int>(message.size()), 0) != static_cast<int>(message.size()))
    return false;

  DnsQuery query;
  query.name = name;
  query.socket = std::move(socket);
  query.id = id;
  query.encodedName = *encoded;
  queries_.push_back(std::move(query));
  // Receive reads the query at this index, so Send must succeed before Receive runs.
  currentQuery_ = static_cast<int>(queries_.size()) - 1;
  return true;
}

bool DnsNameRequest::Receive() {
  DnsQuery& query = queries_[static_cast<size_t>(currentQuery_)];
  if (WaitForReadableSocket({query.socket.get()}, kReplyWaitMilliseconds) == INVALID_SOCKET) return false;
  // One byte more than the limit tells an oversized datagram apart.
  std::string reply(kReceiveSize + 1, '\0');
  const int length = recv(query.socket.get(), reply.data(), static_cast<int>(reply.size()), 0);
  // The socket is closed after one datagram, so a bad reply is not followed by another read.
  query.socket.reset();
  // A datagram longer than kReceiveSize fills the extra byte and is refused.
  if (length <= 0 || length > kReceiveSize) return false;
  reply.resize(static_cast<size_t>(length));
  const std::uint16_t type = serverKind_ == kServerIpv4 ? DnsMessage::kTypeA : DnsMessage::kTypeAaaa;
  query.answers = DnsMessage::ParseReply(reply, query.id, query.name, type);
  answers_.insert(answers_.end(), query.answers.begin(), query.answers.end());
  // A valid reply that holds no addresses counts as a failure.
  return !answers_.empty();
}

int DnsNameRequest::ResolveBySystem() {
  addrinfo hints = {};
  hints.ai_socktype = SOCK_DGRAM;
  const AddressInfo result(StringUtility::ToAnsi(host_).c_str(), nullptr, hints);
  if (!result) return kStepFailed;
  for (const addrinfo* entry = result.get(); entry; entry = entry->ai_next) {
    std::optional<NetAddress> address;
    if (entry->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      address = NetAddress::FromBytes(NetAddress::kIpv4, reinterpret_cast<const unsigned char*>(&in->sin_addr));
    } else if (entry->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      address = NetAddress::FromBytes(NetAddress::kIpv6, reinterpret_cast<const unsigned char*>(&in6->sin6_addr));
    }
    if (address) answers_.push_back(StringUtility::ToAnsi(address->Text()));
  }
  // Returns done even when no address was found, so the handler then gets OnComplete with no
  // OnResolve.
  return kStepDone;
}

DnsNameResolver::DnsNameResolver(const NetAddress* server, DnsResolverHandler& handler)
    : DnsResolver(server ? server->Copy() : std::nullopt, handler) {}

bool DnsNameResolver::AddRequest(const tstring& host, int serverKind) {
  std::optional<NetAddress> copy;
  if (server_) {
    copy = server_->Copy();
    // No request is added when the copy fails.
    if (!copy) return false;
  }
  requests_.emplace_back(host, serverKind, std::move(copy));
  return true;
}

int DnsNameResolver::Process() {
  if (requests_.empty()) return kStepDone;
  // Only the front request advances; later ones wait until it finishes or fails.
  DnsNameRequest& request = requests_.front();
  const int result = request.Step();
  if (result == kStepInProgress) {
    handler_.OnResolving();
  } else if (result == kStepDone) {
    const std::string host = StringUtility::ToAnsi(request.GetHost());
    for (const std::string& address : request.GetAnswers()) handler_.OnResolve(host, address);
    handler_.OnComplete();
    requests_.pop_front();
  } else {
    handler_.OnFailure();
    requests_.pop_front();
  }
  // The handler hears about each finished request before the next one starts.
  return requests_.empty() ? kStepDone : kStepInProgress;
}

namespace NameResolution {

tstring Resolve_SpecifiedDnsServer(const tstring& server, const tstring& host) {
  DebugTrace(_T("DNS server %s asked for %s"), server.c_str(), host.c_str());
  // The server text must be a numeric address; anything else returns empty text.
  std::optional<NetAddress> address = NetAddress::FromText(server);
  if (!address) return {};
  UserResolverHandler handler;
  DnsNameResolver resolver(&*address, handler);
  // The resolver holds its own copy, so the local address can be released.
  address.reset();
  // The record type depends on the form of the server text: four dotted numbers mean A, anything
  // else AAAA.
  static const boost::basic_regex<TCHAR> ipv4(_T("^(\\d+\\.){3}\\d+$"));
  const int kind = boost::regex_search(server, ipv4) ? DnsNameRequest::kServerIpv4 : DnsNameRequest::kServerIpv6;
  DebugTrace(kind == DnsNameRequest::kServerIpv4 ? _T("asking for A records") : _T("asking for AAAA records"));
  resolver.AddRequest(host, kind);
  // Blocks until the request ends; each receive step may wait up to kReplyWaitMilliseconds.
  while (resolver.Process() != kStepDone) {
  }
  // The last address delivered, or empty text when the lookup failed or found none.
  return handler.GetAddress();
}

}  // namespace NameResolution
}  // namespace Kestrel::Harbor::LibHarbor
