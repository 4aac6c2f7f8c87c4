/*
 * Builds an SNTP client request, checks a reply against it, and turns the reply's transmit
 * timestamp into local time. The request carries a random 64-bit value in its transmit field. A
 * reply is accepted only when its originate field holds those same eight bytes.
 */
#include "UtilityLibrary/Net/NtpPacket.h"

#include <wincrypt.h>

#include <cstring>
#include <ctime>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Net {
namespace {

// Byte offsets of the originate and transmit timestamps within the 48-byte packet.
constexpr size_t kOriginateOffset = 24;
constexpr size_t kTransmitOffset = 40;
// Seconds from 1900 to 1970, subtracted modulo 2^32.
constexpr uint32_t kNtpToUnixOffset = 2085978496u;

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

}  // namespace

NtpPacket MakeNtpClientRequest(uint64_t transmitValue) {
  NtpPacket packet{};
  packet[0] = 0x1B;
  // Written big-endian: the value's top byte goes to offset 40 and its low byte to offset 47.
  for (int i = 0; i < 8; ++i) packet[kTransmitOffset + i] = static_cast<uint8_t>(transmitValue >> (56 - 8 * i));
  return packet;
}

bool MakeNtpTransmitValue(uint64_t& value) {
  HCRYPTPROV acquired = 0;
  if (!CryptAcquireContextW(&acquired, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  const WinBase::CryptProviderHandle provider(acquired);
  do {
    if (!CryptGenRandom(provider.get(), sizeof(value), reinterpret_cast<BYTE*>(&value))) return false;
  } while (value == 0);
  return true;
}

bool IsAcceptableNtpReply(const uint8_t* datagram, size_t size, const NtpPacket& request) {
  if (!datagram || size < kNtpPacketSize) return false;
  // Leap is the top two bits of the first byte and mode the low three bits; leap 3 marks an
  // unsynchronized server clock.
  const unsigned leap = datagram[0] >> 6;
  const unsigned mode = datagram[0] & 0x07;
  const unsigned stratum = datagram[1];
  if (mode != 4 || leap == 3 || stratum < 1 || stratum > 15) return false;
  if (std::memcmp(datagram + kOriginateOffset, request.data() + kTransmitOffset, 8) != 0) return false;
  static const uint8_t kZero[8] = {};
  return std::memcmp(datagram + kTransmitOffset, kZero, 8) != 0;
}

NtpTimestamp ReadTransmitTimestamp(const uint8_t* packet) {
  return {ReadBigEndian32(packet + kTransmitOffset), ReadBigEndian32(packet + kTransmitOffset + 4)};
}

bool NtpTimestampToLocalTime(const NtpTimestamp& timestamp, SYSTEMTIME& out) {
  // The shift to the 1970 epoch wraps in 32-bit unsigned arithmetic, so the result lies between 0
  // and 2^32-1 seconds after 1970. For example, NTP seconds 2208988800 give 0.
  const __time64_t unixTime = static_cast<uint32_t>(timestamp.seconds + kNtpToUnixOffset);
  // Null when the run time cannot convert the value; the fields are copied out at once.
  const struct tm* local = _localtime64(&unixTime);
  if (!local) return false;
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(local->tm_year + 1900);
  time.wMonth = static_cast<WORD>(local->tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(local->tm_wday);
  time.wDay = static_cast<WORD>(local->tm_mday);
  time.wHour = static_cast<WORD>(local->tm_hour);
  time.wMinute = static_cast<WORD>(local->tm_min);
  time.wSecond = static_cast<WORD>(local->tm_sec);
  // Whole milliseconds, truncated: a fraction of 0x80000000 gives 500.
  time.wMilliseconds = static_cast<WORD>((uint64_t{timestamp.fraction} * 1000u) >> 32);
  out = time;
  return true;
}

}  // namespace Kestrel::Net
