#pragma once
#include <windows.h>

#include <string>

#include "NetworkClient/Handles.h"

namespace Kestrel::Harbor::LibHarbor::FileUtility {

// Reads a whole text file (UTF-8 or UTF-16LE) into UTF-16.
class TextFile {
 public:
  static constexpr int kEncodingUtf8 = 1;
  static constexpr int kEncodingUtf16 = 2;

  TextFile() = default;
  // Opens for reading and writing, creating the file when it does not
  // exist; throws std::runtime_error "Open() Error!!!" on failure.
  explicit TextFile(const std::wstring& path);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // -8 already open, -2 empty path or open failure, 0 opened.
  int Open(const std::wstring& path, bool readOnly);
  void Close();
  bool IsOpen() const { return open_; }

  // The rest of the file from the current position, converted; a leading
  // byte-order mark is removed. Empty when not open or the file is empty;
  // throws std::runtime_error when UTF-8 bytes do not convert.
  std::wstring ReadAll();
  // Zeroes the buffer and reads once; bytes read, 0 when not open or on failure.
  DWORD Read(DWORD byteCount, void* buffer);

  void SetEncoding(int encoding) { encoding_ = encoding; }

 private:
  std::wstring path_;
  FileHandle file_;
  bool open_ = false;
  bool stripMark_ = true;
  wchar_t mark_ = 0xFEFF;
  int encoding_ = kEncodingUtf8;
};

}  // namespace Kestrel::Harbor::LibHarbor::FileUtility
