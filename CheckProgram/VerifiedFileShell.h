#pragma once
// The script's program starts while the downloaded program runs: only the
// file that passed its signature check may be started.
#include "ScriptEngine/ScriptShell.h"

namespace Kestrel::Harbor::Assay {

class VerifiedFileShell : public LibSettingXml::ScriptShell {
 public:
  VerifiedFileShell(LibSettingXml::ScriptShell& next, tstring verifiedFile);

  int ShowMessageBox(HWND owner, const tstring& text, const tstring& title, UINT type) override;
  HINSTANCE Execute(HWND owner, const TCHAR* verb, const TCHAR* file, const TCHAR* parameters, const TCHAR* folder,
                    int showCommand) override;
  BOOL ExecuteEx(SHELLEXECUTEINFO& info) override;

  // The same file as the verified one (full paths, case-insensitive).
  bool IsVerified(const TCHAR* file) const;

 private:
  LibSettingXml::ScriptShell& next_;
  tstring verifiedFile_;
};

}  // namespace Kestrel::Harbor::Assay
