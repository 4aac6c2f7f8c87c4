#pragma once
// Text type of the network client library and the script engine: UTF-16 in
// the wide build, the ANSI code page in the narrow build (no UNICODE).
#include <windows.h>
#include <tchar.h>
#include <string>

namespace Kestrel::Harbor {

using tstring = std::basic_string<TCHAR>;

}  // namespace Kestrel::Harbor
