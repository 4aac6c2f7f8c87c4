#pragma once
#include <optional>
#include <string>

#include "UtilityLibrary/Archive/Archiver.h"

namespace Kestrel::Archive {

// Unpacks cabinet files with the system's extrac32, run hidden.
class CabArchiver : public Archiver {
 public:
  // Not supported: -1.
  TZelResult Compress(const std::wstring& source, const std::wstring& destination) override;
  // 0 when the tool ended with exit code 0, else -5 (also when its exit
  // code cannot be read); -5 without starting it for a file that is no
  // readable cabinet or holds an entry name that leaves the folder.
  TZelResult Decompress(const std::wstring& archive, const std::wstring& folder) override;

  // The tool's arguments; none when a path would change their meaning (a
  // double quote, or a leading "/" or "-" that the tool takes as a switch).
  static std::optional<std::wstring> ExtractArguments(const std::wstring& archive, const std::wstring& folder);
};

}  // namespace Kestrel::Archive
