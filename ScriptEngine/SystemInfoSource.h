#pragma once
// Where the conditions' system values come from: the version records, the
// processor, the product type and the system metrics. The engine asks the
// running system; tests give the answers of other Windows versions.
#include <windows.h>

namespace Kestrel::Harbor::LibSettingXml {

class SystemInfoSource {
 public:
  // Outcome of a call into an entry point that older systems lack.
  enum class Call { Missing, Failed, Done };

  virtual ~SystemInfoSource() = default;

  // GetVersionEx with the basic and with the extended record; false with
  // the system error in error.
  virtual bool GetVersion(OSVERSIONINFO& info, DWORD& error) const;
  virtual bool GetExtendedVersion(OSVERSIONINFOEX& info, DWORD& error) const;
  // GetNativeSystemInfo of kernel32 (it cannot fail).
  virtual Call GetNativeSystemInfo(SYSTEM_INFO& info) const;
  // GetProductInfo of kernel32; Failed with the system error in error.
  virtual Call GetProductInfo(DWORD major, DWORD minor, DWORD servicePackMajor, DWORD servicePackMinor,
                              DWORD& productType, DWORD& error) const;
  virtual int GetSystemMetric(int index) const;

  // The one that asks the running system.
  static const SystemInfoSource& System();
};

}  // namespace Kestrel::Harbor::LibSettingXml
