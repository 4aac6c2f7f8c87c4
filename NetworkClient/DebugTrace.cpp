/*
 * Gives the trace sink an empty body, dropping every format and argument.
 */
#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::LibHarbor {

void DebugTrace(const TCHAR*, ...) {}

}  // namespace Kestrel::Harbor::LibHarbor
