// The narrow build's reachability test of ShowBrowser: Windows sockets 1.1,
// the whole authority taken as the host, port 80.
#include <winsock2.h>

#include <boost/regex.hpp>

#include "NetworkClient/Sockets.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

namespace {

// Stops Windows sockets when it goes.
class Winsock11 {
 public:
  // The narrow build's connection test for ShowBrowser. Winsock11 starts Windows sockets 1.1 for
  // the life of one test and calls WSACleanup only when that start worked. RunShowBrowserConnect
  // takes the authority from AuthorityOf, uses it as a dotted IPv4 address or else resolves it
  // with gethostbyname, and connects to port 80. The socket is declared after the session, so it
  // is closed before WSACleanup runs.
  Winsock11() {
    WSADATA data{};
    started_ = WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }
  Winsock11(const Winsock11&) = delete;
  Winsock11& operator=(const Winsock11&) = delete;
  ~Winsock11() {
    if (started_) WSACleanup();
  }
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace

tstring SettingXmlProgram::AuthorityOf(const tstring& url) {
  // scheme, authority, path, query and fragment, as captures 2, 4, 5, 7 and 9.
  static const boost::regex pattern("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?");
  boost::smatch match;
  if (!boost::regex_match(url, match, pattern)) return {};
  return match.str(4);
}

bool SettingXmlProgram::RunShowBrowserConnect(const tstring& url) {
  const TCHAR* const where = _T("SettingXmlProgram::RunShowBrowserConnect");
  const Winsock11 session;
  if (!session.Started()) return false;
  const SocketHandle connection(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!connection) return false;

  // A URL without a "//" part gives an empty host, which fails without any lookup.
  const tstring host = AuthorityOf(url);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(80);
  address.sin_addr.s_addr = inet_addr(host.c_str());
  if (host.empty() || address.sin_addr.s_addr == INADDR_NONE) {
    const hostent* found = host.empty() ? nullptr : gethostbyname(host.c_str());
    // Only an IPv4 result with at least one address is used, and only its first address is copied.
    if (!found || found->h_addrtype != AF_INET || !found->h_addr_list[0]) {
      XmlTrace(where, L"ホスト名の解決に失敗", host);
      return false;
    }
    memcpy(&address.sin_addr, found->h_addr_list[0], sizeof(address.sin_addr));
  }
  const bool connected =
      connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (!connected) XmlTrace(where, L"接続失敗", host);
  return connected;
}

}  // namespace Kestrel::Harbor::LibSettingXml
