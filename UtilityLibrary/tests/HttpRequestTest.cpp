// Content length as the progress reports announce it; the Host line of an
// address URL.
#include <gtest/gtest.h>

#include "UtilityLibrary/Zel/HttpRequest.h"

namespace Kestrel::Zel {
namespace {

// The cases show the rules: the header name must match in case, the first exact line in the whole
// transfer decides even when a second response follows it, and a value with trailing text gives 0.
// A colon inside another header's value is passed over, and a line whose value is not a number
// lets a later line decide, as 9 shows.
TEST(ContentLengthTest, FirstExactContentLengthLineOfTheTransferWins) {
  struct Case {
    const char* headers;
    std::uint32_t length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\r\ncontent-length: 12\r\n\r\n", 0},
      {"HTTP/1.1 200 Connection established\r\nContent-Length: 0\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", 0},
      {"HTTP/1.1 200 OK\r\nX-Note: a: b\r\nContent-Length: 7\r\n\r\n", 7},
      {"HTTP/1.1 200 OK\r\nContent-Length: 7: 8\r\nContent-Length: 9\r\n\r\n", 9},
      {"HTTP/1.1 200 OK\r\n\r\n", 0},
  };
  // The raw headers are printed with a failing case.
  for (const Case& c : cases) EXPECT_EQ(HttpRequest::ParseContentLength(c.headers), c.length) << c.headers;
}

// The default port is dropped even with leading zeros, as in :0080. Another scheme's default is
// kept. Leading zeros are removed from a kept port (:08443 gives 8443), and port 0 is kept.
TEST(HostLineTest, PortIsAddedUnlessItIsTheDefaultOfTheScheme) {
  struct Case {
    const char* scheme;
    const char* port;
    const char* line;
  } cases[] = {
      {"http", "", "Host: files.example"},           {"https", "", "Host: files.example"},
      {"http", ":80", "Host: files.example"},        {"https", ":443", "Host: files.example"},
      {"http", ":0080", "Host: files.example"},      {"http", ":8080", "Host: files.example:8080"},
      {"https", ":80", "Host: files.example:80"},    {"http", ":443", "Host: files.example:443"},
      {"https", ":08443", "Host: files.example:8443"}, {"http", ":0", "Host: files.example:0"},
  };
  // Scheme and port are printed with a failing case.
  for (const Case& c : cases)
    EXPECT_EQ(HttpRequest::HostLine("files.example", c.scheme, c.port), c.line) << c.scheme << c.port;
}

}  // namespace
}  // namespace Kestrel::Zel
