#pragma once
#include <cstddef>

namespace Kestrel::Harbor::LibHarbor {

// Fills the buffer from the system's cryptographic random source; false
// when that source is not available.
bool FillRandomBytes(unsigned char* buffer, std::size_t size);

}  // namespace Kestrel::Harbor::LibHarbor
