// The ShowBrowser element: optional reachability tests, then the URL to the
// shell.
#include <winsock2.h>

#include "NetworkClient/Sockets.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/XmlTrace.h"

#ifndef KESTREL_NARROW_ENGINE
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/StringUtility.h"
#include "NetworkClient/Uri.h"
#endif

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

namespace {

// Carries out a ShowBrowser element: its text is the URL, the getaddrinfo attribute (wide build
// only) and the connection attribute switch on reachability tests, and setReturnParam names the
// return parameter that gets the outcome. The tests run before the URL is handed to the owner's
// shell, and the first failing one stores its code and stops the element. In the wide build
// RunShowBrowser starts Windows sockets and RunShowBrowserConnect ends them with WSACleanup on
// each of its return paths. kWhere is the function name the traces carry.
const TCHAR* const kWhere = _T("SettingXmlProgram::RunShowBrowser");

// Exactly "true" is on, exactly "false" off; other text is traced and off.
bool SwitchedOn(const tstring& value, const wchar_t* badValueMessage) {
  // The comparison is exact, so "True" or empty text is traced and counts as off.
  if (value == _T("true")) return true;
  if (value != _T("false")) XmlTrace(kWhere, badValueMessage, value);
  return false;
}

}  // namespace

void SettingXmlProgram::RunShowBrowser(const TiXmlElement* element, ProgramResult& result) {
  const tstring url = ReadText(element);
#ifndef KESTREL_NARROW_ENGINE
  const bool nameTest = SwitchedOn(ReadAttribute(element, "getaddrinfo"), L"getaddrinfo属性値が不正");
#endif
  const bool connectionTest = SwitchedOn(ReadAttribute(element, "connection"), L"connection属性値が不正");
  const tstring returnName = ReadAttribute(element, "setReturnParam");
  // Outcome codes: "10" when name resolution fails, "20" when the connection test or its socket
  // start fails, "0" when the shell accepts the URL, "99" when it does not. Nothing is stored when
  // setReturnParam is empty.
  const auto store = [&](const TCHAR* outcome) {
    if (!returnName.empty()) result.returnParameters[returnName] = outcome;
  };
  // An empty URL returns after the trace without storing any outcome.
  if (url.empty()) {
    XmlTrace(kWhere, L"ShowBrowserの要素内容が空");
    return;
  }

#ifndef KESTREL_NARROW_ENGINE
  // An empty address list counts as a failed resolution.
  if (nameTest && NameResolution::Resolve_GetAddrInfo(Uri(url)).empty()) {
    XmlTrace(kWhere, L"名前解決に失敗", url);
    store(_T("10"));
    return;
  }
  if (connectionTest) {
    // RunShowBrowserConnect balances this start-up.
    WSADATA data{};
    // A failed start has no WSACleanup to pair with, so the element returns at once.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
      XmlTrace(kWhere, L"WSAStartup失敗");
      store(_T("20"));
      return;
    }
    if (!RunShowBrowserConnect(url)) {
      store(_T("20"));
      return;
    }
  }
#else
  if (connectionTest && !RunShowBrowserConnect(url)) {
    store(_T("20"));
    return;
  }
#endif

  // The shell's result is read as a number; a value above 32 is taken as success.
  const auto instance = reinterpret_cast<INT_PTR>(
      owner_.Shell().Execute(GetDesktopWindow(), nullptr, url.c_str(), nullptr, nullptr, SW_SHOW));
  store(instance > 32 ? _T("0") : _T("99"));
}

#ifndef KESTREL_NARROW_ENGINE

// Tries each IPv4 address resolved from the URL on the URL's port, or on 80 when it gives 0, and
// returns true at the first connect that succeeds.
bool SettingXmlProgram::RunShowBrowserConnect(const tstring& url) {
  const TCHAR* const where = _T("SettingXmlProgram::RunShowBrowserConnect");
  const auto openSocket = [] { return SocketHandle(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); };
  SocketHandle connection = openSocket();
  if (!connection) {
    XmlTrace(where, L"socket失敗", std::to_wstring(WSAGetLastError()));
    WSACleanup();
    return false;
  }

  const Uri uri(url);
  NameResolution::AddressList entries = NameResolution::Resolve_GetAddrInfo(uri);
  // With no resolved address the URL text itself is tried, which inet_addr accepts only when it is
  // a dotted IPv4 address.
  if (entries.empty()) entries.push_back(url);
  const u_short port = uri.GetPort() != 0 ? uri.GetPort() : 80;

  bool connected = false;
  bool used = false;
  for (const tstring& entry : entries) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Resolved entries that are not IPv4 text give INADDR_NONE and are skipped.
    address.sin_addr.s_addr = inet_addr(StringUtility::ToAnsi(entry).c_str());
    if (address.sin_addr.s_addr == INADDR_NONE) continue;  // not an IPv4 text
    // A socket whose connect failed is not used again.
    if (used) connection = openSocket();
    // A failed socket for a later address ends the loop with connected still false.
    if (!connection) break;
    used = true;
    if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      XmlTrace(where, L"接続成功", entry);
      connected = true;
      break;
    }
  }
  // The socket closes before WSACleanup, which also balances the WSAStartup in RunShowBrowser.
  connection.reset();
  WSACleanup();
  return connected;
}

#endif

}  // namespace Kestrel::Harbor::LibSettingXml
