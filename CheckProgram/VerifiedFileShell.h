#pragma once
// The script's program starts while the downloaded program runs: the
// downloaded file starts only as the file that passed its signature check;
// every other start goes on to the next shell.
#include "ScriptEngine/ScriptShell.h"

namespace Kestrel::Harbor::Assay {

class VerifiedFileShell : public LibSettingXml::ScriptShell {
 public:
  VerifiedFileShell(LibSettingXml::ScriptShell& next, tstring downloadedFile, tstring verifiedFile);

  int ShowMessageBox(HWND owner, const tstring& text, const tstring& title, UINT type) override;
  HINSTANCE Execute(HWND owner, const TCHAR* verb, const TCHAR* file, const TCHAR* parameters, const TCHAR* folder,
                    int showCommand) override;
  BOOL ExecuteEx(SHELLEXECUTEINFO& info) override;

  // The same file as the verified or the downloaded one (full paths,
  // case-insensitive).
  bool IsVerified(const TCHAR* file) const;
  bool IsDownloaded(const TCHAR* file) const;

 private:
  // The downloaded file, unless it is the verified one.
  bool IsRefused(const TCHAR* file) const;

  LibSettingXml::ScriptShell& next_;
  tstring downloadedFile_;
  tstring verifiedFile_;
};

}  // namespace Kestrel::Harbor::Assay
