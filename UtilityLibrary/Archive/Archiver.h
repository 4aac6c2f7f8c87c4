#pragma once
#include <string>

#include "UtilityLibrary/Interface/ZelBase.h"

namespace Kestrel::Archive {

// Packs and unpacks archive files; results are the interface's codes.
class Archiver {
 public:
  virtual ~Archiver() = default;
  virtual TZelResult Compress(const std::wstring& source, const std::wstring& destination) = 0;
  virtual TZelResult Decompress(const std::wstring& archive, const std::wstring& folder) = 0;
};

}  // namespace Kestrel::Archive
