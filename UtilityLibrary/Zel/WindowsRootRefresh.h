#pragma once
#include <string>

namespace Kestrel::Zel {

// Opens url once through WinINet so that Windows can fetch a missing root
// certificate into its store. Nothing is read; every failure is ignored.
void RefreshWindowsRoots(const std::wstring& url, const std::wstring& userAgent);

}  // namespace Kestrel::Zel
