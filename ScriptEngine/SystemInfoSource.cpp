/*
 * Default SystemInfoSource methods that ask the running Windows system. The version calls clear
 * the record and set its size field before GetVersionEx. The processor and product-type calls look
 * up their entry points in the loaded kernel32 on every call and report Missing when an entry
 * point is absent. System hands out one shared instance, built on first use.
 */
#include "ScriptEngine/SystemInfoSource.h"

#include <tchar.h>

namespace Kestrel::Harbor::LibSettingXml {
namespace {

using GetNativeSystemInfoFunction = void(WINAPI*)(LPSYSTEM_INFO);
using GetProductInfoFunction = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);

FARPROC Kernel32Function(const char* name) {
  const HMODULE kernel32 = GetModuleHandle(_T("kernel32.dll"));
  return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

}  // namespace

bool SystemInfoSource::GetVersion(OSVERSIONINFO& info, DWORD& error) const {
  info = OSVERSIONINFO{};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (::GetVersionEx(&info)) return true;
#pragma GCC diagnostic pop
  error = GetLastError();
  return false;
}

bool SystemInfoSource::GetExtendedVersion(OSVERSIONINFOEX& info, DWORD& error) const {
  info = OSVERSIONINFOEX{};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The extended record is passed as the basic pointer type; its size field tells GetVersionEx
  // which record it got.
  if (::GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&info))) return true;
#pragma GCC diagnostic pop
  error = GetLastError();
  return false;
}

SystemInfoSource::Call SystemInfoSource::GetNativeSystemInfo(SYSTEM_INFO& info) const {
  const auto function = reinterpret_cast<GetNativeSystemInfoFunction>(Kernel32Function("GetNativeSystemInfo"));
  if (!function) return Call::Missing;
  info = SYSTEM_INFO{};
  function(&info);
  return Call::Done;
}

SystemInfoSource::Call SystemInfoSource::GetProductInfo(DWORD major, DWORD minor, DWORD servicePackMajor,
                                                         DWORD servicePackMinor, DWORD& productType,
                                                         DWORD& error) const {
  const auto function = reinterpret_cast<GetProductInfoFunction>(Kernel32Function("GetProductInfo"));
  if (!function) return Call::Missing;
  // productType starts at 0 before the call is made.
  productType = 0;
  if (function(major, minor, servicePackMajor, servicePackMinor, &productType)) return Call::Done;
  error = GetLastError();
  return Call::Failed;
}

int SystemInfoSource::GetSystemMetric(int index) const { return GetSystemMetrics(index); }

const SystemInfoSource& SystemInfoSource::System() {
  // A function-local static, built once on the first call; C++11 makes that first build
  // thread-safe.
  static const SystemInfoSource source;
  return source;
}

}  // namespace Kestrel::Harbor::LibSettingXml
