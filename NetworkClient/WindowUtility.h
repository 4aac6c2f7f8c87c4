#pragma once
#include <windows.h>

namespace Kestrel::Harbor::LibHarbor::WindowUtility {

// Module that holds the dialog templates and icons of the front end;
// the program's own module until the front end sets its resource DLL.
HINSTANCE GetResourceModule();
void SetResourceModule(HINSTANCE module);
// Sets the resource module and returns the one set before (null when none
// was set), in one atomic step.
HINSTANCE ExchangeResourceModule(HINSTANCE module);

// The big and the small icon of one dialog, taken from icon 102 of the
// resource module.
class IconFromResource {
 public:
  static constexpr int kIconId = 102;

  IconFromResource() = default;
  IconFromResource(const IconFromResource&) = delete;
  IconFromResource& operator=(const IconFromResource&) = delete;
  virtual ~IconFromResource();

  void SetIcon(HWND dialog);
  // The same from the given module.
  void SetIcon(HWND dialog, HINSTANCE module);

  HICON BigIcon() const { return big_; }
  HICON SmallIcon() const { return small_; }

 private:
  void Destroy();

  HICON big_ = nullptr;
  HICON small_ = nullptr;
};

}  // namespace Kestrel::Harbor::LibHarbor::WindowUtility
