// The TZelNetAddr family.
#include <cstdlib>
#include <wchar.h>
#include <new>
#include <string>

#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Net/IpAddressText.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

// The record behind a handle, allocated zero-filled with the C allocator.
struct TZelNetAddr {
  TZelIpAddr value;
  // Set by NewFromValue and SetAddress, so that TZelNetAddr_PeekAddressString knows to rebuild the
  // text.
  uint8_t textStale;  // set with the value, cleared when the text is rebuilt
  // A cache of the formatted address, allocated once when the record is created and rebuilt only
  // while textStale is set.
  std::wstring* text;
};

namespace {

using namespace Kestrel;
using WinBase::kLogLibraryError;
using WinBase::LogWrite;

Zel::ExceptionCodes NetAddrCodes() { return Zel::CodesWithMemoryText(L"memory shortage."); }

TZelResult NewFromValue(TZelNetAddr** address, const TZelIpAddr& value) {
  // An unknown address type is logged and refused with ZEL_E_FAILED before anything is allocated.
  if (!Net::IsKnownIpType(value.type)) {
    LogWrite(kLogLibraryError, L"Invalid IP address.");
    return ZEL_E_FAILED;
  }
  Zel::ScopedFree record(std::calloc(1, sizeof(TZelNetAddr)));
  if (!record.get()) throw std::bad_alloc();
  auto* handle = static_cast<TZelNetAddr*>(record.get());
  // If allocating the string throws, ScopedFree frees the record. The text stays empty until it is
  // first read.
  handle->text = new std::wstring();
  handle->value = value;
  handle->textStale = 1;
  *address = static_cast<TZelNetAddr*>(record.release());
  return ZEL_OK;
}

TZelResult NewFromText(TZelNetAddr** address, const std::wstring& text) {
  // The text is converted with the ANSI code page before parsing.
  const std::string narrow = WinBase::ToNarrowText(text, WinBase::kAnsiCodePage);
  TZelIpAddr value{};
  // Empty input is handed to the parser as is. When non-empty text converts to nothing, the parser
  // is skipped and the text counts as an invalid IPv4 address.
  const Net::IpTextParse parse =
      text.empty() || !narrow.empty() ? Net::ParseIpAddressText(narrow, value) : Net::IpTextParse::InvalidIpv4;
  if (parse != Net::IpTextParse::Parsed) {
    // An IPv6 failure logs one extra line before the common message.
    if (parse == Net::IpTextParse::InvalidIpv6) LogWrite(kLogLibraryError, L"Invalid IPv6 address format.");
    LogWrite(kLogLibraryError, L"Failed to parse IP address string.");
    return ZEL_E_FAILED;
  }
  return NewFromValue(address, value);
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewIP(TZelNetAddr** address, const TZelIpAddr* value) {
  if (!address || !value) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNetAddr_NewIP", [&] { return NewFromValue(address, *value); }, NetAddrCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewCS(TZelNetAddr** address, const wchar_t* text) {
  if (!address || !text) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNetAddr_NewCS", [&] { return NewFromText(address, text); }, NetAddrCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewSS(TZelNetAddr** address, const wchar_t* text, uint32_t length) {
  if (!address || !text) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"TZelNetAddr_NewSS",
      [&] { return NewFromText(address, std::wstring(text, ::wcsnlen(text, length))); }, NetAddrCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_NewCP(TZelNetAddr** address, const TZelNetAddr* source) {
  if (!address || !source) return ZEL_E_INVALID_ARGUMENT;
  // Only the address value is copied; the new record's text is rebuilt the first time it is read.
  return Zel::GuardExport(L"TZelNetAddr_NewCP", [&] { return NewFromValue(address, source->value); },
                          NetAddrCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_Delete(TZelNetAddr* address) {
  if (!address) return ZEL_E_INVALID_ARGUMENT;
  // Delete runs unguarded: the cached string is destroyed first, then the record.
  delete address->text;
  std::free(address);
  return ZEL_OK;
}

ZEL_EXTERN_C int32_t ZEL_API TZelNetAddr_IsEqual(const TZelNetAddr* a, const TZelNetAddr* b) {
  // A null on either side answers 0, not an error code.
  return a && b && Net::IsSameIpAddress(a->value, b->value) ? 1 : 0;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNetAddr_SetAddress(TZelNetAddr* address, const TZelIpAddr* value) {
  // An unknown type is rejected here with ZEL_E_INVALID_ARGUMENT, whereas TZelNetAddr_NewIP
  // answers ZEL_E_FAILED for it.
  if (!address || !value || !Net::IsKnownIpType(value->type)) return ZEL_E_INVALID_ARGUMENT;
  address->value = *value;
  address->textStale = 1;
  return ZEL_OK;
}

ZEL_EXTERN_C const TZelIpAddr* ZEL_API TZelNetAddr_PeekAddress(const TZelNetAddr* address) {
  return address ? &address->value : nullptr;
}

ZEL_EXTERN_C const wchar_t* ZEL_API TZelNetAddr_PeekAddressString(TZelNetAddr* address) {
  if (!address) return nullptr;
  // The text is rebuilt lazily. The flag is cleared only after formatting succeeds, so a failed
  // rebuild is tried again on the next call.
  if (address->textStale) {
    try {
      *address->text = Net::FormatIpAddressText(address->value);
      address->textStale = 0;
    } catch (...) {
      LogWrite(kLogLibraryError, L"Failed to update IP address cache.");
      return nullptr;
    }
  }
  // The pointer refers into the record's own string; a later rebuild after TZelNetAddr_SetAddress
  // replaces that string's contents.
  return address->text->c_str();
}

ZEL_EXTERN_C int32_t ZEL_API TZelNetAddr_GetType(const TZelNetAddr* address) {
  if (!address) return ZEL_E_INVALID_ARGUMENT;
  // Type 4, the value used for IPv4, gives 0, and any other type gives 1. A null handle returns
  // the negative ZEL_E_INVALID_ARGUMENT.
  return address->value.type == 4 ? 0 : 1;
}
