/*
 * Keeps one process-wide resource module in an atomic pointer and loads icon kIconId from it at
 * the system's big and small icon sizes, handing both to a dialog with WM_SETICON.
 * IconFromResource owns the two handles it loaded and frees them before each reload and on
 * destruction, so a dialog's icons stay valid only while the object that set them lives.
 */
#include "NetworkClient/WindowUtility.h"

#include <atomic>

namespace Kestrel::Harbor::LibHarbor::WindowUtility {
namespace {

std::atomic<HINSTANCE> resourceModule{nullptr};

HICON LoadSized(HINSTANCE module, int width, int height) {
  return static_cast<HICON>(
      LoadImage(module, MAKEINTRESOURCE(IconFromResource::kIconId), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

}  // namespace

HINSTANCE GetResourceModule() {
  HINSTANCE module = resourceModule.load();
  return module ? module : GetModuleHandle(nullptr);
}

void SetResourceModule(HINSTANCE module) { resourceModule = module; }

HINSTANCE ExchangeResourceModule(HINSTANCE module) { return resourceModule.exchange(module); }

IconFromResource::~IconFromResource() { Destroy(); }

// Nulling both handles after freeing lets SetIcon and the destructor each call this without
// freeing a handle twice.
void IconFromResource::Destroy() {
  if (big_) DestroyIcon(big_);
  if (small_) DestroyIcon(small_);
  big_ = small_ = nullptr;
}

void IconFromResource::SetIcon(HWND dialog) { SetIcon(dialog, GetResourceModule()); }

void IconFromResource::SetIcon(HWND dialog, HINSTANCE module) {
  Destroy();
  big_ = LoadSized(module, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  SendMessage(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
  small_ = LoadSized(module, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  SendMessage(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
}

}  // namespace Kestrel::Harbor::LibHarbor::WindowUtility
