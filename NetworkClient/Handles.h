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

// Owns a file handle that is INVALID_HANDLE_VALUE when invalid.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~FileHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace Kestrel::Harbor
