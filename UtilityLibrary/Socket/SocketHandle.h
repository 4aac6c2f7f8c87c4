#pragma once
#include <winsock2.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Socket {

struct SocketTraits {
  using Value = SOCKET;
  static Value Invalid() { return INVALID_SOCKET; }
  static void Close(Value socket) { closesocket(socket); }
};
// Owns one Windows socket; closesocket when it goes.
using SocketHandle = WinBase::OwnedHandle<SocketTraits>;

}  // namespace Kestrel::Socket
