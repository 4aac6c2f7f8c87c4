#pragma once
#include <string>

#include "UtilityLibrary/Nic/AddressRecords.h"

namespace Kestrel::Nic {

// The adapter's configured addresses from its TCP/IP interface parameters in
// the registry; an empty record when the key does not open. The adapter name
// is the braced GUID text.
AddressConfig ReadAddressConfigOf(const std::wstring& adapterName);

}  // namespace Kestrel::Nic
