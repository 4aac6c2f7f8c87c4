#pragma once
#include <windows.h>
#include <tchar.h>

#include <memory>
#include <type_traits>

namespace Kestrel::Harbor {

// Owns a loaded module; FreeLibrary when it goes.
struct LibraryDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// Loads a DLL of the Windows system folder by its full path, so that no copy
// in the program's or the current folder is taken in its place.
LibraryHandle LoadSystemLibrary(const TCHAR* fileName);

// Owns a kernel handle that is null when invalid (not for INVALID_HANDLE_VALUE).
struct KernelHandleDeleter {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using KernelHandle = std::unique_ptr<void, KernelHandleDeleter>;

// Owns one handle value; Traits gives its type, its invalid value and how
// it is closed. The utility library has a twin of this template: the two
// libraries ship separately and share no code.
template <typename Traits>
class OwnedHandle {
 public:
  using Value = typename Traits::Value;

  OwnedHandle() = default;
  explicit OwnedHandle(Value handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~OwnedHandle() { reset(); }

  Value get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  Value release() {
    Value handle = handle_;
    handle_ = Traits::Invalid();
    return handle;
  }
  void reset(Value handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }
  // For calls that return the handle through a pointer; closes any held one.
  Value* out() {
    reset();
    return &handle_;
  }

 private:
  Value handle_ = Traits::Invalid();
};

// A file handle, INVALID_HANDLE_VALUE when invalid.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value handle) { CloseHandle(handle); }
};
using FileHandle = OwnedHandle<FileHandleTraits>;

// A FindFirstFile search, closed with FindClose.
struct FindHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value search) { FindClose(search); }
};
using FindHandle = OwnedHandle<FindHandleTraits>;

struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() { return nullptr; }
  static void Close(Value key) { RegCloseKey(key); }
};
using RegistryKey = OwnedHandle<RegistryKeyTraits>;

// Memory the system handed out with LocalAlloc.
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Invalid() { return nullptr; }
  static void Close(Value memory) { LocalFree(memory); }
};
using LocalMemory = OwnedHandle<LocalMemoryTraits>;

}  // namespace Kestrel::Harbor
