// The TZelCrypto family: a cell that owns one Crypto object.
#include <cstdlib>
#include <memory>
#include <new>

#include "UtilityLibrary/Zel/CryptoCell.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"
#include "UtilityLibrary/ZelWinPeer/CryptoPeer.h"

using namespace Kestrel;

namespace {

// Memory shortage and every other exception end these calls with -5.
template <typename Work>
TZelResult OnObject(TZelCrypto* crypto, const wchar_t* step, Work&& work) {
  // A null handle, or a handle whose object is null, is rejected before the guard. Any exception
  // inside work then ends with the code the comment above gives.
  if (!crypto || !crypto->object) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(step, [&] { return work(*crypto->object); }, Zel::AllExceptionsFail());
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_New(TZelCrypto** crypto) {
  if (!crypto) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"TZelCrypto_New",
      [&] {
        // The cell is freed by ScopedFree if building the Crypto object or its CryptoPeer throws,
        // and *crypto is then left unchanged.
        Zel::ScopedFree cell(std::calloc(1, sizeof(TZelCrypto)));
        if (!cell) throw std::bad_alloc();
        // Each Crypto object receives its own CryptoPeer through a unique_ptr.
        static_cast<TZelCrypto*>(cell.get())->object = new Zel::Crypto(std::make_unique<ZelWinPeer::CryptoPeer>());
        *crypto = static_cast<TZelCrypto*>(cell.release());
        return ZEL_OK;
      },
      Zel::AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Delete(TZelCrypto* crypto) {
  if (!crypto) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"TZelCrypto_Delete",
      [&] {
        // Unlike the archiver and MD5 families, Delete here runs inside the guard; the object goes
        // before the cell that holds it.
        delete crypto->object;
        std::free(crypto);
        return ZEL_OK;
      },
      Zel::AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Encrypt(TZelCrypto* crypto, const void* data, uint32_t size,
                                                   uint32_t minimumPad, uint32_t maximumPad) {
  // Encrypt's result code is passed through unchanged, as are the results of the other object
  // calls.
  return OnObject(crypto, L"TZelCrypto_Encrypt",
                  [&](Zel::Crypto& object) { return object.Encrypt(data, size, minimumPad, maximumPad); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_Decrypt(TZelCrypto* crypto, const void* data, uint32_t size) {
  return OnObject(crypto, L"TZelCrypto_Decrypt", [&](Zel::Crypto& object) { return object.Decrypt(data, size); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_GetDataSize(TZelCrypto* crypto, uint32_t* size) {
  // The output pointer is checked first, and OnObject then checks the handle; the same order holds
  // in GetData.
  if (!size) return ZEL_E_INVALID_ARGUMENT;
  return OnObject(crypto, L"TZelCrypto_GetDataSize",
                  [&](Zel::Crypto& object) { return object.GetDataSize(*size); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCrypto_GetData(TZelCrypto* crypto, void* buffer) {
  if (!buffer) return ZEL_E_INVALID_ARGUMENT;
  return OnObject(crypto, L"TZelCrypto_GetData", [&](Zel::Crypto& object) { return object.GetData(buffer); });
}
