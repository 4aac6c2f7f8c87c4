#include "UtilityLibrary/Nic/Netsh.h"

#include <windows.h>

#include <string>

#include "UtilityLibrary/WinBase/Process.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"

namespace Kestrel::Nic {

bool IsQuotableName(const std::wstring& text) {
  for (const wchar_t c : text) {
    if (c == L'"' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
  }
  return true;
}

bool RoundTripsThroughAnsi(const std::wstring& text) {
  if (text.empty()) return true;
  const int wideLength = static_cast<int>(text.size());
  // A UTF-8 code page has no default character and takes no best-fit flag;
  // its round trip alone tells.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultReport = utf8 ? nullptr : &usedDefault;
  const int narrowLength =
      WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, nullptr, 0, nullptr, usedDefaultReport);
  if (narrowLength <= 0 || usedDefault) return false;
  std::string narrow(static_cast<size_t>(narrowLength), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, &narrow[0], narrowLength, nullptr,
                          usedDefaultReport) != narrowLength ||
      usedDefault) {
    return false;
  }
  const int backLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), narrowLength, nullptr, 0);
  if (backLength <= 0) return false;
  std::wstring back(static_cast<size_t>(backLength), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), narrowLength, &back[0], backLength) !=
      backLength) {
    return false;
  }
  return back == text;
}

int32_t RunNetsh(const std::wstring& arguments) {
  // netsh reads its arguments in the ANSI code page; a text that changes on
  // the way could reach it reshaped.
  if (!RoundTripsThroughAnsi(arguments)) return -1;
  const std::wstring folder = WinBase::GetSystemDirectoryPath();
  if (folder.empty()) return -1;
  WinBase::LaunchParameters parameters;
  parameters.program = L"\"" + folder + L"\\netsh.exe\"";
  parameters.arguments = arguments;
  parameters.hidden = true;
  WinBase::Process process;
  // A run whose exit code cannot be read has not succeeded.
  if (!process.Start(parameters) || !process.HasExitCode()) return -1;
  return static_cast<int32_t>(process.ExitCode());
}

}  // namespace Kestrel::Nic
