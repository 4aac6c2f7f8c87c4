/*
 * Tests DnsMessage's name encoding, query building, name decoding with compression pointers, and
 * reply parsing into address texts, all against bytes built with DnsWire. Reply tests build a
 * header with one question for kName and a chosen answer count, then append records; any malformed
 * or foreign part makes ParseReply return no addresses at all, even when a good record came first.
 */
#include <gtest/gtest.h>

#include "NetworkClient/Tool/DnsMessage.h"
#include "NetworkClient/tests/DnsWire.h"

using namespace Kestrel::Harbor::LibHarbor;
using namespace Kestrel::Testing::DnsWire;

TEST(DnsMessage, EncodeNameAcceptsOnlyPlainLabels) {
  // A 63-byte label encodes with length byte 0x3f and 64 is refused; underscores, empty labels, a
  // leading dot, spaces and non-ASCII bytes are refused, while letter case is kept and the root
  // "." becomes one zero byte.
  struct Case {
    std::string name;
    bool encodes;
    std::string encoded;
  } cases[] = {
      {"www.example.", true, std::string("\3www\7example\0", 13)},
      {".", true, std::string(1, '\0')},
      {"a-1.B.", true, std::string("\3a-1\1B\0", 7)},
      {std::string(63, 'x') + ".", true, std::string(1, '\x3f') + std::string(63, 'x') + std::string(1, '\0')},
      {std::string(64, 'x') + ".", false, ""},
      {"a_b.", false, ""},
      {"a..b.", false, ""},
      {".a.", false, ""},
      {"sp ace.", false, ""},
      {"h\xc3\xa9.", false, ""},
  };
  for (const Case& c : cases) {
    const auto encoded = DnsMessage::EncodeName(c.name);
    EXPECT_EQ(c.encodes, encoded.has_value()) << c.name;
    // Testing both flags keeps a result that is wrongly present or absent from being dereferenced;
    // that mismatch is already reported above.
    if (encoded && c.encodes) {
      EXPECT_EQ(c.encoded, *encoded) << c.name;
    }
  }
}

TEST(DnsMessage, QueryAsksOneRecursiveQuestion) {
  const std::string query = DnsMessage::BuildQuery(0xBEEF, Name("h.example."), DnsMessage::kTypeAaaa);
  // Expected bytes: the id, flags 0x0100, one question and no answers, then the name with type 28
  // and class 1.
  EXPECT_EQ(Header(0xBEEF, 0x0100, 1, 0) + Question(Name("h.example."), 28), query);
}

TEST(DnsMessage, DecodeNameFollowsPointersAndEndsOnLoops) {
  // 12 bytes of header, "example." at 12, "www" + pointer to 12 at 21.
  const std::string message = std::string(12, '\0') + Name("example.") + std::string("\3www\xc0\x0c", 6);
  std::size_t at = 21;
  // Decoding jumps through the pointer at 25 back to offset 12, yet "at" ends at 27, just past the
  // two pointer bytes rather than past the name it reached.
  EXPECT_EQ(std::optional<std::string>("www.example."), DnsMessage::DecodeName(message, at));
  EXPECT_EQ(27u, at);

  const std::string header(12, '\0');
  // Each broken name starts at offset 12; in the loop case the pointer at 14 leads to 16 and the
  // one at 18 back to 12, so decoding must stop instead of cycling.
  struct Case {
    const char* what;
    std::string name;
  } broken[] = {
      {"pointer to itself", std::string("\xc0\x0c", 2)},
      {"two pointers in a loop", std::string("\1a\xc0\x10\1b\xc0\x0c", 8)},
      {"pointer past the end", std::string("\xc0\xff", 2)},
      {"pointer cut", std::string("\1a\xc0", 3)},
      {"label past the end", std::string("\x3fshort", 6)},
      {"no final zero", std::string("\1a", 2)},
  };
  for (const Case& c : broken) {
    at = 12;
    EXPECT_FALSE(DnsMessage::DecodeName(header + c.name, at)) << c.what;
  }
}

namespace {

const std::string kName = "h.example.";
const std::uint16_t kId = 0x1234;

// Parses against id kId and question kName, asking for A records unless another type is given.
std::vector<std::string> Parse(const std::string& reply, std::uint16_t type = DnsMessage::kTypeA) {
  return DnsMessage::ParseReply(reply, kId, kName, type);
}

// The question is always type 1 and count is written as the answer count whatever records follow,
// so tests can overstate it.
std::string Answered(const std::string& records, std::uint16_t count, std::uint16_t flags = kAnswerFlags) {
  return Header(kId, flags, 1, count) + Question(Name(kName), 1) + records;
}

}  // namespace

