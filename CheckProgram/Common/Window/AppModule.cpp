/*
 * Holds one non-null instance at a time: Init refuses a null one or a second one, and Term clears
 * it.
 */
#include "CheckProgram/Common/Window/AppModule.h"

namespace Kestrel::Harbor::Window {

HRESULT AppModule::Init(HINSTANCE instance) {
  if (instance_) return E_UNEXPECTED;
  if (!instance) return E_INVALIDARG;
  instance_ = instance;
  return S_OK;
}

void AppModule::Term() { instance_ = nullptr; }

}  // namespace Kestrel::Harbor::Window
