#pragma once
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Kestrel::WinBase {

// Owns one handle value; Traits gives its type, its invalid value and how it
// is closed. The network client library has a twin of this template: the two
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
  Value release() { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Value handle = Traits::Invalid()) {
    const Value old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  // For calls that return the handle through a pointer; closes any held one.
  Value* out() {
    reset();
    return &handle_;
  }

 private:
  Value handle_ = Traits::Invalid();
};

// A kernel object handle that is null when invalid (process, thread, event,
// mutex, token, pipe).
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return nullptr; }
  static void Close(Value handle) { CloseHandle(handle); }
};
using KernelHandle = OwnedHandle<KernelHandleTraits>;

// A handle that is INVALID_HANDLE_VALUE when invalid (files, snapshots).
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value handle) { CloseHandle(handle); }
};
using FileHandle = OwnedHandle<FileHandleTraits>;

struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() { return nullptr; }
  static void Close(Value key) { RegCloseKey(key); }
};
using RegistryKey = OwnedHandle<RegistryKeyTraits>;

struct ModuleTraits {
  using Value = HMODULE;
  static Value Invalid() { return nullptr; }
  static void Close(Value module) { FreeLibrary(module); }
};
using ModuleHandle = OwnedHandle<ModuleTraits>;

// A security identifier made by AllocateAndInitializeSid.
struct SidTraits {
  using Value = PSID;
  static Value Invalid() { return nullptr; }
  static void Close(Value sid) { FreeSid(sid); }
};
using SidHandle = OwnedHandle<SidTraits>;

struct CryptProviderTraits {
  using Value = HCRYPTPROV;
  static Value Invalid() { return 0; }
  static void Close(Value provider) { CryptReleaseContext(provider, 0); }
};
using CryptProviderHandle = OwnedHandle<CryptProviderTraits>;

struct CertStoreTraits {
  using Value = HCERTSTORE;
  static Value Invalid() { return nullptr; }
  static void Close(Value store) { CertCloseStore(store, 0); }
};
using CertStoreHandle = OwnedHandle<CertStoreTraits>;

struct CertContextTraits {
  using Value = PCCERT_CONTEXT;
  static Value Invalid() { return nullptr; }
  static void Close(Value context) { CertFreeCertificateContext(context); }
};
using CertContextHandle = OwnedHandle<CertContextTraits>;

// Memory the system handed out with LocalAlloc.
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Invalid() { return nullptr; }
  static void Close(Value memory) { LocalFree(memory); }
};
using LocalMemory = OwnedHandle<LocalMemoryTraits>;

// Memory from the C allocator (malloc, calloc).
struct CMemoryTraits {
  using Value = void*;
  static Value Invalid() { return nullptr; }
  static void Close(Value memory) { std::free(memory); }
};
using CMemory = OwnedHandle<CMemoryTraits>;

// A stream of the C library, closed with fclose.
struct CFileTraits {
  using Value = FILE*;
  static Value Invalid() { return nullptr; }
  static void Close(Value file) { std::fclose(file); }
};
using CFile = OwnedHandle<CFileTraits>;

// A COM interface pointer: Release once when the holder goes.
template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value Invalid() { return nullptr; }
  static void Close(Value object) { object->Release(); }
};
template <typename Interface>
using ComHolder = OwnedHandle<ComTraits<Interface>>;

}  // namespace Kestrel::WinBase
