#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel::WinBase {

// Runs a command line as a hidden child to its end and keeps its exit code
// and the lines of its standard output. A program named without a folder is
// taken from the system folder. Failures throw Win32Exception.
class CommandLine {
 public:
  explicit CommandLine(const std::wstring& commandLine);
  virtual ~CommandLine();

  uint32_t ExitCode() const { return exitCode_; }
  const std::vector<std::wstring>& Lines() const { return lines_; }

  // The lines of captured output bytes: CR, LF, CR LF and CR CR LF end a line,
  // a zero byte ends the text, and bytes after the last line end are dropped.
  static std::vector<std::wstring> SplitOutputLines(const std::string& bytes);

 private:
  uint32_t exitCode_ = 0;
  std::vector<std::wstring> lines_;
};

}  // namespace Kestrel::WinBase
