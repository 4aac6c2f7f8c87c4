#include "NetworkClient/Sockets.h"

#include <exception>
#include <optional>

#include <boost/regex.hpp>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/TextFile.h"
#include "NetworkClient/Tool/DnsResolver.h"
#include "NetworkClient/Tool/NetAddress.h"

namespace Kestrel::Harbor::LibHarbor::NameResolution {
namespace {

// The non-empty lines of a definition file; nothing when it cannot be
// opened or read, or is empty.
std::optional<std::vector<tstring>> ReadLines(const tstring& path) {
  std::wstring text;
  try {
    FileUtility::TextFile file(path);
    text = file.ReadAll();
  } catch (const std::exception&) {
    DebugTrace(_T("definition file cannot be read: %s"), path.c_str());
    return std::nullopt;
  }
  if (text.empty()) {
    DebugTrace(_T("definition file is empty: %s"), path.c_str());
    return std::nullopt;
  }
  DebugTrace(_T("reading definition file %s"), path.c_str());
  std::vector<tstring> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A host-file address goes into a URI only as a plain numeric address.
bool IsNumericAddress(const tstring& text) {
  if (text.find_first_not_of(_T("0123456789abcdefABCDEF.:")) != tstring::npos) return false;
  return NetAddress::FromText(text).has_value();
}

}  // namespace

tstring Resolve_DnsFile(const Uri& uri, const tstring& path) {
  const WinsockSession session;
  if (!session.Started()) return {};
  const std::optional<std::vector<tstring>> lines = ReadLines(path);
  if (!lines) return {};
  for (const tstring& server : *lines) {
    tstring address = Resolve_SpecifiedDnsServer(server, uri.GetHost());
    if (!address.empty()) return address;
  }
  return {};
}

AddressList Resolve_HostsFile(const Uri& uri, const tstring& path) {
  const std::optional<std::vector<tstring>> lines = ReadLines(path);
  if (!lines) return {};
  // \A: only the start of the line; "^" would also match after a form
  // feed or a Unicode line separator inside it.
  static const boost::basic_regex<TCHAR> entry(_T("\\A(\\S+)\\s+(\\S+)"));
  AddressList addresses;
  for (const tstring& line : *lines) {
    DebugTrace(_T("hosts line: %s"), line.c_str());
    boost::match_results<tstring::const_iterator> match;
    if (!boost::regex_search(line, match, entry) || match.str(2) != uri.GetHost()) continue;
    const tstring address = match.str(1);
    if (!IsNumericAddress(address)) {
      DebugTrace(_T("hosts address is not numeric: %s"), address.c_str());
      continue;
    }
    DebugTrace(_T("hosts file gives %s %s"), uri.GetHost().c_str(), address.c_str());
    addresses.push_back(address);
  }
  return addresses;
}

}  // namespace Kestrel::Harbor::LibHarbor::NameResolution
