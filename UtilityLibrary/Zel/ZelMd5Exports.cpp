// The TZelMd5 family.
#include <cstdlib>
#include <new>

#include "UtilityLibrary/Crypto/Md5.h"
#include "UtilityLibrary/Interface/ZelMd5.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

// The record behind a handle, allocated zero-filled with the C allocator.
struct TZelMd5 {
  // make and get are function pointers that NewRecord sets. The Make and Get exports call through
  // them, and a record whose pointer is null answers ZEL_E_FAILED.
  TZelResult (*make)(TZelMd5* md5);
  TZelResult (*get)(TZelMd5* md5, const wchar_t** digest);
  Kestrel::Crypto::Md5* object;
};

namespace {

using namespace Kestrel;

// Fails when there is no object or when the object's Make reports false.
TZelResult MakeDigest(TZelMd5* md5) {
  return md5->object != nullptr && md5->object->Make() ? ZEL_OK : ZEL_E_FAILED;
}

TZelResult GetDigest(TZelMd5* md5, const wchar_t** digest) {
  // Before a successful Make the digest is empty, so this returns ZEL_E_ILLEGAL_STATE. After that,
  // *digest points into the object's own string and is not a copy.
  if (md5->object == nullptr || md5->object->Digest().empty()) return ZEL_E_ILLEGAL_STATE;
  *digest = md5->object->Digest().c_str();
  return ZEL_OK;
}

// The object is built after the record is allocated, so if its constructor throws, ScopedFree
// frees the record and *md5 stays untouched.
template <typename MakeObject>
TZelResult NewRecord(TZelMd5** md5, MakeObject&& makeObject) {
  Zel::ScopedFree record(std::calloc(1, sizeof(TZelMd5)));
  if (!record.get()) throw std::bad_alloc();
  auto* handle = static_cast<TZelMd5*>(record.get());
  handle->object = makeObject();
  handle->make = &MakeDigest;
  handle->get = &GetDigest;
  *md5 = static_cast<TZelMd5*>(record.release());
  return ZEL_OK;
}

TZelResult Make(TZelMd5* md5) {
  if (!md5) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelMd5_Make", [&] { return md5->make ? md5->make(md5) : ZEL_E_FAILED; });
}

// Delete runs unguarded; both Delete exports below share this body.
TZelResult Delete(TZelMd5* md5) {
  if (!md5) return ZEL_E_INVALID_ARGUMENT;
  delete md5->object;
  std::free(md5);
  return ZEL_OK;
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_New(TZelMd5Mem** md5, const void* data, uint32_t size) {
  // Empty input is rejected, so a memory digest always covers at least one byte.
  if (!md5 || !data || size == 0) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelMd5Mem_New", [&] { return NewRecord(md5, [&] { return new Crypto::Md5Mem(data, size); }); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_New(TZelMd5File** md5, const wchar_t* path) {
  if (!md5 || !path) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelMd5File_New", [&] { return NewRecord(md5, [&] { return new Crypto::Md5File(path); }); });
}

// The three Make exports share one body and differ only in the handle type they accept.
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5_Make(TZelMd5* md5) { return Make(md5); }
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_Make(TZelMd5Mem* md5) { return Make(md5); }
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_Make(TZelMd5File* md5) { return Make(md5); }

ZEL_EXTERN_C TZelResult ZEL_API TZelMd5_Get(TZelMd5* md5, const wchar_t** digest) {
  if (!md5 || !digest) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelMd5_Get", [&] { return md5->get ? md5->get(md5, digest) : ZEL_E_FAILED; });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelMd5Mem_Delete(TZelMd5Mem* md5) { return Delete(md5); }
ZEL_EXTERN_C TZelResult ZEL_API TZelMd5File_Delete(TZelMd5File* md5) { return Delete(md5); }
