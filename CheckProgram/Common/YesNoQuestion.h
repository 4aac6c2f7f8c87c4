#pragma once
// A yes/no question of a dialog, one at a time: asking again while it is
// open does nothing. The dialog's thread only.
#include <windows.h>

namespace Kestrel::Harbor {

class ResourceStringTable;

class YesNoQuestion {
 public:
  // Asks with the strings of the table in a box owned by the window; true
  // when answered Yes, false when answered No or already open.
  bool Ask(HWND owner, const ResourceStringTable& texts, int textId, int captionId);

 private:
  bool open_ = false;
};

}  // namespace Kestrel::Harbor
