#pragma once
// A fresh folder under the user's temporary folder, removed with its
// contents when the object goes.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Kestrel::Testing {

class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
      path_ = std::filesystem::path(base) /
              (L"kestrel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
      if (std::filesystem::create_directories(path_)) break;
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  // Windows form of a path inside the folder.
  std::wstring operator/(const std::wstring& name) const { return (path_ / name).wstring(); }
  std::wstring Text() const { return path_.wstring(); }

  // Writes bytes to a file inside the folder and returns its path.
  std::wstring Write(const std::wstring& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.wstring();
  }

 private:
  std::filesystem::path path_;
};

// Reads a whole file as bytes.
inline std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Kestrel::Testing
