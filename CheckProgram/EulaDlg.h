#pragma once
// The licence dialog: the licence text in a rich-edit control (1003),
// agree (6) or refuse (7, after a question).
#include <windows.h>

#include <memory>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::Assay {

class CEulaDlg : public Window::DialogImpl {
 public:
  static constexpr int kTextId = 1003;
  static constexpr int kAgreeId = 6;
  static constexpr int kRefuseId = 7;

  CEulaDlg();
  ~CEulaDlg() override;

  // The full path of the licence file (RTF), before the dialog is shown.
  void SetLicenseFile(const tstring& path);

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_COMMAND_ID(kAgreeId, OnAgree)
    DIALOG_COMMAND_ID(kRefuseId, OnRefuse)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnAgree(WORD, WORD, HWND, BOOL&);
  LRESULT OnRefuse(WORD, WORD, HWND, BOOL&);

  struct impl;

 private:
  // Streams the licence file into the control; false when it cannot be
  // opened or gives no text.
  bool LoadLicence();

  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Assay
