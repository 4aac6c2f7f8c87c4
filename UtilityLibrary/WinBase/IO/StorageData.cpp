/*
 * Holds a type code together with the value's bytes in registry form. Constructors encode numbers
 * and texts into those bytes, the As methods check the type and decode them, and ToString picks
 * the decoder by type. Texts pass through the ANSI code page in both directions, and a type
 * mismatch throws Win32Exception with a narrow message.
 */
#include "UtilityLibrary/WinBase/IO/StorageData.h"

#include <algorithm>
#include <utility>

#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase::IO {
namespace {

void AppendAnsiText(std::vector<uint8_t>& bytes, const std::wstring& text) {
  const std::string narrow = ToNarrowText(text, kAnsiCodePage);
  bytes.insert(bytes.end(), narrow.begin(), narrow.end());
  // Each text ends with its own NUL, as in the registry form.
  bytes.push_back(0);
}

[[noreturn]] void ThrowWrongType(const wchar_t* message) {
  throw Win32Exception(ToNarrowText(message, kAnsiCodePage));
}

}  // namespace

StorageData::StorageData(int32_t type, std::vector<uint8_t> bytes) : type_(type), bytes_(std::move(bytes)) {}

// Little-endian: 0x12345678 becomes the bytes 78 56 34 12.
StorageData::StorageData(uint32_t value)
    : StorageData(kUInt32, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}) {}

StorageData::StorageData(const std::wstring& text) : type_(kWString) { AppendAnsiText(bytes_, text); }

StorageData::StorageData(const std::vector<std::wstring>& texts) : type_(kMultiString) {
  for (const std::wstring& text : texts) AppendAnsiText(bytes_, text);
  // A second NUL after the last text closes the list, so an empty list is the single byte 0.
  bytes_.push_back(0);
}

StorageData::StorageData(const std::vector<uint8_t>& bytes) : StorageData(kBinary, bytes) {}

StorageData::~StorageData() = default;

StorageData StorageData::FromBytes(int32_t type, std::vector<uint8_t> bytes) {
  return StorageData(type, std::move(bytes));
}

uint32_t StorageData::AsUInt32() const {
  if (type_ != kUInt32)
    ThrowWrongType(L"保持しているデータの型がUInt32ではありません。この例外を回避するために、明示的な型キャストを試してみてください。");
  uint32_t value = 0;
  // Reads at most four bytes; fewer are taken as the low bytes, so {0x05} reads as 5.
  const size_t count = std::min<size_t>(bytes_.size(), 4);
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes_[i]) << (8 * i);
  return value;
}

std::wstring StorageData::AsWString() const {
  if (type_ != kWString)
    ThrowWrongType(L"保持しているデータの型がWStringではありません。この例外を回避するために、明示的な型キャストを試してみてください。");
  // The text ends at the first NUL, or at the buffer's end when there is none.
  const auto end = std::find(bytes_.begin(), bytes_.end(), uint8_t{0});
  return ToWideText(std::string(bytes_.begin(), end), kAnsiCodePage);
}

std::vector<std::wstring> StorageData::AsMultiString() const {
  if (type_ != kMultiString)
    ThrowWrongType(L"保持しているデータの型がMultiStringではありません。この例外を回避するために、明示的な型キャストを試してみてください。");
  std::vector<std::wstring> texts;
  auto start = bytes_.begin();
  while (start != bytes_.end()) {
    const auto end = std::find(start, bytes_.end(), uint8_t{0});
    // An empty entry is where the closing NUL sits, so reading stops there.
    if (end == start) break;
    texts.push_back(ToWideText(std::string(start, end), kAnsiCodePage));
    if (end == bytes_.end()) break;
    start = end + 1;
  }
  return texts;
}

std::wstring StorageData::ToString() const {
  switch (type_) {
    case kUInt32:
      return std::to_wstring(AsUInt32());
    case kWString:
      return AsWString();
    case kMultiString: {
      std::wstring joined;
      for (const std::wstring& text : AsMultiString()) joined += text + L"\n";
      return joined;
    }
    // Binary and unknown types are not decoded; the result names the type number instead.
    default:
      return L"ToString unsupported type: " + std::to_wstring(type_);
  }
}

}  // namespace Kestrel::WinBase::IO
