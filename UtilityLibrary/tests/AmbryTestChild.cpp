// Child program of the runner and process tests.
//   --bytes N   write N bytes of 100-byte lines ("<98 chars>\r\n") to standard output
//   --text T    write T, with \r and \n written as escapes
//   --sleep MS  sleep before exiting
//   --spawn MS  start a copy of itself that sleeps MS, without waiting for it
//   --exit C    exit with code C
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

void Write(const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string Unescape(const wchar_t* text) {
  std::string bytes;
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (p[0] == L'\\' && p[1] == L'r') { bytes += '\r'; ++p; }
    else if (p[0] == L'\\' && p[1] == L'n') { bytes += '\n'; ++p; }
    else bytes += static_cast<char>(*p);
  }
  return bytes;
}

void Spawn(const wchar_t* sleepMs) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --sleep " + sleepMs;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int exitCode = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i];
    const wchar_t* value = argv[i + 1];
    if (option == L"--bytes") {
      const long total = std::wcstol(value, nullptr, 10);
      std::string line(98, 'x');
      line += "\r\n";
      std::string block;
      for (long done = 0; done < total; done += 100) block += line.substr(0, std::min<long>(100, total - done));
      Write(block);
    } else if (option == L"--text") {
      Write(Unescape(value));
    } else if (option == L"--sleep") {
      Sleep(static_cast<DWORD>(std::wcstoul(value, nullptr, 10)));
    } else if (option == L"--spawn") {
      Spawn(value);
    } else if (option == L"--exit") {
      exitCode = static_cast<int>(std::wcstol(value, nullptr, 10));
    }
  }
  return exitCode;
}
