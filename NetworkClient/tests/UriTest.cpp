/*
 * Tests how URIs are split into parts, how Uri reports host and port, and how ReplaceUriHost
 * rebuilds a URI around an address. Each case states what the code is expected to return,
 * including the forms it refuses.
 */
#include <gtest/gtest.h>

#include "NetworkClient/Uri.h"

using namespace Kestrel::Harbor::LibHarbor;

TEST(Uri, SplitsIntoEightParts) {
  UriParts parts;
  // The authority keeps the port while host and port come apart, the path loses its leading '/',
  // and the user stays empty when there is no '@'.
  ASSERT_TRUE(NameResolution::SeparateUriRegex(L"s://h:8080/a/b?x=1#f", parts));
  EXPECT_EQ(L"s", parts.scheme);
  EXPECT_EQ(L"h:8080", parts.authority);
  EXPECT_EQ(L"", parts.user);
  EXPECT_EQ(L"h", parts.host);
  EXPECT_EQ(L"8080", parts.port);
  EXPECT_EQ(L"a/b", parts.path);
  EXPECT_EQ(L"x=1", parts.query);
  EXPECT_EQ(L"f", parts.fragment);

  // Only the first '?' and the first '#' split: the query keeps any later '?', and the fragment
  // keeps any later '#'.
  ASSERT_TRUE(NameResolution::SeparateUriRegex(L"http://u@h/p?q?r#s#t", parts));
  EXPECT_EQ(L"u", parts.user);
  EXPECT_EQ(L"h", parts.host);
  EXPECT_EQ(L"q?r", parts.query);
  EXPECT_EQ(L"s#t", parts.fragment);
}

TEST(Uri, HostAndPortOfTheText) {
  // A host is reported only for a plain name followed by a path. A port over 65535 keeps the host
  // but gives port 0. A missing path, a non-numeric port, an IPv6 form with or without brackets, a
  // user with a password, an empty host or an empty scheme all give an empty host and port 0.
  struct Case {
    const wchar_t* text;
    const wchar_t* host;
    unsigned port;
  } cases[] = {
      {L"s://h:8080/a", L"h", 8080},  {L"s://h/", L"h", 0},          {L"s://h:70000/", L"h", 0},
      {L"s://h:65535/", L"h", 65535}, {L"s://h", L"", 0},            {L"s://h:x/", L"", 0},
      {L"s://[::1]/", L"", 0},        {L"s://2001:db8::1/", L"", 0}, {L"s://u:p@h/", L"", 0},
      {L"s:///p", L"", 0},            {L"://h/", L"", 0},
  };
  for (const Case& c : cases) {
    const Uri uri(c.text);
    EXPECT_EQ(c.host, uri.GetHost()) << c.text;
    EXPECT_EQ(c.port, uri.GetPort()) << c.text;
    // GetText returns the text exactly as given, whether or not it parsed.
    EXPECT_EQ(c.text, uri.GetText());
  }
  // A default-constructed Uri behaves like text that did not parse.
  const Uri empty;
  EXPECT_EQ(L"", empty.GetHost());
  EXPECT_EQ(0u, empty.GetPort());
}

TEST(Uri, ReplaceHostRebuildsWithoutTheFragment) {
  // ReplaceUriHost keeps the user and the port as written, even 70000, and puts brackets around an
  // IPv6 address. A fragment is dropped after a query but kept when there is none, an empty query
  // loses its '?', and text with no path gives an empty result.
  struct Case {
    const wchar_t* text;
    const wchar_t* address;
    const wchar_t* rebuilt;
  } cases[] = {
      {L"s://h:8080/a/b?x=1#f", L"192.0.2.1", L"s://192.0.2.1:8080/a/b?x=1"},
      {L"s://user@h/a", L"192.0.2.1", L"s://user@192.0.2.1/a"},
      {L"s://h/", L"2001:db8::1", L"s://[2001:db8::1]/"},
      {L"s://h", L"192.0.2.1", L""},
      {L"s://h:70000/", L"192.0.2.1", L"s://192.0.2.1:70000/"},
      {L"s://h/?", L"192.0.2.1", L"s://192.0.2.1/"},
      {L"s://h/a?q#f", L"192.0.2.1", L"s://192.0.2.1/a?q"},
      {L"s://h/a#f", L"192.0.2.1", L"s://192.0.2.1/a#f"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rebuilt, NameResolution::ReplaceUriHost(c.text, c.address)) << c.text;
}
