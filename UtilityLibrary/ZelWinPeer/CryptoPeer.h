#pragma once
#include "UtilityLibrary/ZelWinPeer/ICrypto.h"

namespace Kestrel::ZelWinPeer {

// The serial number of the volume that holds the system folder.
class CryptoPeer : public Zel::ICrypto {
 public:
  bool GetMachineValue(uint32_t& value) override;
};

}  // namespace Kestrel::ZelWinPeer
