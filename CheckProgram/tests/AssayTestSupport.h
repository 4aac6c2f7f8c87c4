#pragma once
// What the check program's tests share: the resource libraries, fake
// answers of the system, a shell that records program starts, and windows
// of this process found by title.
#include <windows.h>
#include <commctrl.h>

#include <mutex>
#include <string>
#include <vector>

#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "CheckProgram/Utils.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/ScriptShell.h"
#include "ScriptEngine/SettingXml.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWindows.h"

namespace Kestrel::Testing {

using namespace Kestrel::Harbor;

constexpr DWORD kPatience = 30000;

// Loads Quire.dll and AssayResource.dll as the program does.
inline void LoadAssayResources() {
  Window::InitCommonControlClasses(ICC_BAR_CLASSES | ICC_PROGRESS_CLASS);
  if (!CommonResourceStrings.IsLoaded()) CommonResourceStrings.Load(L"Quire.dll");
  if (!OwnResourceStrings.IsLoaded()) OwnResourceStrings.Load(L"AssayResource.dll");
  LibHarbor::WindowUtility::SetResourceModule(OwnResourceStrings.Module());
}

// The system's answers as the test sets them.
struct FakeSystem {
  static inline int32_t adminLoggedOn = 1;
  static inline int32_t adminProcess = 1;
  static inline bool ipv6Available = true;
  static inline bool verifyResult = true;
  static inline std::vector<std::wstring> verified;

  static void Reset() {
    adminLoggedOn = 1;
    adminProcess = 1;
    ipv6Available = true;
    verifyResult = true;
    verified.clear();
  }
  static int32_t ZEL_API AdminLoggedOn() { return adminLoggedOn; }
  static int32_t ZEL_API AdminProcess() { return adminProcess; }
  static bool Ipv6Available() { return ipv6Available; }
  static bool Verify(const std::wstring& path, bool) {
    verified.push_back(path);
    return verifyResult;
  }
  static Assay::Utils::Services Services() { return {AdminLoggedOn, AdminProcess, Ipv6Available, Verify}; }
};

// Records every program start and lets none happen.
class StartRecorder : public LibSettingXml::ScriptShell {
 public:
  HINSTANCE Execute(HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters, const wchar_t*,
                    int) override {
    const std::lock_guard<std::mutex> guard(lock);
    started.push_back(file ? file : L"");
    startParameters.push_back(parameters ? parameters : L"");
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
  }
  BOOL ExecuteEx(SHELLEXECUTEINFO& info) override {
    Execute(nullptr, nullptr, info.lpFile, info.lpParameters, nullptr, 0);
    info.hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    return TRUE;
  }
  std::vector<std::wstring> Started() {
    const std::lock_guard<std::mutex> guard(lock);
    return started;
  }

  // The command line of each start, in the same order.
  std::vector<std::wstring> Parameters() {
    const std::lock_guard<std::mutex> guard(lock);
    return startParameters;
  }

  std::mutex lock;
  std::vector<std::wstring> started;
  std::vector<std::wstring> startParameters;
};

// A visible top-level window of this process with the title; null when none.
inline HWND FindVisible(const wchar_t* title) { return FindVisibleWindow(GetCurrentProcessId(), title); }

inline HWND Await(const wchar_t* title, DWORD limit = kPatience) {
  HWND window = nullptr;
  WaitFor([&] { return (window = FindVisible(title)) != nullptr; }, limit);
  return window;
}

inline void Press(HWND window, int buttonId) { PressButton(window, buttonId); }

// Waits for the window and presses the button; false when it never showed.
inline bool AwaitAndPress(const wchar_t* title, int buttonId) {
  const HWND window = Await(title);
  if (!window) return false;
  Press(window, buttonId);
  return true;
}

// Window titles of the resource libraries.
constexpr wchar_t kCheckTitle[] = L"接続環境の確認";
constexpr wchar_t kLicenceTitle[] = L"使用許諾契約";
constexpr wchar_t kConfirmTitle[] = L"設定の確認";
constexpr wchar_t kCancelQuestion[] = L"中止の確認";
constexpr wchar_t kCloseQuestion[] = L"終了の確認";
constexpr wchar_t kWaitExitTitle[] = L"終了しています";
constexpr wchar_t kSslTitle[] = L"証明書の確認";
constexpr wchar_t kNoExecCaption[] = L"起動エラー";

}  // namespace Kestrel::Testing
