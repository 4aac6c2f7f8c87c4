#pragma once
#include <vector>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor::ProcessUtility {

// The process arguments after the program path.
std::vector<tstring> GetCommandLineArguments();

}  // namespace Kestrel::Harbor::LibHarbor::ProcessUtility
