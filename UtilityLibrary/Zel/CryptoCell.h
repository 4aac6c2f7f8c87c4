#pragma once
#include "UtilityLibrary/Interface/ZelCrypto.h"
#include "UtilityLibrary/Zel/Crypto.h"

// The cell behind a TZelCrypto handle, allocated with the C allocator.
struct TZelCrypto {
  Kestrel::Zel::Crypto* object;
};
