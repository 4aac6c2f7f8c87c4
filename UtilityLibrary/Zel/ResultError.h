#pragma once
#include <stdexcept>

#include "UtilityLibrary/Interface/ZelBase.h"

namespace Kestrel::Zel {

// Ends an export's work with a chosen result code.
class ResultError : public std::runtime_error {
 public:
  ResultError(TZelResult code, const char* what) : std::runtime_error(what), code_(code) {}
  TZelResult Code() const { return code_; }

 private:
  TZelResult code_;
};

}  // namespace Kestrel::Zel
