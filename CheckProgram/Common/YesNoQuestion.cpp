#include "CheckProgram/Common/YesNoQuestion.h"

#include "CheckProgram/Common/ResourceStringTable.h"

namespace Kestrel::Harbor {

bool AnsweredYes(HWND owner, const ResourceStringTable& texts, int textId, int captionId) {
  return MessageBox(owner, texts.GetString(textId).c_str(), texts.GetString(captionId).c_str(), MB_YESNO) == IDYES;
}

bool YesNoQuestion::Ask(HWND owner, const ResourceStringTable& texts, int textId, int captionId) {
  // The box's own message loop may bring a second request here.
  if (open_) return false;
  open_ = true;
  const bool yes = AnsweredYes(owner, texts, textId, captionId);
  open_ = false;
  return yes;
}

}  // namespace Kestrel::Harbor
