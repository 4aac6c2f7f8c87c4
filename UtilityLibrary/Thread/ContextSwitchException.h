#pragma once
#include <stdexcept>

namespace Kestrel::Thread {

// An invocation was fired while it was not waiting to be.
class ContextSwitchException : public std::exception {
 public:
  const char* what() const noexcept override { return "Fire failed( object was not invoking )"; }
};

}  // namespace Kestrel::Thread
