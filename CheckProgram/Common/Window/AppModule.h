#pragma once
// The application module of a front end: the program's instance for the
// time between Init and Term.
#include <windows.h>

namespace Kestrel::Harbor::Window {

class AppModule {
 public:
  // S_OK; E_UNEXPECTED when already initialised, E_INVALIDARG without an instance.
  HRESULT Init(HINSTANCE instance);
  void Term();
  HINSTANCE Instance() const { return instance_; }
  bool Initialised() const { return instance_ != nullptr; }

 private:
  HINSTANCE instance_ = nullptr;
};

}  // namespace Kestrel::Harbor::Window
