// A stand-in for the remote-support program: records that it was started,
// with its arguments, in Skiff-started.txt beside itself (or in the file
// given as its first argument), writes one information entry to the event
// log and exits.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring record = module;
  record = argc > 1 ? std::wstring(argv[1]) : record.substr(0, record.find_last_of(L'\\') + 1) + L"Skiff-started.txt";

  std::wstring line = L"Skiff started: ";
  line += module;
  for (int i = 1; i < argc; ++i) line += std::wstring(L" ") + argv[i];
  const std::string bytes = Utf8(line + L"\r\n");
  HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);

  if (HANDLE log = RegisterEventSourceW(nullptr, L"Skiff")) {
    const wchar_t* strings[] = {line.c_str()};
    ReportEventW(log, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
  }
  return ok ? 0 : 1;
}
