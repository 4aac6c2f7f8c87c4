#pragma once
#include <cstdint>

namespace Kestrel::Zel {

// Source of the machine value that the encryption key is derived from.
class ICrypto {
 public:
  virtual ~ICrypto() = default;
  // False when the value cannot be had.
  virtual bool GetMachineValue(uint32_t& value) = 0;
};

}  // namespace Kestrel::Zel
