#pragma once
#include <windows.h>

#include <string>

namespace Kestrel::WinBase {

// A GUID value with its text forms.
class Guid {
 public:
  Guid();
  explicit Guid(const GUID& value);
  // The braced and the bare form parse; anything else gives the null GUID.
  explicit Guid(const std::wstring& text);
  virtual ~Guid() = default;
  Guid(const Guid&) = default;
  Guid& operator=(const Guid&) = default;

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  virtual std::wstring ToString() const;

  const GUID& Value() const { return value_; }
  bool IsNull() const;
  bool operator==(const Guid& other) const;
  bool operator!=(const Guid& other) const { return !(*this == other); }

 private:
  GUID value_;
};

}  // namespace Kestrel::WinBase
