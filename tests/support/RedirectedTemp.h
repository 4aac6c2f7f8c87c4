#pragma once
// Points the process's temporary folder (TMP) at a folder of the test while
// the object lives, so that the download workers' "srd" files there can be
// counted without those of other tests.
#include <windows.h>

#include <cstddef>
#include <string>

namespace Kestrel::Testing {

class RedirectedTemp {
 public:
  explicit RedirectedTemp(const std::wstring& folder) : folder_(folder) {
    wchar_t previous[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"TMP", previous, MAX_PATH);
    hadPrevious_ = length != 0 && length < MAX_PATH;
    previous_ = previous;
    SetEnvironmentVariableW(L"TMP", folder_.c_str());
  }
  RedirectedTemp(const RedirectedTemp&) = delete;
  RedirectedTemp& operator=(const RedirectedTemp&) = delete;
  ~RedirectedTemp() { SetEnvironmentVariableW(L"TMP", hadPrevious_ ? previous_.c_str() : nullptr); }

  // The workers' temporary files in the folder now.
  size_t WorkerFiles() const {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder_ + L"\\srd*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
      ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
  }

 private:
  std::wstring folder_;
  std::wstring previous_;
  bool hadPrevious_ = false;
};

}  // namespace Kestrel::Testing
