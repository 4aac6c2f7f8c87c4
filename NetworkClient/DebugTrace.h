#pragma once
#include <tchar.h>

namespace Kestrel::Harbor::LibHarbor {

// Sink of every trace text (printf-style). It writes nothing.
void DebugTrace(const TCHAR* format, ...);

}  // namespace Kestrel::Harbor::LibHarbor
