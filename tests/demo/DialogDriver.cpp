// DialogDriver [--answer] [--reply KIND=ID]... [--out FOLDER] [--watch NAME.exe]... [--timeout S]
//              -- PROGRAM [ARGS...]
//
// Starts the program and reports, step by step, every dialog and message box
// that the watched programs show: title, texts and buttons, a screenshot of
// the window as FOLDER\NN-kind.bmp, and the position of each progress bar as
// it moves. With --answer it also answers them (licence: agree, certificate
// failure: stop, confirmation: OK, message boxes: their default button); without it
// a person answers. --reply sets the button pressed for one kind of dialog
// (licence, certificate, confirmation, message; 0 leaves it alone). It ends when no watched program runs any more (the
// started program is always watched), or after the time-out; its exit code is
// the started program's.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Defaults: replies are preset for licence, certificate and confirmation, and --reply overrides
// them or adds a kind. Watched names are lower-case file names, compared with the lower-cased
// names from Processes. The time-out is 600 seconds.
struct Options {
  bool answer = false;
  std::wstring outFolder;
  std::set<std::wstring> watched;  // lower case
  std::map<std::wstring, int> replies = {{L"licence", 6}, {L"certificate", 3}, {L"confirmation", IDOK}};
  DWORD timeoutSeconds = 600;
  std::wstring commandLine;
  std::wstring program;
};

// Converts to UTF-8 in two passes, first for the size and then to fill the buffer, and writes the
// raw bytes straight to the standard output handle. The text always ends in a newline, so the size
// is never zero.
void Print(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = towlower(c);
  return text;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Options come before "--", and an option missing its value falls through to failure. After the
// loop i is at "--" or at argc, so ++i reaches the program, and without "--" parsing fails. The
// program's file name is always added to the watched names. The command line starts with the
// program itself, and each argument is quoted.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--") break;
    if (argument == L"--answer") {
      options.answer = true;
    } else if (argument == L"--reply" && i + 1 < argc) {
      const std::wstring reply = argv[++i];
      const size_t equals = reply.find(L'=');
      if (equals == std::wstring::npos) return false;
      options.replies[reply.substr(0, equals)] = std::wcstol(reply.c_str() + equals + 1, nullptr, 10);
    } else if (argument == L"--out" && i + 1 < argc) {
      options.outFolder = argv[++i];
    } else if (argument == L"--watch" && i + 1 < argc) {
      options.watched.insert(Lower(argv[++i]));
    } else if (argument == L"--timeout" && i + 1 < argc) {
      options.timeoutSeconds = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else {
      return false;
    }
  }
  if (++i >= argc) return false;
  options.program = argv[i];
  options.watched.insert(Lower(FileNameOf(options.program)));
  for (; i < argc; ++i) {
    if (!options.commandLine.empty()) options.commandLine += L' ';
    options.commandLine += Quoted(argv[i]);
  }
  return true;
}

// Process id -> file name of every running process.
std::map<DWORD, std::wstring> Processes() {
  // If the snapshot fails the map is empty, so WatchedRunning reports false for that step.
  std::map<DWORD, std::wstring> processes;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    processes[entry.th32ProcessID] = Lower(FileNameOf(entry.szExeFile));
  }
  CloseHandle(snapshot);
  return processes;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  // Class names longer than 63 characters are cut off, which does not affect the short names
  // compared here.
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(length + 1, L'\0');
  // GetWindowTextW's copied count trims the buffer to the real text. Line breaks become spaces so
  // each report stays on one line.
  text.resize(GetWindowTextW(window, &text[0], length + 1));
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return text;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  // Shared by EnumWindows and EnumChildWindows; list must point to a std::vector<HWND>.
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> children;
  // EnumChildWindows also walks grandchildren, so the controls inside nested panes are found too.
  EnumChildWindows(dialog, CollectWindow, reinterpret_cast<LPARAM>(&children));
  return children;
}

