/*
 * Wraps a Windows GUID, parsing it from text through UuidFromStringW and formatting it as braced
 * upper-case hex; equality compares the raw bytes.
 */
#include "UtilityLibrary/WinBase/Guid.h"

#include <rpc.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace Kestrel::WinBase {

Guid::Guid() : value_() {}

Guid::Guid(const GUID& value) : value_(value) {}

Guid::Guid(const std::wstring& text) : value_() {
  std::wstring bare = text;
  // Strips one pair of outer braces so that both the braced and the bare form reach the parser.
  if (bare.size() >= 2 && bare.front() == L'{' && bare.back() == L'}') bare = bare.substr(1, bare.size() - 2);
  std::vector<unsigned short> buffer(bare.begin(), bare.end());
  buffer.push_back(0);
  UUID parsed;
  // When parsing fails, value_ keeps the zeroed value it started with.
  if (UuidFromStringW(buffer.data(), &parsed) == RPC_S_OK) value_ = parsed;
}

std::wstring Guid::ToString() const {
  wchar_t text[40] = {};
  // The braced form is 38 characters, so with its NUL it fits the 40-character buffer.
  std::swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(value_.Data1), value_.Data2, value_.Data3, value_.Data4[0],
                value_.Data4[1], value_.Data4[2], value_.Data4[3], value_.Data4[4], value_.Data4[5],
                value_.Data4[6], value_.Data4[7]);
  return text;
}

bool Guid::IsNull() const { return *this == Guid(); }

bool Guid::operator==(const Guid& other) const { return std::memcmp(&value_, &other.value_, sizeof(GUID)) == 0; }

}  // namespace Kestrel::WinBase
