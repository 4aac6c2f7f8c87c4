#pragma once
#include <windows.h>

#include <stdexcept>
#include <string>

namespace Kestrel::WinBase {

// A failed system call: the call's name (narrow text) and its Windows error
// code, by default the thread's last error at construction.
class Win32Exception : public std::runtime_error {
 public:
  explicit Win32Exception(const std::string& message);
  Win32Exception(const std::string& message, DWORD errorCode);
  ~Win32Exception() override;

  DWORD ErrorCode() const { return errorCode_; }

 private:
  DWORD errorCode_;
};

}  // namespace Kestrel::WinBase
