/*
 * Loads one resource library and copies all its strings into a map once, so lookups never touch
 * the library again. The module stays loaded for dialogs and icons until Free or destruction.
 */
#include "CheckProgram/Common/ResourceStringTable.h"

#include <vector>

#include "NetworkClient/PathUtility.h"
#include "NetworkClient/WindowUtility.h"

namespace Kestrel::Harbor {

using namespace LibHarbor;

namespace {

// A name without a folder is taken from the program's own folder, never
// from the search path.
tstring InProgramFolder(const tstring& fileName) {
  // Any backslash, slash or colon counts as a folder, so such names are used as they stand.
  if (fileName.find_first_of(_T("\\/:")) != tstring::npos) return fileName;
  return PathUtility::GetModuleFolder() + _T("\\") + fileName;
}

}  // namespace

ResourceStringTable::~ResourceStringTable() { Free(); }

void ResourceStringTable::Free() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  loaded_ = false;
  strings_.clear();
}

int ResourceStringTable::Load(tstring fileName) {
  // Loading again first releases the old library and strings. On failure the table stays empty and
  // not loaded.
  Free();
  HMODULE module = LoadLibrary(InProgramFolder(fileName).c_str());
  if (!module) return -1;
  module_ = module;

  // The resource module is swapped to this library only for the read and put back afterwards.
  const HINSTANCE previous = WindowUtility::ExchangeResourceModule(module);
  std::vector<TCHAR> buffer(kBufferUnits, 0);
  // Every id from 0 to 65535 is tried. Missing ids give length 0 and are not stored, and longer
  // strings are cut to 1023 units.
  for (int id = 0; id <= 0xFFFF; ++id) {
    const int length = LoadString(module, static_cast<UINT>(id), buffer.data(), kRequestedUnits);
    if (length > 0) strings_[id] = tstring(buffer.data(), static_cast<size_t>(length));
  }
  loaded_ = true;
  WindowUtility::ExchangeResourceModule(previous);
  return 0;
}

const tstring& ResourceStringTable::GetString(int id) const {
  if (!loaded_) return emptyText_;
  const auto found = strings_.find(id);
  return found == strings_.end() ? emptyText_ : found->second;
}

}  // namespace Kestrel::Harbor
