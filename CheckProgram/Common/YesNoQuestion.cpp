#include "CheckProgram/Common/YesNoQuestion.h"

#include "CheckProgram/Common/ResourceStringTable.h"

namespace Kestrel::Harbor {

bool YesNoQuestion::Ask(HWND owner, const ResourceStringTable& texts, int textId, int captionId) {
  // The box's own message loop may bring a second request here.
  if (open_) return false;
  open_ = true;
  const int answer =
      MessageBox(owner, texts.GetString(textId).c_str(), texts.GetString(captionId).c_str(), MB_YESNO);
  open_ = false;
  return answer == IDYES;
}

}  // namespace Kestrel::Harbor
