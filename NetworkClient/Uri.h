#pragma once
#include <cstdint>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor {

// The eight parts of a split URI text.
struct UriParts {
  tstring scheme;
  tstring authority;
  tstring user;
  tstring host;
  tstring port;
  tstring path;
  tstring query;
  tstring fragment;
};

// A URI text with its host and port.
class Uri {
 public:
  Uri() = default;
  explicit Uri(const tstring& text);

  // host and port from the text; both stay empty when it does not split.
  void Parse();
  tstring GetHost() const { return host_; }
  void SetHost(const tstring& host) { host_ = host; }
  const tstring& GetText() const { return text_; }
  std::uint16_t GetPort() const { return port_; }

 private:
  tstring text_;
  tstring host_;
  std::uint16_t port_ = 0;
};

namespace NameResolution {

// Splits scheme://[user@]host[:port]/path[?query][#fragment]; false when the
// text does not match.
bool SeparateUriRegex(const tstring& text, UriParts& parts);
// The URI text with the address in place of the host (bracketed when it
// holds ":"), without the fragment; empty when the text does not split.
tstring ReplaceUriHost(const tstring& text, const tstring& address);

}  // namespace NameResolution
}  // namespace Kestrel::Harbor::LibHarbor
