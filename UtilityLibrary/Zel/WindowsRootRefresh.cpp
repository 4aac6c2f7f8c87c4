/*
 * Makes one uncached, secure request to a URL through WinINet and never reads the response. The
 * InternetHandle wrapper closes both handles with InternetCloseHandle, the request before the
 * session, because locals are destroyed in reverse order.
 */
#include "UtilityLibrary/Zel/WindowsRootRefresh.h"

#include <windows.h>
#include <wininet.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Zel {
namespace {

struct InternetHandleTraits {
  using Value = HINTERNET;
  static Value Invalid() { return nullptr; }
  static void Close(Value handle) { InternetCloseHandle(handle); }
};
using InternetHandle = WinBase::OwnedHandle<InternetHandleTraits>;

}  // namespace

void RefreshWindowsRoots(const std::wstring& url, const std::wstring& userAgent) {
  const InternetHandle internet(InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return;
  const InternetHandle request(
      InternetOpenUrlW(internet.get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, 0));
}

}  // namespace Kestrel::Zel
