/*
 * Reads stored return parameters and clears a result's per-run fields before each run, keeping
 * returnParameters from one run to the next.
 */
#include "ScriptEngine/ProgramResult.h"

namespace Kestrel::Harbor::LibSettingXml {

tstring ProgramResult::GetReturnParameter(const tstring& name) const {
  const auto found = returnParameters.find(name);
  // An absent name and a name stored with empty text both give empty text, so callers cannot tell
  // the two apart.
  return found == returnParameters.end() ? tstring() : found->second;
}

void ProgramResult::ResetForRun() {
  exitCode.reset();
  savedFile.reset();
  sourceUri.reset();
  ntpEnabled = false;
  ntpFetched = false;
  ntpDiff = 0;
  serverTime = SYSTEMTIME{};
}

}  // namespace Kestrel::Harbor::LibSettingXml
