#pragma once
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor::FileUtility {

// True when a directory search finds something at the path.
bool FileExists(const tstring& path);
// Copies source to target (replacing it), creating the target's folders.
bool CopyFileTo(const tstring& source, const tstring& target);
// Creates the folder and its missing parents; throws std::runtime_error
// "SHCreateDirectoryEx Failed" unless it exists afterwards.
void CreateFolder(const tstring& path);
// Fixed file version of the version resource as "1.2.3.4"; empty when the
// file has none or it cannot be read.
tstring GetFileVersion(const tstring& path);

}  // namespace Kestrel::Harbor::LibHarbor::FileUtility
