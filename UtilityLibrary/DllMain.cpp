#include <windows.h>

#include "UtilityLibrary/Zel/LibraryState.h"

// libcurl's set-up runs on the first export call, outside the loader lock.
// Its clean-up runs when the library is freed; at process exit the system
// reclaims everything and other threads are already gone. (Once OpenSSL is
// set up it pins the module, so in practice that is at process exit.)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) Kestrel::Zel::CurlInitializer::Instance().Cleanup();
  return TRUE;
}
