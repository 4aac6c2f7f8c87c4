#pragma once
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Zel {

// Holds a record allocated with the C allocator and frees it on destruction,
// unless it was handed out with release.
using ScopedFree = WinBase::CMemory;

}  // namespace Kestrel::Zel
