// The TZelCabArchiver family: a cell that owns one archiver object.
#include <cstdlib>
#include <new>

#include "UtilityLibrary/Archive/CabArchiver.h"
#include "UtilityLibrary/Interface/ZelCabArchiver.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

// The record behind a handle is allocated with calloc so that TZelCabArchiver_Delete can release
// it with std::free. The archiver it points to is made with new and destroyed with delete.
struct TZelCabArchiver {
  Kestrel::Archive::Archiver* object;
};

using namespace Kestrel;

ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_New(TZelCabArchiver** archiver) {
  if (!archiver) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelCabArchiver_New", [&] {
    // The cell stays in ScopedFree until the archiver exists, so if new throws, the cell is freed
    // and *archiver is left untouched.
    Zel::ScopedFree cell(std::calloc(1, sizeof(TZelCabArchiver)));
    if (!cell.get()) throw std::bad_alloc();
    static_cast<TZelCabArchiver*>(cell.get())->object = new Archive::CabArchiver();
    *archiver = static_cast<TZelCabArchiver*>(cell.release());
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Delete(TZelCabArchiver* archiver) {
  if (!archiver) return ZEL_E_INVALID_ARGUMENT;
  // Delete runs without a guard: the archiver is destroyed before the cell that points to it is
  // freed.
  delete archiver->object;
  std::free(archiver);
  return ZEL_OK;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Compress(TZelCabArchiver* archiver, const wchar_t* source,
                                                         const wchar_t* destination) {
  if (!archiver || !source || !destination) return ZEL_E_INVALID_ARGUMENT;
  // The archiver's own result code becomes the export's result, both here and in Decompress.
  return Zel::GuardExport(L"TZelCabArchiver_Compress",
                          [&] { return archiver->object->Compress(source, destination); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCabArchiver_Decompress(TZelCabArchiver* archiver, const wchar_t* cabinet,
                                                           const wchar_t* folder) {
  if (!archiver || !cabinet || !folder) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelCabArchiver_Decompress",
                          [&] { return archiver->object->Decompress(cabinet, folder); });
}
