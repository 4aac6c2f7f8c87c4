#pragma once
#include <cstdint>
#include <string>

namespace Kestrel::WinBase {

// The system folder without a trailing backslash; empty when it cannot be read.
std::wstring GetSystemDirectoryPath();

// The serial number of the volume that holds the system folder; false (and
// 0 when the volume was asked) when it cannot be read.
bool GetSystemVolumeSerialNumber(uint32_t& serialNumber);

// Environment variables expanded; empty when the expansion fails.
std::wstring ExpandEnvironmentText(const std::wstring& text);

// A file name without a folder becomes its full path in the system folder;
// any other name is returned unchanged. Empty when the system folder is unknown.
std::wstring InSystemFolderWhenBare(const std::wstring& fileName);

// The program to start for a command line: when its first word names no
// folder, the full path of that program in the system folder (".exe" added
// when it has no extension); else empty, and the command line is used as is.
std::wstring SystemProgramFor(const std::wstring& commandLine);

}  // namespace Kestrel::WinBase
