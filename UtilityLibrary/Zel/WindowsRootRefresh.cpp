#include "UtilityLibrary/Zel/WindowsRootRefresh.h"

#include <windows.h>
#include <wininet.h>

namespace Kestrel::Zel {
namespace {

struct InternetHandle {
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (handle) InternetCloseHandle(handle);
  }
  HINTERNET handle;
};

}  // namespace

void RefreshWindowsRoots(const std::wstring& url, const std::wstring& userAgent) {
  InternetHandle internet(InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet.handle) return;
  InternetHandle request(
      InternetOpenUrlW(internet.handle, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, 0));
}

}  // namespace Kestrel::Zel
