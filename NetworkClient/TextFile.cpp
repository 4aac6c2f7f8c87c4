/*
 * Reads a whole open file into UTF-16 text, either converting UTF-8 or copying UTF-16LE bytes as
 * chosen by SetEncoding. Open must succeed before ReadAll or Read return anything. Both read from
 * the handle's current position, so they share one file offset.
 */
#include "NetworkClient/TextFile.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::FileUtility {
namespace {

// Bytes asked for in each ReadFile call made by ReadAll.
constexpr DWORD kPieceSize = 1023;

std::wstring Utf8Bytes(const std::string& bytes) {
  // Text ends at the first zero byte.
  const std::string text = bytes.substr(0, bytes.find('\0'));
  // Empty input, or input that starts with a zero byte, gives empty text without calling the
  // converter. So only a non-empty input that converts to empty text throws.
  if (text.empty()) return {};
  std::wstring result = StringUtility::StrictUtf8ToWide(text);
  if (result.empty()) throw std::runtime_error("文字コード変換エラー");
  return result;
}

std::wstring Utf16Bytes(const std::string& bytes) {
  // Two bytes make one character, in host order. An odd final byte is dropped: 5 bytes give 2
  // characters.
  std::wstring result(bytes.size() / 2, L'\0');
  if (!result.empty()) std::memcpy(result.data(), bytes.data(), result.size() * sizeof(wchar_t));
  return result;
}

}  // namespace

TextFile::TextFile(const std::wstring& path) {
  if (Open(path, false) != 0) throw std::runtime_error("Open() Error!!!");
}

int TextFile::Open(const std::wstring& path, bool readOnly) {
  // A second Open without Close is refused, so an existing handle is never replaced.
  if (open_) return -8;
  if (path.empty()) return -2;
  const DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = readOnly ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Read-only opening needs the file to exist already; read-write opening creates a missing file.
  const DWORD disposition = readOnly ? OPEN_EXISTING : OPEN_ALWAYS;
  FileHandle file(CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -2;
  file_ = std::move(file);
  path_ = path;
  open_ = true;
  return 0;
}

void TextFile::Close() {
  file_.reset();
  open_ = false;
}

DWORD TextFile::Read(DWORD byteCount, void* buffer) {
  // The buffer is zeroed first, so no stale bytes are left past what was read, even when nothing
  // is read.
  std::memset(buffer, 0, byteCount);
  if (!open_) return 0;
  DWORD done = 0;
  if (!ReadFile(file_.get(), buffer, byteCount, &done, nullptr)) return 0;
  return done;
}

std::wstring TextFile::ReadAll() {
  if (!open_) return {};
  std::string bytes;
  char piece[kPieceSize];
  for (;;) {
    DWORD done = 0;
    // Stops at end of file (zero bytes read) or on a read error; bytes already gathered are still
    // converted.
    if (!ReadFile(file_.get(), piece, kPieceSize, &done, nullptr) || done == 0) break;
    bytes.append(piece, done);
  }
  std::wstring text = encoding_ == kEncodingUtf8 ? Utf8Bytes(bytes) : Utf16Bytes(bytes);
  // At most one mark is removed, and only when it is the first character after conversion.
  if (stripMark_ && !text.empty() && text.front() == mark_) text.erase(0, 1);
  return text;
}

}  // namespace Kestrel::Harbor::LibHarbor::FileUtility
