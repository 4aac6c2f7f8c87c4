/*
 * Splits URI text with one regular expression into scheme, authority, user, host, port, path,
 * query and fragment. Uri keeps only the host and the port. ReplaceUriHost rebuilds the text with
 * another host.
 */
#include "NetworkClient/Uri.h"

#include <boost/regex.hpp>

#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::LibHarbor {
namespace {

using TRegex = boost::basic_regex<TCHAR>;
using TMatch = boost::match_results<tstring::const_iterator>;

const TRegex& UriPattern() {
  static const TRegex pattern(
      _T("\\A([^:]+)://((?:([^:/@]*)@)?([^:@/]*)(?::(\\d+))?)/([^\\?]*)(?:\\?([^#]*))?(?:#(.*))?\\z"));
  return pattern;
}

// Decimal 0 to 65535; 0 for anything else.
std::uint16_t PortNumber(const tstring& text) {
  // Text longer than five characters is refused here. "70000" passes this test but exceeds 65535
  // below and gives 0.
  if (text.empty() || text.size() > 5) return 0;
  unsigned long value = 0;
  for (TCHAR c : text) {
    if (c < _T('0') || c > _T('9')) return 0;
    value = value * 10 + static_cast<unsigned long>(c - _T('0'));
  }
  return value > 65535 ? 0 : static_cast<std::uint16_t>(value);
}

}  // namespace

Uri::Uri(const tstring& text) : text_(text) { Parse(); }

void Uri::Parse() {
  UriParts parts;
  // When the text does not split, host_ and port_ keep their defaults.
  if (!NameResolution::SeparateUriRegex(text_, parts)) return;
  host_ = parts.host;
  // An absent port is empty text and becomes 0.
  port_ = PortNumber(parts.port);
}

namespace NameResolution {

bool SeparateUriRegex(const tstring& text, UriParts& parts) {
  TMatch match;
  if (!boost::regex_search(text, match, UriPattern())) {
    DebugTrace(_T("URI does not split: %s"), text.c_str());
    return false;
  }
  parts.scheme = match.str(1);
  parts.authority = match.str(2);
  parts.user = match.str(3);
  parts.host = match.str(4);
  parts.port = match.str(5);
  parts.path = match.str(6);
  parts.query = match.str(7);
  parts.fragment = match.str(8);
  DebugTrace(_T("URI scheme=%s authority=%s user=%s host=%s port=%s path=%s query=%s fragment=%s"),
             parts.scheme.c_str(), parts.authority.c_str(), parts.user.c_str(), parts.host.c_str(),
             parts.port.c_str(), parts.path.c_str(), parts.query.c_str(), parts.fragment.c_str());
  return true;
}

tstring ReplaceUriHost(const tstring& text, const tstring& address) {
  UriParts parts;
  if (!SeparateUriRegex(text, parts)) return {};
  tstring result = parts.scheme + _T("://");
  if (!parts.user.empty()) result += parts.user + _T("@");
  // An address holding ':' is an IPv6 literal and is put in brackets.
  result += address.find(_T(':')) == tstring::npos ? address : _T("[") + address + _T("]");
  if (!parts.port.empty()) result += _T(":") + parts.port;
  result += _T("/") + parts.path;
  if (!parts.query.empty()) result += _T("?") + parts.query;
  // The fragment is not copied, so the result has none.
  return result;
}

}  // namespace NameResolution
}  // namespace Kestrel::Harbor::LibHarbor
