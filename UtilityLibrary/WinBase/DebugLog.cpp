/*
 * Formats log records as a category and level header followed by the message, and sends each part,
 * cut to the buffer size, to a replaceable output function. The output pointer is atomic, so a
 * test can swap it while other threads log. Each thread formats into its own buffer.
 */
#include "UtilityLibrary/WinBase/DebugLog.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cwchar>

namespace Kestrel::WinBase {
namespace {

void WriteToDebugger(const wchar_t* text) { OutputDebugStringW(text); }

std::atomic<DebugOutput> debugOutput{&WriteToDebugger};

using LogBuffer = std::array<wchar_t, kLogBufferSize>;

// Copies the text into the buffer, cut to what fits, and passes it on.
void Emit(LogBuffer& buffer, const wchar_t* text) {
  // At most kLogBufferSize - 1 characters (30719) go out, and the rest of a longer text is cut
  // off.
  const size_t length = std::min(std::wcslen(text), buffer.size() - 1);
  std::copy(text, text + length, buffer.begin());
  buffer[length] = L'\0';
  debugOutput.load()(buffer.data());
}

}  // namespace

const wchar_t* LogCategoryName(TZelLogCode code) {
  switch (code >> 28) {
    case 0: return L"SYSCALL";
    case 1: return L"LIBRARY";
    case 2: return L"APP";
    default: return L"???";
  }
}

const wchar_t* LogLevelName(TZelLogCode code) {
  switch ((code >> 24) & 0xF) {
    case 0: return L"DEBUG";
    case 1: return L"INFO";
    case 2: return L"WARN";
    case 3: return L"ERROR";
    case 4: return L"FATAL";
    default: return L"???";
  }
}

// Example: 0x13000000 gives category 1 and level 3, so the header is [LIBRARY][ERROR][0] followed
// by a space.
void LogWrite(TZelLogCode code, const wchar_t* message) {
  thread_local LogBuffer buffer;
  const std::wstring header =
      std::wstring(L"[") + LogCategoryName(code) + L"][" + LogLevelName(code) + L"][0] ";
  Emit(buffer, header.c_str());
  // A null message becomes an empty part, and its output call still happens.
  Emit(buffer, message != nullptr ? message : L"");
  Emit(buffer, L"\n");
}

void LogWrite(TZelLogCode code, const std::wstring& message) { LogWrite(code, message.c_str()); }

DebugOutput SetDebugOutput(DebugOutput output) {
  // A null output restores the debugger writer. The previous output is returned so that a test can
  // put it back.
  return debugOutput.exchange(output != nullptr ? output : &WriteToDebugger);
}

}  // namespace Kestrel::WinBase
