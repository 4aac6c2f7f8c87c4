#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// What the last program run left behind.
struct ProgramResult {
  // Kept across runs.
  std::map<tstring, tstring> returnParameters;
  // Reset by every run.
  std::optional<int32_t> exitCode;
  std::optional<tstring> savedFile;
  std::optional<tstring> sourceUri;
  bool ntpEnabled = false;
  bool ntpFetched = false;
  int32_t ntpDiff = 0;
  SYSTEMTIME serverTime{};

  // The value of a name, or empty text when absent.
  tstring GetReturnParameter(const tstring& name) const;
  void SetSavedFile(const tstring& path) { savedFile = path; }
  const std::optional<tstring>& GetSavedFile() const { return savedFile; }
  void SetSourceUri(const tstring& uri) { sourceUri = uri; }

  // Clears everything but returnParameters, before a run.
  void ResetForRun();
};

}  // namespace Kestrel::Harbor::LibSettingXml
