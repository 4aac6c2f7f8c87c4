#include "UtilityLibrary/Archive/CabArchiver.h"

#include "UtilityLibrary/Archive/CabinetFileTable.h"
#include "UtilityLibrary/WinBase/Process.h"
#include "UtilityLibrary/WinBase/QuotedArgument.h"

namespace Kestrel::Archive {
namespace {

// One path as one quoted argument; none when it cannot be one.
std::optional<std::wstring> QuotedPath(const std::wstring& path) {
  if (path.find(L'"') != std::wstring::npos || (!path.empty() && (path[0] == L'/' || path[0] == L'-'))) {
    return std::nullopt;
  }
  return WinBase::QuotedArgument(path);
}

}  // namespace

TZelResult CabArchiver::Compress(const std::wstring&, const std::wstring&) { return ZEL_E_UNSUPPORTED; }

std::optional<std::wstring> CabArchiver::ExtractArguments(const std::wstring& archive, const std::wstring& folder) {
  const auto quotedFolder = QuotedPath(folder);
  const auto quotedArchive = QuotedPath(archive);
  if (!quotedFolder || !quotedArchive) return std::nullopt;
  // /Y overwrite without asking, /E every file, /L into the folder.
  return L"/Y /E /L " + *quotedFolder + L" " + *quotedArchive;
}

TZelResult CabArchiver::Decompress(const std::wstring& archive, const std::wstring& folder) {
  const auto arguments = ExtractArguments(archive, folder);
  if (!arguments) return ZEL_E_FAILED;
  // The tool honours entry names that leave the folder: read the cabinet's
  // own file table first and refuse the whole cabinet for one such name.
  const auto names = ReadCabinetEntryNames(archive);
  if (!names) return ZEL_E_FAILED;
  for (const std::string& name : *names) {
    if (!IsContainedEntryName(name)) return ZEL_E_FAILED;
  }
  WinBase::LaunchParameters parameters;
  parameters.program = L"extrac32";  // started by its full path in the system folder
  parameters.arguments = *arguments;
  parameters.hidden = true;
  WinBase::Process tool;
  if (!tool.Start(parameters)) return ZEL_E_FAILED;
  // A run whose exit code cannot be read has not succeeded.
  return tool.HasExitCode() && tool.ExitCode() == 0 ? ZEL_OK : ZEL_E_FAILED;
}

}  // namespace Kestrel::Archive
