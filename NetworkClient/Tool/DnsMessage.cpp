/*
 * Builds a one-question DNS query and checks a reply against it. EncodeName turns dotted text into
 * length-prefixed labels. BuildQuery puts them after a 12-byte header and adds type and class.
 * ParseReply walks the reply with a bounds-checked Reader and uses DecodeName for names, which may
 * be compressed with pointers. Any failed check drops the whole reply.
 */
#include "NetworkClient/Tool/DnsMessage.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "NetworkClient/Sockets.h"

namespace Kestrel::Harbor::LibHarbor::DnsMessage {
namespace {

// More pointers than a datagram of 1024 bytes can hold names for.
constexpr int kMaxPointers = 128;
// The fixed DNS header: id, flags and four 16-bit counts.
constexpr std::size_t kHeaderSize = 12;

// Only ASCII letters, digits and '-' are allowed; underscores and non-ASCII bytes are refused.
bool IsLabelCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Network byte order: 0x1234 is written as 0x12 and then 0x34.
void PutShort(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Reads big-endian fields while checking each against the end of the data.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  std::size_t position = 0;

  bool Short(std::uint16_t& value) {
    // The size test comes first so that data_.size() - 2 cannot wrap when fewer than two bytes
    // exist.
    if (data_.size() < 2 || position > data_.size() - 2) return false;
    value = static_cast<std::uint16_t>((Byte(position) << 8) | Byte(position + 1));
    position += 2;
    return true;
  }
  bool Skip(std::size_t count) {
    // position never exceeds data_.size(), so this subtraction cannot wrap.
    if (count > data_.size() - position) return false;
    position += count;
    return true;
  }
  bool Name(std::string& name) {
    // DecodeName moves position past the name, which keeps the Reader aligned for the next field.
    std::optional<std::string> decoded = DecodeName(data_, position);
    if (!decoded) return false;
    name = *decoded;
    return true;
  }

 private:
  unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
  const std::string& data_;
};

std::string AddressText(std::uint16_t type, const char* bytes) {
  // Any type other than kTypeA is read as a 16-byte IPv6 address. Callers have already checked
  // that the record holds enough bytes.
  if (type == kTypeA) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, bytes, 4);
    return NumericHostText(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  }
  sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  std::memcpy(&address.sin6_addr, bytes, 16);
  return NumericHostText(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

}  // namespace

std::optional<std::string> EncodeName(const std::string& name) {
  // An empty name also yields the single zero byte, because the loop never runs.
  if (name == ".") return std::string(1, '\0');
  std::string encoded;
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    const std::size_t length = dot - start;
    // Empty labels come from "..", a leading dot or a lone dot, so "a..b" and ".a" give nothing. A
    // final dot ends the loop because start then equals the size.
    if (length == 0 || length > 63) return std::nullopt;
    for (std::size_t i = start; i < dot; ++i)
      if (!IsLabelCharacter(name[i])) return std::nullopt;
    encoded.push_back(static_cast<char>(length));
    encoded.append(name, start, length);
    start = dot + 1;
  }
  encoded.push_back('\0');
  return encoded;
}

std::string BuildQuery(std::uint16_t id, const std::string& encodedName, std::uint16_t type) {
  std::string query;
  PutShort(query, id);
  // Flag byte 0x01 sets only recursion desired. The second flag byte and the other three counts
  // are zero.
  query.push_back('\x01');  // RD
  query.push_back('\x00');
  PutShort(query, 1);  // QDCOUNT
  PutShort(query, 0);
  PutShort(query, 0);
  PutShort(query, 0);
  query += encodedName;
  PutShort(query, type);
  PutShort(query, kClassIn);
  return query;
}

std::optional<std::string> DecodeName(const std::string& message, std::size_t& position) {
  std::string name;
  std::size_t at = position;
  bool jumped = false;
  int pointers = 0;
  for (;;) {
    if (at >= message.size()) return std::nullopt;
    const unsigned length = static_cast<unsigned char>(message[at]);
    // Any length byte of 64 or more is treated as a pointer, not only bytes with both top bits
    // set.
    if (length >= 64) {
      // The pointer cap ends loops such as a pointer that points to itself.
      if (at + 1 >= message.size() || ++pointers > kMaxPointers) return std::nullopt;
      // The low 14 bits give the offset from the start of the message. For example, bytes C0 0C
      // point to offset 12, just past the header.
      const std::size_t target = ((length << 8) | static_cast<unsigned char>(message[at + 1])) & 0x3FFF;
      // Only the first pointer sets where the caller resumes; later jumps move only the read
      // point.
      if (!jumped) position = at + 2;
      jumped = true;
      at = target;
      continue;
    }
    if (length == 0) {
      if (!jumped) position = at + 1;
      return name;
    }
    // at is below the size here, so the count of remaining bytes cannot wrap.
    if (length > message.size() - at - 1) return std::nullopt;
    name.append(message, at + 1, length);
    name.push_back('.');
    at += 1 + length;
  }
}

std::vector<std::string> ParseReply(const std::string& reply, std::uint16_t id, const std::string& name,
                                    std::uint16_t type) {
  Reader reader(reply);
  std::uint16_t replyId = 0, flags = 0, questions = 0, answerCount = 0;
  if (!reader.Short(replyId) || !reader.Short(flags) || !reader.Short(questions) || !reader.Short(answerCount) ||
      !reader.Skip(kHeaderSize - 8))
    return {};
  if (replyId != id) return {};
  // The reply is rejected unless the response bit is set, opcode and rcode are zero and the
  // truncation bit is clear.
  if (!(flags & 0x8000) || (flags & 0x7800) || (flags & 0x0200) || (flags & 0x000F)) return {};

  for (std::uint16_t i = 0; i < questions; ++i) {
    std::string questionName;
    std::uint16_t questionType = 0, questionClass = 0;
    if (!reader.Name(questionName) || !reader.Short(questionType) || !reader.Short(questionClass)) return {};
    // Names must match exactly, including case and the final dot.
    if (questionName != name || questionType != type || questionClass != kClassIn) return {};
  }

  std::vector<std::string> answers;
  std::string alias;
  for (std::uint16_t i = 0; i < answerCount; ++i) {
    std::string owner;
    std::uint16_t recordType = 0, recordClass = 0, dataLength = 0;
    // The four skipped bytes are the TTL.
    if (!reader.Name(owner) || !reader.Short(recordType) || !reader.Short(recordClass) || !reader.Skip(4) ||
        !reader.Short(dataLength))
      return {};
    const std::size_t dataStart = reader.position;
    // Record data is skipped before the class and type checks, so an ignored record still leaves
    // the reader at the next record.
    if (!reader.Skip(dataLength)) return {};
    if (recordClass != kClassIn) continue;
    // A CNAME seen earlier lets records for its target count as well. Only one level is followed,
    // because a CNAME is taken only when its owner is the queried name.
    const bool forName = owner == name || (!alias.empty() && owner == alias);
    if ((recordType == kTypeA || recordType == kTypeAaaa) && forName) {
      const std::size_t size = recordType == kTypeA ? 4 : 16;
      if (dataLength < size) return {};
      const std::string text = AddressText(recordType, reply.data() + dataStart);
      if (!text.empty()) answers.push_back(text);
    } else if (recordType == kTypeCname && owner == name) {
      std::size_t at = dataStart;
      std::optional<std::string> target = DecodeName(reply, at);
      // The decoded target must end inside this record's data. For a pointer, that check covers
      // only the pointer bytes.
      if (!target || at > dataStart + dataLength) return {};
      alias = *target;
    }
  }
  return answers;
}

}  // namespace Kestrel::Harbor::LibHarbor::DnsMessage
