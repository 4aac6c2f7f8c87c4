/*
 * Spells out DNS message pieces in network byte order so tests can write exact expected queries or
 * deliberately broken replies. Callers concatenate Header, Question and Record results in message
 * order, using Name for encoded names and Short and Ipv4 for raw fields.
 */
#pragma once
// Builds DNS replies byte by byte for the resolver tests.
#include <cstdint>
#include <string>

namespace Kestrel::Testing::DnsWire {

// High byte first: 0x1234 gives byte 0x12, then 0x34.
inline std::string Short(std::uint16_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// "www.example." in label form.
inline std::string Name(const std::string& dotted) {
  // Each dot ends a label, so the text must end with a dot; "h.example." gives length 1, "h",
  // length 7, "example", then the final zero.
  std::string out;
  std::size_t start = 0;
  while (start < dotted.size()) {
    const std::size_t dot = dotted.find('.', start);
    out.push_back(static_cast<char>(dot - start));
    out.append(dotted, start, dot - start);
    start = dot + 1;
  }
  return out + std::string(1, '\0');
}

inline std::string Header(std::uint16_t id, std::uint16_t flags, std::uint16_t questions, std::uint16_t answers) {
  return Short(id) + Short(flags) + Short(questions) + Short(answers) + Short(0) + Short(0);
}

inline std::string Question(const std::string& encodedName, std::uint16_t type) {
  return encodedName + Short(type) + Short(1);
}

inline std::string Record(const std::string& encodedOwner, std::uint16_t type, const std::string& data,
                          std::uint16_t dataLength) {
  // Class is always 1 and the TTL fixed; dataLength may differ from the data's size, so tests can
  // declare lengths past the end or shorter than the data.
  return encodedOwner + Short(type) + Short(1) + std::string("\0\0\0\x3c", 4) + Short(dataLength) + data;
}
inline std::string Record(const std::string& encodedOwner, std::uint16_t type, const std::string& data) {
  return Record(encodedOwner, type, data, static_cast<std::uint16_t>(data.size()));
}

inline std::string Ipv4(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

constexpr std::uint16_t kAnswerFlags = 0x8180;

}  // namespace Kestrel::Testing::DnsWire
