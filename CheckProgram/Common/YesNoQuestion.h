#pragma once
// The yes/no questions of the dialogs, on the dialog's thread; a
// YesNoQuestion is asked one at a time: asking again while it is open does
// nothing.
#include <windows.h>

namespace Kestrel::Harbor {

class ResourceStringTable;

// Asks with the strings of the table in a yes/no box owned by the window;
// true when answered Yes.
bool AnsweredYes(HWND owner, const ResourceStringTable& texts, int textId, int captionId);

class YesNoQuestion {
 public:
  // AnsweredYes, unless this question is open already (false then).
  bool Ask(HWND owner, const ResourceStringTable& texts, int textId, int captionId);

 private:
  bool open_ = false;
};

}  // namespace Kestrel::Harbor
