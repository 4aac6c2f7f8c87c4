#pragma once
// The strings of one resource-only library, read once at start-up; its
// module is the one dialogs and icons can be loaded from.
#include <windows.h>

#include <map>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor {

class ResourceStringTable {
 public:
  static constexpr int kBufferUnits = 1024;
  static constexpr int kRequestedUnits = 1023;

  ResourceStringTable() = default;
  ResourceStringTable(const ResourceStringTable&) = delete;
  ResourceStringTable& operator=(const ResourceStringTable&) = delete;
  ~ResourceStringTable();

  // Loads the library (a bare file name from the program's own folder) and
  // reads every string id; 0, or -1 when the library cannot be loaded.
  int Load(tstring fileName);
  // The text of the id; empty when missing or not loaded.
  const tstring& GetString(int id) const;

  bool IsLoaded() const { return loaded_; }
  HMODULE Module() const { return module_; }
  size_t Count() const { return strings_.size(); }

 private:
  void Free();

  bool loaded_ = false;
  HMODULE module_ = nullptr;
  std::map<int, tstring> strings_;
  const tstring emptyText_;
};

}  // namespace Kestrel::Harbor
