#pragma once
// The calls through which a script shows message boxes and starts programs.
// The engine uses the system's; tests put their own in place.
#include <windows.h>
#include <shellapi.h>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

class ScriptShell {
 public:
  virtual ~ScriptShell() = default;

  // MessageBox: the answer, or 0 with the system error set.
  virtual int ShowMessageBox(HWND owner, const tstring& text, const tstring& title, UINT type);
  // ShellExecute: a value above 32 on success.
  virtual HINSTANCE Execute(HWND owner, const TCHAR* verb, const TCHAR* file, const TCHAR* parameters,
                            const TCHAR* folder, int showCommand);
  // ShellExecuteEx.
  virtual BOOL ExecuteEx(SHELLEXECUTEINFO& info);

  // The one that calls the system.
  static ScriptShell& System();
};

}  // namespace Kestrel::Harbor::LibSettingXml
