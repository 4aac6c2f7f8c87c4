#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrel::WinBase {

// Bits 28-31 category (0 SYSCALL, 1 LIBRARY, 2 APP), bits 24-27 level
// (0 DEBUG, 1 INFO, 2 WARN, 3 ERROR, 4 FATAL).
using TZelLogCode = uint32_t;
constexpr TZelLogCode kLogLibraryError = 0x13000000;
constexpr TZelLogCode kLogLibraryFatal = 0x14000000;

// Characters of the per-thread record buffer; one is kept for the terminator.
constexpr size_t kLogBufferSize = 30720;

const wchar_t* LogCategoryName(TZelLogCode code);
const wchar_t* LogLevelName(TZelLogCode code);

// Writes one record: header, message and line feed, each its own
// OutputDebugStringW call. The message is text, never a format.
void LogWrite(TZelLogCode code, const wchar_t* message);
void LogWrite(TZelLogCode code, const std::wstring& message);

// Where the record parts go; OutputDebugStringW unless a test replaces it.
using DebugOutput = void (*)(const wchar_t* text);
DebugOutput SetDebugOutput(DebugOutput output);

}  // namespace Kestrel::WinBase
