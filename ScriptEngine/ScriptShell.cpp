/*
 * Passes each script call unchanged to the Windows MessageBox, ShellExecute and ShellExecuteEx
 * functions. System() hands out the single shared instance that engine objects point to by
 * default.
 */
#include "ScriptEngine/ScriptShell.h"

namespace Kestrel::Harbor::LibSettingXml {

int ScriptShell::ShowMessageBox(HWND owner, const tstring& text, const tstring& title, UINT type) {
  return MessageBox(owner, text.c_str(), title.c_str(), type);
}

HINSTANCE ScriptShell::Execute(HWND owner, const TCHAR* verb, const TCHAR* file, const TCHAR* parameters,
                               const TCHAR* folder, int showCommand) {
  return ShellExecute(owner, verb, file, parameters, folder, showCommand);
}

BOOL ScriptShell::ExecuteEx(SHELLEXECUTEINFO& info) { return ShellExecuteEx(&info); }

ScriptShell& ScriptShell::System() {
  // This function-local static is built on the first call and thread-safely under C++11; every
  // later call returns the same object.
  static ScriptShell shell;
  return shell;
}

}  // namespace Kestrel::Harbor::LibSettingXml