bool HasControl(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// What the dialog is, told by its controls.
std::wstring KindOf(HWND dialog) {
  // The first test that matches decides, so a dialog that has control 1003 is a licence whatever
  // else it holds. For control 1001, whether control 3 is enabled separates check from exit-wait.
  if (HasControl(dialog, 1003)) return L"licence";
  if (HasControl(dialog, 1001)) return IsWindowEnabled(GetDlgItem(dialog, 3)) ? L"check" : L"exit-wait";
  if (HasControl(dialog, 0xFFFF)) return L"message";
  if (HasControl(dialog, 6) && HasControl(dialog, 3)) return L"certificate";
  if (HasControl(dialog, IDOK) && HasControl(dialog, IDCANCEL)) return L"confirmation";
  return L"dialog";
}

// The button --answer presses; 0 leaves the dialog alone.
int AnswerFor(HWND dialog, const std::wstring& kind, const std::map<std::wstring, int>& replies) {
  // A reply for the kind always wins, and a reply of 0 leaves the dialog alone. A message box
  // without a reply gets its default push button when DM_GETDEFID reports one that exists, and
  // otherwise the first of OK, Yes, No and Cancel that it has. Every other kind gets 0.
  const auto reply = replies.find(kind);
  if (reply != replies.end()) return reply->second;
  if (kind == L"message") {
    const LRESULT answer = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(answer) == DC_HASDEFID && HasControl(dialog, LOWORD(answer))) return LOWORD(answer);
    for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
      if (HasControl(dialog, id)) return id;
    }
  }
  return 0;
}

// The window as it is on the screen, as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::wstring& path) {
  RECT rect = {};
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  // Copies from the screen's DC, so anything overlapping the window at that moment appears in the
  // picture.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // The bitmap is selected out of the memory DC before GetDIBits reads it, because GetDIBits needs
  // a bitmap that is not selected into any DC.
  SelectObject(memory, previous);
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  // A positive height makes the rows bottom-up, which is the order a BMP file stores.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, stored as 304.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  std::vector<BYTE> pixels(stride * height);
  const int lines = GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The GDI objects are freed before this check, so a short read leaks nothing.
  if (lines != height) return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  // The pixels start right after the two headers, at 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  info.biSizeImage = static_cast<DWORD>(pixels.size());
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  bool ok = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&info, sizeof(info), 1, out) == 1 &&
            fwrite(pixels.data(), pixels.size(), 1, out) == 1;
  return fclose(out) == 0 && ok;
}

// Per-dialog state. The kind is fixed when the dialog is first seen, the last position of each
// progress bar is kept so only changes are printed, and answered makes sure each dialog is
// answered at most once.
struct Seen {
  std::wstring kind;
  std::map<HWND, int> progress;
  bool answered = false;
};

// Each Step refreshes the process map and then visits every top-level window. WatchedRunning reads
// the map from the last Step, so it is only meaningful after Step has run.
class Driver {
 public:
  explicit Driver(const Options& options) : options_(options) {}

