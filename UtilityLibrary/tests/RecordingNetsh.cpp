// Stands in for netsh in the adapter tests: appends its exact command line,
// in UTF-8, as one line to the file KESTREL_NETSH_LOG names, and exits with
// the code for its run number taken from KESTREL_NETSH_EXITS, a comma list
// ("0,0,1": the third run fails; runs past the list exit with 0).
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  return length > 0 && length < 4096 ? std::wstring(buffer, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
  return bytes;
}

}  // namespace

int wmain() {
  const std::wstring log = Variable(L"KESTREL_NETSH_LOG");
  if (log.empty()) return 90;
  HANDLE file = CreateFileW(log.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 91;
  // The run number is the count of lines already recorded.
  int run = 0;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    for (DWORD i = 0; i < read; ++i) run += chunk[i] == '\n';
  }
  const std::string line = Utf8(GetCommandLineW()) + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);

  std::wstring exits = Variable(L"KESTREL_NETSH_EXITS");
  for (int i = 0; i < run; ++i) {
    const auto comma = exits.find(L',');
    exits = comma == std::wstring::npos ? std::wstring() : exits.substr(comma + 1);
  }
  return exits.empty() ? 0 : static_cast<int>(wcstol(exits.c_str(), nullptr, 10));
}
