#include "UtilityLibrary/Archive/CabinetFileTable.h"

#include <algorithm>
#include <cstdint>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Archive {
namespace {

// CFHEADER: signature "MSCF" at 0, offset of the first CFFILE at 16, the
// CFFILE count at 28; 36 bytes before any optional fields.
constexpr size_t kHeaderSize = 36;
constexpr size_t kFilesOffsetAt = 16;
constexpr size_t kFileCountAt = 28;
// CFFILE: 16 bytes of sizes, folder, date, time and attributes, then the
// NUL-terminated name of at most 256 bytes with its NUL.
constexpr size_t kFileFixedSize = 16;
constexpr size_t kMaxNameSize = 256;

uint32_t Little32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t Little16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Reads exactly size bytes at the offset.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, size_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
  DWORD read = 0;
  return ReadFile(file, buffer, static_cast<DWORD>(size), &read, nullptr) && read == size;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "..", and what Windows trims to it: dots and blanks with two dots or more.
bool IsParentSegment(const std::string& segment) {
  size_t dots = 0;
  for (char c : segment) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

std::optional<std::vector<std::string>> ReadCabinetEntryNames(const std::wstring& path) {
  WinBase::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);

  unsigned char header[kHeaderSize];
  if (fileSize < kHeaderSize || !ReadAt(file.get(), 0, header, kHeaderSize)) return std::nullopt;
  if (header[0] != 'M' || header[1] != 'S' || header[2] != 'C' || header[3] != 'F') return std::nullopt;
  const uint64_t filesOffset = Little32(header + kFilesOffsetAt);
  const size_t count = Little16(header + kFileCountAt);
  if (count == 0) return std::vector<std::string>();
  if (filesOffset < kHeaderSize || filesOffset >= fileSize) return std::nullopt;

  // The whole table, or the rest of the file when that is shorter.
  const uint64_t longest = static_cast<uint64_t>(count) * (kFileFixedSize + kMaxNameSize);
  const size_t available = static_cast<size_t>(std::min<uint64_t>(fileSize - filesOffset, longest));
  std::vector<unsigned char> table(available);
  if (available > 0 && !ReadAt(file.get(), filesOffset, table.data(), available)) return std::nullopt;

  std::vector<std::string> names;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    if (table.size() - at < kFileFixedSize) return std::nullopt;
    at += kFileFixedSize;
    const size_t limit = std::min(table.size(), at + kMaxNameSize);
    size_t end = at;
    while (end < limit && table[end] != 0) ++end;
    if (end == limit) return std::nullopt;  // no NUL within the name's room
    names.emplace_back(reinterpret_cast<const char*>(table.data() + at), end - at);
    at = end + 1;
  }
  return names;
}

bool IsContainedEntryName(const std::string& name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (IsParentSegment(name.substr(start, end - start))) return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

}  // namespace Kestrel::Archive
