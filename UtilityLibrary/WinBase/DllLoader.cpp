/*
 * Loads a DLL from the path that InSystemFolderWhenBare gives and looks up its exported functions,
 * throwing on each failure.
 */
#include "UtilityLibrary/WinBase/DllLoader.h"

#include <stdexcept>

#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {

DllLoader::DllLoader(const wchar_t* name) {
  if (name == nullptr) throw std::invalid_argument("name must be not null");
  const std::wstring path = InSystemFolderWhenBare(name);
  // An empty path throws before any load is tried.
  if (path.empty()) throw Win32Exception("LoadLibrary");
  module_.reset(LoadLibraryW(path.c_str()));
  if (!module_) throw Win32Exception("LoadLibrary");
}

DllLoader::~DllLoader() = default;

FARPROC DllLoader::GetProcAddress(const char* procName) const {
  if (procName == nullptr) throw std::invalid_argument("procName must be not null");
  // The global scope is named because this member hides the Windows function.
  FARPROC address = ::GetProcAddress(module_.get(), procName);
  if (address == nullptr) throw Win32Exception("GetProcAddress");
  return address;
}

}  // namespace Kestrel::WinBase
