/*
 * Runs one SNTP exchange as a state machine. Each Step runs one stage of impl (make the socket,
 * send, receive) and stores the state that stage returns. Step reports Pending until the state is
 * complete or failed; the next Step then closes the socket and reports Done or Failed. The socket
 * is non-blocking, so no stage waits, and a would-block leaves the stage to be retried on the next
 * Step. GetTime reads the kept reply only in the complete state.
 */
#include "UtilityLibrary/Net/NtpRequest.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "UtilityLibrary/Net/NtpPacket.h"
#include "UtilityLibrary/Socket/SocketHandle.h"

namespace Kestrel::Net {
namespace {

// These values are the numbers State() reports.
enum State { kNothingDone = 0, kSending = 1, kSendingRest = 2, kWaiting = 3, kWaitingMore = 4, kComplete = 5, kFailed = 6 };

// Larger than a packet, so that longer datagrams are read whole and checked rather than cut short.
constexpr int kReceiveBufferSize = 1024;

}  // namespace

struct NtpRequest::impl {
  Socket::SocketHandle socket;
  TZelIpAddr server{};
  uint16_t port = kNtpPort;
  size_t sent = 0;
  NtpPacket request{};
  size_t received = 0;
  NtpPacket reply{};

  // Returns the length to pass to sendto; any type other than 4 is built as IPv6.
  int ServerAddress(sockaddr_storage& address) const {
    std::memset(&address, 0, sizeof(address));
    if (server.type == 4) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(port);
      std::memcpy(&v4->sin_addr, server.address, 4);
      return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, server.address, 16);
    return sizeof(sockaddr_in6);
  }

  // The sender must match the server's family, port and address. The length check keeps the cast
  // from reading beyond what recvfrom filled in.
  bool IsFromServer(const sockaddr_storage& from, int length) const {
    if (server.type == 4) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&from);
      return from.ss_family == AF_INET && length >= static_cast<int>(sizeof(sockaddr_in)) &&
             v4->sin_port == htons(port) && std::memcmp(&v4->sin_addr, server.address, 4) == 0;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&from);
    return from.ss_family == AF_INET6 && length >= static_cast<int>(sizeof(sockaddr_in6)) &&
           v6->sin6_port == htons(port) && std::memcmp(&v6->sin6_addr, server.address, 16) == 0;
  }

  int MakeSocket() {
    uint64_t transmitValue = 0;
    // Fails before any socket exists when the random source fails.
    if (!MakeNtpTransmitValue(transmitValue)) return kFailed;
    request = MakeNtpClientRequest(transmitValue);
    socket.reset(::socket(server.type == 4 ? AF_INET : AF_INET6, SOCK_DGRAM, IPPROTO_UDP));
    if (!socket) return kFailed;
    u_long nonBlocking = 1;
    // Non-blocking, so sendto and recvfrom return WSAEWOULDBLOCK instead of waiting.
    if (ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0) return kFailed;
    return kSending;
  }

  int Send() {
    sockaddr_storage to;
    const int toLength = ServerAddress(to);
    // Sends whatever remains from offset sent; the state moves to waiting once sent reaches the
    // packet size.
    const int count = sendto(socket.get(), reinterpret_cast<const char*>(request.data() + sent),
                             static_cast<int>(request.size() - sent), 0, reinterpret_cast<const sockaddr*>(&to),
                             toLength);
    // A would-block keeps the send for the next Step; any other error fails the exchange.
    if (count == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? kSendingRest : kFailed;
    sent += static_cast<size_t>(count);
    return sent >= request.size() ? kWaiting : kSendingRest;
  }

  int Receive() {
    uint8_t buffer[kReceiveBufferSize];
    sockaddr_storage from{};
    int fromLength = sizeof(from);
    // At most one datagram per Step; when none is queued, the next Step tries again.
    const int count = recvfrom(socket.get(), reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (count == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // An over-long datagram is no reply of ours; skip it like any other.
      return error == WSAEWOULDBLOCK || error == WSAEMSGSIZE ? kWaitingMore : kFailed;
    }
    const size_t size = static_cast<size_t>(count);
    // Datagrams from another sender, or ones that do not answer this request, are dropped and
    // waiting goes on.
    if (!IsFromServer(from, fromLength) || !IsAcceptableNtpReply(buffer, size, request)) return kWaitingMore;
    // The time comes from this one datagram.
    std::memcpy(reply.data(), buffer, reply.size());
    received = size;
    return kComplete;
  }
};

NtpRequest::NtpRequest(const TZelIpAddr& server, uint16_t port) : impl_(std::make_shared<impl>()) {
  impl_->server = server;
  impl_->port = port;
}

NtpRequest::~NtpRequest() = default;

NtpStep NtpRequest::Step() {
  switch (state_) {
    case kNothingDone:
      // Pending is returned even when MakeSocket failed, so the failure is reported on the
      // following Step.
      state_ = impl_->MakeSocket();
      return NtpStep::Pending;
    case kSending:
    case kSendingRest:
      state_ = impl_->Send();
      return NtpStep::Pending;
    case kWaiting:
    case kWaitingMore:
      state_ = impl_->Receive();
      return NtpStep::Pending;
    case kComplete:
      // Done is reported on the Step after the reply was read and on every later Step; closing the
      // socket again does no harm.
      impl_->socket.reset();
      return NtpStep::Done;
    default:
      impl_->socket.reset();
      return NtpStep::Failed;
  }
}

bool NtpRequest::GetTime(SYSTEMTIME& out) const {
  // Both checks must pass, so a request that never completed gives false even when impl still
  // holds a reply buffer.
  if (state_ != kComplete || impl_->received < kNtpPacketSize) return false;
  return NtpTimestampToLocalTime(ReadTransmitTimestamp(impl_->reply.data()), out);
}

}  // namespace Kestrel::Net
