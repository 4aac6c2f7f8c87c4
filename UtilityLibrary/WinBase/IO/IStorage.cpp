/*
 * Supplies the shared destructor and a WriteAll that calls Write once for each map entry.
 */
#include "UtilityLibrary/WinBase/IO/IStorage.h"

namespace Kestrel::WinBase::IO {

IStorage::~IStorage() = default;

void IStorage::WriteAll(const std::map<std::wstring, StorageData>& values) {
  for (const auto& entry : values) Write(entry.first, entry.second);
}

}  // namespace Kestrel::WinBase::IO
