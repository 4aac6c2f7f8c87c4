#pragma once
// Set-up, update and tear-down of the adapter family's manager records.
#include <cstdint>

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/Zel/NicRecords.h"

namespace Kestrel::Zel {

// What tells the four version managers apart.
struct NicVersion {
  Nic::NicManagerFactory* (*newFactory)();
  TZelNicMakeFunction make;
  const wchar_t* initializeText;  // the shared step's failure text
  const wchar_t* newText;         // _New's failure text
  WinBase::TZelLogCode newLevel;
};

extern const NicVersion kNicWin2000;
extern const NicVersion kNicWinXp;
extern const NicVersion kNicWinVista;
extern const NicVersion kNicWin7;

// The version manager of a platform code; null, with the log record of an
// unsupported or unknown code, when it has none.
const NicVersion* NicVersionOf(int32_t platformCode);

// A filled manager record of that version in *out, or NULL there: 0, -2 for
// a NULL out, -3 when the record cannot be allocated, -5 when the set-up
// failed (whatever was made is undone).
TZelResult NewNicManager(TZelNicManager** out, const NicVersion& version);

// Ends the record, its adapter handles and adapters, and its factory.
void DeleteNicManager(TZelNicManager* manager);

// Reads the device list again and makes fresh adapter handles; the old
// handles are released before their adapters, whatever follows. -5 with
// "failed to update." when the walk failed. Exceptions pass to the export.
TZelResult UpdateNicManager(TZelNicManager& manager);

// Releases one adapter handle completely.
void FreeNic(TZelNic* nic);

}  // namespace Kestrel::Zel
