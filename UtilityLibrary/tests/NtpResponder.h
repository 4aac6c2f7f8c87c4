#pragma once
// A scriptable NTP server of the tests on 127.0.0.1: it reads one request and
// sends whatever datagrams the test makes of it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace Kestrel::Testing {

using Datagram = std::vector<uint8_t>;

// Starts Windows sockets for the test program.
struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
  }
  ~WinsockSession() { WSACleanup(); }
};

class NtpResponder {
 public:
  // port 0 takes a free port.
  explicit NtpResponder(uint16_t port = 0) : socket_(Bind(port)), otherSocket_(Bind(0)) {}
  NtpResponder(const NtpResponder&) = delete;
  NtpResponder& operator=(const NtpResponder&) = delete;
  ~NtpResponder() {
    closesocket(socket_);
    closesocket(otherSocket_);
  }

  uint16_t Port() const { return PortOf(socket_); }

  // Waits up to timeoutMs for a request; false when none came.
  bool ReceiveRequest(Datagram& request, int timeoutMs = 5000) {
    fd_set read;
    FD_ZERO(&read);
    FD_SET(socket_, &read);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &read, nullptr, nullptr, &timeout) != 1) return false;
    uint8_t buffer[1024];
    client_ = {};
    int clientLength = sizeof(client_);
    const int count = recvfrom(socket_, reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                               reinterpret_cast<sockaddr*>(&client_), &clientLength);
    if (count <= 0) return false;
    request.assign(buffer, buffer + count);
    return true;
  }

  // Sends to the client of the last request, from the server port or from another one.
  void Send(const Datagram& datagram, bool fromOtherPort = false) {
    sendto(fromOtherPort ? otherSocket_ : socket_, reinterpret_cast<const char*>(datagram.data()),
           static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof(client_));
  }

  // A valid server reply to the request with the given transmit timestamp.
  static Datagram Reply(const Datagram& request, uint32_t seconds, uint32_t fraction) {
    Datagram reply(48, 0);
    reply[0] = 0x24;  // leap 0, version 4, server mode
    reply[1] = 2;     // stratum
    if (request.size() >= 48) std::memcpy(&reply[24], &request[40], 8);
    for (int i = 0; i < 4; ++i) {
      reply[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
      reply[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
    }
    return reply;
  }

 private:
  static SOCKET Bind(uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      closesocket(s);
      throw std::runtime_error("bind");
    }
    return s;
  }

  static uint16_t PortOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  SOCKET socket_;
  SOCKET otherSocket_;
  sockaddr_in client_{};
};

// 2024-01-01 00:00:00 UTC in NTP seconds, and half a second.
constexpr uint32_t kNtpSeconds2024 = 3913056000u;
constexpr uint32_t kHalfSecond = 0x80000000u;

// Local time of the tests: UTC+9 without daylight saving.
inline void UseTokyoTime() {
  _putenv("TZ=JST-9");
  _tzset();
}

// kNtpSeconds2024 and kHalfSecond in UTC+9.
inline void ExpectNewYear2024InTokyo(const SYSTEMTIME& time) {
  EXPECT_EQ(time.wYear, 2024);
  EXPECT_EQ(time.wMonth, 1);
  EXPECT_EQ(time.wDay, 1);
  EXPECT_EQ(time.wDayOfWeek, 1);  // a Monday
  EXPECT_EQ(time.wHour, 9);
  EXPECT_EQ(time.wMinute, 0);
  EXPECT_EQ(time.wSecond, 0);
  EXPECT_EQ(time.wMilliseconds, 500);
}

// The bad replies: each is refused, whatever it carries.
struct ForgedReply {
  const char* name;
  Datagram (*make)(const Datagram& request);
  bool fromOtherPort;
  bool inTwoHalves = false;  // sent as two datagrams of 24 bytes
};

inline Datagram Forged(const Datagram& request, int offset, uint8_t value) {
  Datagram reply = NtpResponder::Reply(request, kNtpSeconds2024 + 86400u * 400u, 0);
  reply[static_cast<size_t>(offset)] = value;
  return reply;
}

inline const std::vector<ForgedReply>& ForgedReplies() {
  static const std::vector<ForgedReply> replies = {
      {"client mode", [](const Datagram& r) { return Forged(r, 0, 0x23); }, false},
      {"broadcast mode", [](const Datagram& r) { return Forged(r, 0, 0x25); }, false},
      {"leap indicator 3", [](const Datagram& r) { return Forged(r, 0, 0xE4); }, false},
      {"stratum 0 (kiss of death)", [](const Datagram& r) { return Forged(r, 1, 0); }, false},
      {"stratum 16", [](const Datagram& r) { return Forged(r, 1, 16); }, false},
      {"wrong originate", [](const Datagram& r) { return Forged(r, 31, static_cast<uint8_t>(r.at(47) ^ 1)); }, false},
      {"zero transmit time",
       [](const Datagram& r) {
         Datagram reply = NtpResponder::Reply(r, 0, 0);
         return reply;
       },
       false},
      {"short datagram",
       [](const Datagram& r) {
         Datagram reply = NtpResponder::Reply(r, kNtpSeconds2024 + 86400u * 400u, 0);
         reply.resize(47);
         return reply;
       },
       false},
      {"reply from another port",
       [](const Datagram& r) { return NtpResponder::Reply(r, kNtpSeconds2024 + 86400u * 400u, 0); }, true},
      {"reply split over two datagrams",
       [](const Datagram& r) { return NtpResponder::Reply(r, kNtpSeconds2024 + 86400u * 400u, 0); }, false, true},
  };
  return replies;
}

}  // namespace Kestrel::Testing

namespace Kestrel::Testing {

inline void SendForgedReply(NtpResponder& responder, const ForgedReply& forged, const Datagram& request) {
  const Datagram reply = forged.make(request);
  if (forged.inTwoHalves) {
    responder.Send(Datagram(reply.begin(), reply.begin() + 24));
    responder.Send(Datagram(reply.begin() + 24, reply.end()));
  } else {
    responder.Send(reply, forged.fromOtherPort);
  }
}

}  // namespace Kestrel::Testing
