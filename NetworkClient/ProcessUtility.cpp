/*
 * Returns the process arguments without the program path, taken from the C run time's parsed argv
 * when it has one, otherwise by splitting the wide command line with CommandLineToArgvW.
 */
#include "NetworkClient/ProcessUtility.h"

#include <shellapi.h>
#include <stdlib.h>

#include "NetworkClient/Handles.h"
#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibHarbor::ProcessUtility {

std::vector<tstring> GetCommandLineArguments() {
  std::vector<tstring> arguments;
#ifdef UNICODE
  wchar_t** argv = __wargv;
#else
  char** argv = __argv;
#endif
  if (argv) {
    for (int i = 1; i < __argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  // A program whose C run time parsed no arguments of this width.
  int count = 0;
  LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Frees the array with LocalFree on every return path, including the null check that follows.
  const LocalMemory owner(wide);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) {
#ifdef UNICODE
    arguments.emplace_back(wide[i]);
#else
    arguments.emplace_back(StringUtility::ToAnsi(wide[i]));
#endif
  }
  return arguments;
}

}  // namespace Kestrel::Harbor::LibHarbor::ProcessUtility
