/*
 * Shows the licence and reports the user's choice as the dialog result. On WM_INITDIALOG the RTF
 * file given to SetLicenseFile is streamed into rich-edit control kTextId, and the dialog ends at
 * once with kRefuseId if the file cannot be opened or yields no text. Agree ends with kAgreeId at
 * once. Refuse and close first ask a yes/no question built from CommonResourceStrings, and end
 * only on yes, with kRefuseId or IDCANCEL. The file path, the question and the icon live in impl
 * behind a shared pointer.
 */
#include "CheckProgram/EulaDlg.h"

#include <richedit.h>

#include "CheckProgram/AssayConstants.h"
#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/YesNoQuestion.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/WindowUtility.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;

struct CEulaDlg::impl {
  tstring licenceFile;
  YesNoQuestion question;
  LibHarbor::WindowUtility::IconFromResource icon;
};

namespace {

// EDITSTREAM callback with the file handle as its cookie; a zero-byte read ends the stream, and a
// failure returns a non-zero code (1 when there is no last error) that stops the control and sets
// dwError.
DWORD CALLBACK ReadLicence(DWORD_PTR file, LPBYTE buffer, LONG size, LONG* read) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    *read = 0;
    return GetLastError() ? GetLastError() : 1;
  }
  *read = static_cast<LONG>(got);
  return 0;
}

}  // namespace

CEulaDlg::CEulaDlg() : DialogImpl(kLicenceTemplateId), impl_(std::make_shared<impl>()) {}

CEulaDlg::~CEulaDlg() = default;

void CEulaDlg::SetLicenseFile(const tstring& path) { impl_->licenceFile = path; }

bool CEulaDlg::LoadLicence() {
  // Others may read the file but not write it while it loads; the handle closes when file goes out
  // of scope.
  FileHandle file(CreateFile(impl_->licenceFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    DebugTrace(_T("[%s] license file cannot be opened: %s"), kProgramName, impl_->licenceFile.c_str());
    return false;
  }
  const HWND text = GetDlgItem(kTextId);
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(file.get());
  stream.pfnCallback = ReadLicence;
  ::SendMessage(text, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  // An empty result fails as well, so an empty file counts as unreadable.
  if (stream.dwError != 0 || GetWindowTextLength(text) == 0) {
    DebugTrace(_T("[%s] license file cannot be read: %s"), kProgramName, impl_->licenceFile.c_str());
    return false;
  }
  return true;
}

LRESULT CEulaDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // Nobody can agree to a text they were not shown.
  if (!LoadLicence()) {
    EndDialog(kRefuseId);
    return 0;
  }
  // The icon is set only after the licence has loaded.
  impl_->icon.SetIcon(Handle(), TemplateModule());
  return 0;
}

LRESULT CEulaDlg::OnAgree(WORD, WORD, HWND, BOOL&) {
  EndDialog(kAgreeId);
  return 0;
}

LRESULT CEulaDlg::OnRefuse(WORD, WORD, HWND, BOOL&) {
  if (impl_->question.Ask(Handle(), CommonResourceStrings, kCancelText, kCancelCaption)) EndDialog(kRefuseId);
  return 0;
}

LRESULT CEulaDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  if (impl_->question.Ask(Handle(), CommonResourceStrings, kCloseText, kCloseCaption)) EndDialog(IDCANCEL);
  return 0;
}

}  // namespace Kestrel::Harbor::Assay
