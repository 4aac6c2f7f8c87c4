#pragma once
#include <winsock2.h>  // before windows.h

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kestrel::Net {

constexpr size_t kNtpPacketSize = 48;
using NtpPacket = std::array<uint8_t, kNtpPacketSize>;

struct NtpTimestamp {
  uint32_t seconds;   // since 1900-01-01 00:00 UTC
  uint32_t fraction;  // units of 2^-32 s
};

// A client request (leap 0, version 3, mode 3) whose transmit timestamp holds
// the given value, which the server copies back as the originate timestamp.
NtpPacket MakeNtpClientRequest(uint64_t transmitValue);

// A fresh random value for the request's transmit timestamp; false when the
// system's random source fails.
bool MakeNtpTransmitValue(uint64_t& value);

// The client checks of a reply datagram: at least 48 bytes, server mode,
// stratum 1 to 15, leap indicator not 3, originate timestamp equal to the
// request's transmit timestamp, a non-zero transmit timestamp.
bool IsAcceptableNtpReply(const uint8_t* datagram, size_t size, const NtpPacket& request);

// The transmit timestamp of a packet of at least 48 bytes.
NtpTimestamp ReadTransmitTimestamp(const uint8_t* packet);

// The timestamp as local civil time; false when the run time cannot convert it.
bool NtpTimestampToLocalTime(const NtpTimestamp& timestamp, SYSTEMTIME& out);

}  // namespace Kestrel::Net
