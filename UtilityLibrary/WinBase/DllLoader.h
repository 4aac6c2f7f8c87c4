#pragma once
#include <windows.h>

#include <string>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinBase {

// Keeps one system DLL loaded for its lifetime and finds functions in it. A
// name without a folder is loaded from the system folder by its full path,
// never through the search that starts in the program's or current folder.
class DllLoader {
 public:
  explicit DllLoader(const wchar_t* name);
  DllLoader(const DllLoader&) = delete;
  DllLoader& operator=(const DllLoader&) = delete;
  virtual ~DllLoader();

  // Throws Win32Exception "GetProcAddress" when the function is missing.
  FARPROC GetProcAddress(const char* procName) const;

  template <typename Function>
  Function Get(const char* procName) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(procName)));
  }

  // The function, or null when the DLL lacks it.
  template <typename Function>
  Function Find(const char* procName) const;

  HMODULE Handle() const { return module_.get(); }

 private:
  ModuleHandle module_;
};

}  // namespace Kestrel::WinBase

#include "UtilityLibrary/WinBase/Win32Exception.h"

template <typename Function>
Function Kestrel::WinBase::DllLoader::Find(const char* procName) const {
  try {
    return Get<Function>(procName);
  } catch (const Win32Exception&) {
    return nullptr;
  }
}