  void Step() {
    processes_ = Processes();
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) Visit(window);
  }

  bool WatchedRunning() const {
    for (const auto& process : processes_) {
      if (options_.watched.count(process.second)) return true;
    }
    return false;
  }

 private:
  void Visit(HWND window) {
    // Only visible windows of the standard dialog class are considered, and only those of a
    // watched process other than this one.
    if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") return;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const auto process = processes_.find(processId);
    if (processId == GetCurrentProcessId() || process == processes_.end() || !options_.watched.count(process->second)) {
      return;
    }
    auto found = seen_.find(window);
    if (found == seen_.end()) {
      // The first sight of a dialog is reported after this pause, which holds up the whole poll
      // for that time.
      Sleep(500);  // let it paint
      found = seen_.emplace(window, Seen{KindOf(window), {}, false}).first;
      Report(window, process->second, found->second);
    }
    Seen& seen = found->second;
    for (HWND child : Children(window)) {
      if (ClassOf(child) != PROGRESS_CLASSW) continue;
      const int position = static_cast<int>(SendMessageW(child, PBM_GETPOS, 0, 0));
      auto known = seen.progress.find(child);
      // A position is printed when the bar is new or its position has changed since the last step.
      if (known == seen.progress.end() || known->second != position) {
        seen.progress[child] = position;
        Print(L"  progress " + std::to_wstring(position));
      }
    }
    if (options_.answer && !seen.answered) {
      // answered is set even when the answer is 0, so a dialog left alone is never retried.
      // BM_CLICK is posted rather than sent so the driver does not wait on the dialog's handler.
      seen.answered = true;
      const int id = AnswerFor(window, seen.kind, options_.replies);
      if (id != 0) {
        Print(L"  answer: [" + std::to_wstring(id) + L"] " + TextOf(GetDlgItem(window, id)));
        PostMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
      }
    }
  }

  void Report(HWND window, const std::wstring& processName, const Seen& seen) {
    // count_ numbers the dialogs in the order they were first seen, and the screenshot file name
    // uses the same number.
    Print(L"dialog " + std::to_wstring(++count_) + L": " + seen.kind + L" of " + processName + L", \"" +
          TextOf(window) + L"\"");
    for (HWND child : Children(window)) {
      const std::wstring className = Lower(ClassOf(child));
      const int id = GetDlgCtrlID(child);
      std::wstring text = TextOf(child);
      // Rich edit text is cut to 60 characters and controls with no text are skipped. A control is
      // printed as a button only when its class is Button.
      if (className.find(L"richedit") != std::wstring::npos && text.size() > 60) text = text.substr(0, 60) + L"...";
      if (text.empty()) continue;
      Print(L"  " + std::wstring(className == L"button" ? L"button" : L"text") + L" [" + std::to_wstring(id) + L"] " +
            text);
    }
    if (options_.outFolder.empty()) return;
    wchar_t name[32] = {};
    // Pads to two digits, so 3 gives "03-"; from 100 on the prefix has three digits.
    swprintf(name, 32, L"%02d-", count_);
    const std::wstring path = options_.outFolder + L"\\" + name + seen.kind + L".bmp";
    Print(SaveScreenshot(window, path) ? L"  screenshot " + path : L"  screenshot failed");
  }

  const Options& options_;
  std::map<DWORD, std::wstring> processes_;
  std::map<HWND, Seen> seen_;
  int count_ = 0;
};

}  // namespace

// Exits with 2 on a usage error or a failed start, with 3 on a time-out, and otherwise with the
// started program's exit code.
int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Print(L"usage: DialogDriver [--answer] [--reply KIND=ID]... [--out FOLDER] [--watch NAME.exe]... [--timeout S] "
          L"-- PROGRAM [ARGS...]");
    return 2;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  std::wstring commandLine = options.commandLine;
  // Passing the program as the application name means CreateProcessW does not search PATH for it.
  if (!CreateProcessW(options.program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    Print(L"could not start " + options.program + L": error " + std::to_wstring(GetLastError()));
    return 2;
  }
  CloseHandle(started.hThread);
  Print(L"started " + commandLine);
  Driver driver(options);
  // Multiplying by 1000ull keeps a large timeoutSeconds from wrapping around in 32 bits.
  const ULONGLONG deadline = GetTickCount64() + options.timeoutSeconds * 1000ull;
  bool ended = false;
  int quietSteps = 0;
  while (GetTickCount64() < deadline) {
    driver.Step();
    // The exit is checked only until it is first seen, so the exit line is printed once.
    if (!ended && WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(started.hProcess, &code);
      Print(FileNameOf(options.program) + L" ended with exit code " + std::to_wstring(static_cast<int>(code)));
      ended = true;
    }
    // A watched program started by another may appear a moment later.
    quietSteps = ended && !driver.WatchedRunning() ? quietSteps + 1 : 0;
    // Twenty quiet steps of at least 100 ms each means the driver waits about 2 s or more after
    // the last watched program ends, which leaves time for a late child to appear.
    if (quietSteps >= 20) break;
    Sleep(100);
  }
  DWORD code = 1;
  // On a time-out the started program's handle is closed but the program is not ended, and the
  // driver exits with 3.
  if (!ended) {
    Print(L"time-out: the watched programs still run");
  } else {
    GetExitCodeProcess(started.hProcess, &code);
  }
  CloseHandle(started.hProcess);
  return ended ? static_cast<int>(code) : 3;
}
