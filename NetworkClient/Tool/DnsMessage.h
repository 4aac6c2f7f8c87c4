#pragma once
// DNS wire format of one query and its reply (UDP, one question).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrel::Harbor::LibHarbor::DnsMessage {

constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeCname = 5;
constexpr std::uint16_t kTypeAaaa = 28;
constexpr std::uint16_t kClassIn = 1;

// The name in label form; nothing when a label is empty, longer than 63
// characters or holds anything but letters, digits and "-". The name ends
// with "."; "." encodes as the single zero byte.
std::optional<std::string> EncodeName(const std::string& name);

// A query with recursion desired for one question of class IN.
std::string BuildQuery(std::uint16_t id, const std::string& encodedName, std::uint16_t type);

// The name at the position, with a final "." ("" for the root); the position moves past the
// name where it stands (not past the target of a pointer). Nothing when a
// label or pointer runs past the data or the pointers do not end.
std::optional<std::string> DecodeName(const std::string& message, std::size_t& position);

// The addresses a reply gives for the question (id, queried name with its
// final ".", type), in reply order. Empty when any check fails: id, flags,
// question, or any count, length or name that does not fit the datagram.
std::vector<std::string> ParseReply(const std::string& reply, std::uint16_t id, const std::string& name,
                                    std::uint16_t type);

}  // namespace Kestrel::Harbor::LibHarbor::DnsMessage
