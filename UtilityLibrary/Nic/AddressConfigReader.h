#pragma once
#include <string>

#include "UtilityLibrary/Nic/AddressRecords.h"
#include "UtilityLibrary/Nic/IpHelper.h"

namespace Kestrel::Nic {

// The adapter's configured addresses from its TCP/IP interface parameters in
// the registry; an empty record when the key does not open. The adapter name
// is the braced GUID text.
AddressConfig ReadAddressConfigOf(const std::wstring& adapterName);

// The current addresses, masks and gateways of the first listed adapter whose
// description equals the text, ASCII letters compared without case; an empty
// set when none does.
AddressSet ReadAdapterAddressesOf(const IpHelper& table, const std::wstring& description);

}  // namespace Kestrel::Nic
