#pragma once
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibHarbor::PathUtility {

// A path split as the C run time splits it: folder with its trailing
// backslash, extension with its dot.
struct PathParts {
  tstring drive;
  tstring folder;
  tstring fileName;
  tstring extension;
};

// Full path of the running program; empty on failure.
tstring GetModulePath();
// Folder of the running program, absolute, without a trailing backslash.
tstring GetModuleFolder();
tstring GetCurrentFolder();
PathParts SplitPath(const tstring& path);
// Drive and folder of the path without a trailing backslash.
tstring GetFolderPart(const tstring& path);
// A relative path is joined to the current folder and canonicalised (empty
// when that fails); an absolute path is returned unchanged.
tstring MakeAbsolutePath(const tstring& path);
// The path without the suffix when it ends with it.
tstring RemoveTrailing(const tstring& suffix, const tstring& path);

}  // namespace Kestrel::Harbor::LibHarbor::PathUtility