TEST(DnsMessage, ReplyAddressesForTheNameAndItsAlias) {
  const std::string twoA = Record(Name(kName), 1, Ipv4(192, 0, 2, 1)) + Record(Name(kName), 1, Ipv4(192, 0, 2, 2));
  EXPECT_EQ((std::vector<std::string>{"192.0.2.1", "192.0.2.2"}), Parse(Answered(twoA, 2)));

  // The owner as a pointer to the question name at offset 12.
  const std::string compressed = Record(std::string("\xc0\x0c", 2), 1, Ipv4(192, 0, 2, 3));
  EXPECT_EQ(std::vector<std::string>{"192.0.2.3"}, Parse(Answered(compressed, 1)));

  // A CNAME for the asked name lets an address record owned by its target count.
  const std::string cname = Record(Name(kName), 5, Name("real.example.")) +
                            Record(Name("real.example."), 1, Ipv4(192, 0, 2, 4));
  EXPECT_EQ(std::vector<std::string>{"192.0.2.4"}, Parse(Answered(cname, 2)));

  // Only one level: the alias's own CNAME and an address before the CNAME are skipped.
  const std::string chained = Record(Name("real.example."), 1, Ipv4(192, 0, 2, 5)) +
                              Record(Name(kName), 5, Name("real.example.")) +
                              Record(Name("real.example."), 5, Name("third.example.")) +
                              Record(Name("third.example."), 1, Ipv4(192, 0, 2, 6));
  EXPECT_TRUE(Parse(Answered(chained, 4)).empty());

  const std::string other = Record(Name("other.example."), 1, Ipv4(192, 0, 2, 7));
  EXPECT_TRUE(Parse(Answered(other, 1)).empty());

  std::string v6(16, '\0');
  v6[0] = '\x20'; v6[1] = '\x01'; v6[2] = '\x0d'; v6[3] = '\xb8'; v6[15] = '\x35';
  const std::string aaaa = Header(kId, kAnswerFlags, 1, 1) + Question(Name(kName), 28) + Record(Name(kName), 28, v6);
  EXPECT_EQ(std::vector<std::string>{"2001:db8::35"}, Parse(aaaa, DnsMessage::kTypeAaaa));
}

TEST(DnsMessage, MalformedOrForeignRepliesGiveNothing) {
  const std::string good = Record(Name(kName), 1, Ipv4(192, 0, 2, 1));
  ASSERT_EQ(std::vector<std::string>{"192.0.2.1"}, Parse(Answered(good, 1)));
  const std::string full = Answered(good, 1);
  // Each flags value departs from kAnswerFlags to set the condition its case names; the count
  // cases claim more answers or questions than are present, and "good then garbage" adds a record
  // whose nine declared data bytes are missing.
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"wrong id", Header(kId + 1, kAnswerFlags, 1, 1) + Question(Name(kName), 1) + good},
      {"not a response", Answered(good, 1, 0x0180)},
      {"truncated flag", Answered(good, 1, 0x8380)},
      {"error rcode", Answered(good, 1, 0x8183)},
      {"opcode", Answered(good, 1, 0x8980)},
      {"other question", Header(kId, kAnswerFlags, 1, 1) + Question(Name("x.example."), 1) + good},
      {"other type", Header(kId, kAnswerFlags, 1, 1) + Question(Name(kName), 28) + good},
      {"short header", full.substr(0, 11)},
      {"cut in the record", full.substr(0, full.size() - 2)},
      {"cut in the question", full.substr(0, 20)},
      {"answer count too large", Answered(good, 2)},
      {"question count too large", Header(kId, kAnswerFlags, 3, 1) + Question(Name(kName), 1) + good},
      {"rdlength past the end", Answered(Record(Name(kName), 1, Ipv4(192, 0, 2, 1), 40), 1)},
      {"short A rdata", Answered(Record(Name(kName), 1, std::string("\xc0\x00\x02", 3)), 1)},
      {"short AAAA rdata", Answered(Record(Name(kName), 28, std::string(8, '\1')), 1)},
      {"good then garbage", Answered(good + Record(Name(kName), 1, "", 9), 2)},
      {"owner pointer loop", Answered(Record(std::string("\xc0\x1c", 2), 1, Ipv4(192, 0, 2, 1)), 1)},
      {"cname past its rdata",
       Answered(Record(Name(kName), 5, Name("real.example."), 2) + Record(Name("real.example."), 1, Ipv4(1, 2, 3, 4)), 2)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Parse(c.reply).empty()) << c.what;
}
