/*
 * Supplies the machine value as the serial number of the system volume, returning its success
 * flag.
 */
#include "UtilityLibrary/ZelWinPeer/CryptoPeer.h"

#include "UtilityLibrary/WinBase/SystemFolder.h"

namespace Kestrel::ZelWinPeer {

bool CryptoPeer::GetMachineValue(uint32_t& value) { return WinBase::GetSystemVolumeSerialNumber(value); }

}  // namespace Kestrel::ZelWinPeer
