#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Kestrel::Archive {

// The entry names of a cabinet file, read from its header and file table
// (bytes as stored); none when the file does not open or is no cabinet.
std::optional<std::vector<std::string>> ReadCabinetEntryNames(const std::wstring& path);

// True when an entry name stays inside the folder it is extracted into: not
// empty, not absolute, no drive, and no ".." segment ("\" and "/" both
// separate segments; a segment of dots and blanks with two dots or more is
// taken as "..", as Windows trims trailing dots and blanks).
bool IsContainedEntryName(const std::string& name);

}  // namespace Kestrel::Archive
