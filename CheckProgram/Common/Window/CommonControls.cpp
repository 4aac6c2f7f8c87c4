#include "CheckProgram/Common/Window/CommonControls.h"

#include <commctrl.h>

#include "NetworkClient/Handles.h"

namespace Kestrel::Harbor::Window {

bool InitCommonControlClasses(DWORD classes) {
  // Loaded by full path, so that no comctl32 beside the program is taken.
  static const LibraryHandle comctl32 = LoadSystemLibrary(_T("comctl32.dll"));
  if (!comctl32) return false;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<InitFunction>(GetProcAddress(comctl32.get(), "InitCommonControlsEx"));
  if (!init) return false;
  INITCOMMONCONTROLSEX request{};
  request.dwSize = sizeof(request);
  request.dwICC = classes;
  return init(&request) != FALSE;
}

}  // namespace Kestrel::Harbor::Window
