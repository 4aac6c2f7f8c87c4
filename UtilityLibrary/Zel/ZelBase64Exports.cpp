// ZelBase64_Encode and ZelBase64_Decode.
#include <cstring>
#include <string>

#include "UtilityLibrary/Crypto/Base64.h"
#include "UtilityLibrary/Interface/ZelBase64.h"
#include "UtilityLibrary/Zel/ExportGuard.h"

namespace {

// Copies the result when it fits; the size receives its length either way.
TZelResult Deliver(const std::string& result, void* buffer, uint32_t* size) {
  // The capacity is read before *size is overwritten with the result length, so one call reports
  // both. Example: a 12-byte result with capacity 8 returns ZEL_E_BUFFER_TOO_SMALL and sets *size
  // to 12. Calling first with a null buffer therefore learns the size.
  const uint32_t capacity = *size;
  *size = static_cast<uint32_t>(result.size());
  if (buffer == nullptr || capacity < result.size()) return ZEL_E_BUFFER_TOO_SMALL;
  // Only the result's own bytes are copied, and the count matches what *size reports.
  if (!result.empty()) std::memcpy(buffer, result.data(), result.size());
  return ZEL_OK;
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API ZelBase64_Encode(const void* data, int32_t length, int32_t lineLength, char* buffer,
                                                 uint32_t* size) {
  // A negative length is rejected before it is cast to size_t, where it would become a huge count.
  if (!data || !size || length < 0) return ZEL_E_INVALID_ARGUMENT;
  return Kestrel::Zel::GuardExport(
      L"ZelBase64_Encode",
      [&] { return Deliver(Kestrel::Crypto::EncodeBase64(data, static_cast<size_t>(length), lineLength), buffer, size); },
      Kestrel::Zel::AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API ZelBase64_Decode(const char* text, void* buffer, uint32_t* size) {
  if (!text || !size) return ZEL_E_INVALID_ARGUMENT;
  return Kestrel::Zel::GuardExport(
      L"ZelBase64_Decode", [&] { return Deliver(Kestrel::Crypto::DecodeBase64(text), buffer, size); },
      Kestrel::Zel::AllExceptionsFail());
}
