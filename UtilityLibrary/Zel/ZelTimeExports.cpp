// The TZelTimeSynchronizer family.
#include <winsock2.h>  // before windows.h

#include <cstdlib>
#include <cwchar>
#include <new>

#include "UtilityLibrary/Interface/ZelTime.h"
#include "UtilityLibrary/Net/LocalClock.h"
#include "UtilityLibrary/Net/NtpNameResolver.h"
#include "UtilityLibrary/Net/NtpRequest.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

// The record behind a handle, allocated zero-filled with the C allocator.
struct TZelTimeSynchronizer {
  Kestrel::Net::NtpRequest* request;  // null until the first Progress or Fetch
  wchar_t* serverName;                // handles made by name
  TZelNetAddr* serverAddress;         // handles made by address: a copy
  SYSTEMTIME time;                    // local time
  // Set only by StepRequest once a reply's time has been stored; GetTime refuses until then.
  uint8_t haveTime;
  // Decides whether ServerAddress reads serverAddress or looks up serverName.
  uint8_t madeByAddress;
  uint8_t resolveFailed;  // a name resolves once; its failure stands
};

namespace {

using namespace Kestrel;
using WinBase::kLogLibraryError;
using WinBase::LogWrite;

Zel::ExceptionCodes TimeCodes() { return Zel::CodesWithMemoryText(L"Memory shortage."); }

// Exactly one of name and address is non-null. The record comes from calloc, so the unused pointer
// stays null and Delete can release both. Allocation failures throw bad_alloc for GuardExport and
// TimeCodes. A failed address copy returns a code directly, and ScopedFree drops the record.
TZelResult NewSynchronizer(TZelTimeSynchronizer** out, const wchar_t* name, const TZelNetAddr* address) {
  Zel::ScopedFree record(std::calloc(1, sizeof(TZelTimeSynchronizer)));
  if (!record.get()) throw std::bad_alloc();
  auto* handle = static_cast<TZelTimeSynchronizer*>(record.get());
  if (name) {
    handle->serverName = _wcsdup(name);
    if (!handle->serverName) throw std::bad_alloc();
  } else {
    // The handle keeps its own copy of the caller's address. Out-of-memory is passed through; any
    // other copy error becomes ZEL_E_FAILED.
    const TZelResult copied = TZelNetAddr_NewIP(&handle->serverAddress, TZelNetAddr_PeekAddress(address));
    if (copied != ZEL_OK) {
      LogWrite(kLogLibraryError, L"Initialization failed.");
      return copied == ZEL_E_OUT_OF_MEMORY ? ZEL_E_OUT_OF_MEMORY : ZEL_E_FAILED;
    }
    handle->madeByAddress = 1;
  }
  *out = static_cast<TZelTimeSynchronizer*>(record.release());
  return ZEL_OK;
}

// The server's address: the kept copy, or the name's lookup (IPv4 first).
bool ServerAddress(const TZelTimeSynchronizer& handle, TZelIpAddr& address) {
  if (handle.madeByAddress) {
    address = *TZelNetAddr_PeekAddress(handle.serverAddress);
    return true;
  }
  Net::NtpNameResolver resolver(handle.serverName);
  // Both ZEL_OK and ZEL_STOP count as success, but only if the resolver then holds an address.
  const int answer = Socket::ResolveName(&resolver, handle.serverName, &Socket::SystemNameResolver());
  if ((answer != ZEL_OK && answer != ZEL_STOP) || !resolver.Address()) return false;
  address = *resolver.Address();
  return true;
}

// Idempotent: once a request exists, this returns ZEL_OK at once. The first call resolves the
// server and creates the request. After a failed lookup, resolveFailed makes every later call fail
// without a new lookup. Handles made by address always get an address.
TZelResult MakeRequest(TZelTimeSynchronizer& handle) {
  if (handle.request) return ZEL_OK;
  TZelIpAddr address{};
  if (handle.resolveFailed || !ServerAddress(handle, address)) {
    handle.resolveFailed = 1;
    LogWrite(kLogLibraryError, L"Failed to resolve name.");
    return ZEL_E_FAILED;
  }
  // The request belongs to the handle and is deleted in TZelTimeSynchronizer_Delete.
  handle.request = new Net::NtpRequest(address);
  return ZEL_OK;
}

// One step; on completion the reply's time is stored.
TZelResult StepRequest(TZelTimeSynchronizer& handle) {
  // Requires a non-null request, so both callers run MakeRequest first.
  switch (handle.request->Step()) {
    case Net::NtpStep::Pending:
      return ZEL_PENDING;
    case Net::NtpStep::Failed:
      LogWrite(kLogLibraryError, L"Failed to get time.");
      return ZEL_E_FAILED;
    case Net::NtpStep::Done:
      break;
  }
  // The time is read only on Done, and haveTime is set only after the copy succeeds.
  SYSTEMTIME time{};
  if (!handle.request->GetTime(time)) {
    LogWrite(kLogLibraryError, L"Failed to get time.");
    return ZEL_E_FAILED;
  }
  handle.time = time;
  handle.haveTime = 1;
  return ZEL_OK;
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_NewName(TZelTimeSynchronizer** synchronizer,
                                                             const wchar_t* server) {
  if (!synchronizer || !server) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"Initialization failed.", [&] { return NewSynchronizer(synchronizer, server, nullptr); },
                          TimeCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_NewAddr(TZelTimeSynchronizer** synchronizer,
                                                             const TZelNetAddr* server) {
  if (!synchronizer || !server) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"Initialization failed.", [&] { return NewSynchronizer(synchronizer, nullptr, server); },
                          TimeCodes());
}

// Makes one step per call. The caller repeats while the result is ZEL_PENDING; ZEL_OK means the
// time is stored.
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Progress(TZelTimeSynchronizer* synchronizer) {
  if (!synchronizer) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"Failed to get time.",
      [&] {
        const TZelResult made = MakeRequest(*synchronizer);
        return made == ZEL_OK ? StepRequest(*synchronizer) : made;
      },
      TimeCodes());
}

// Works like Progress but maps ZEL_PENDING to ZEL_OK, so ZEL_OK does not mean the time is ready.
// GetTime still answers ZEL_E_ILLEGAL_STATE until a step completes.
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Fetch(TZelTimeSynchronizer* synchronizer) {
  if (!synchronizer) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(
      L"Failed to get time.",
      [&] {
        const TZelResult made = MakeRequest(*synchronizer);
        if (made != ZEL_OK) return made;
        const TZelResult step = StepRequest(*synchronizer);
        return step == ZEL_PENDING ? ZEL_OK : step;
      },
      TimeCodes());
}

// Copies the stored local time out only after a completed step has set haveTime.
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_GetTime(TZelTimeSynchronizer* synchronizer, SYSTEMTIME* time) {
  if (!synchronizer || !time) return ZEL_E_INVALID_ARGUMENT;
  if (!synchronizer->haveTime) {
    LogWrite(kLogLibraryError, L"Illegal stat.");
    return ZEL_E_ILLEGAL_STATE;
  }
  *time = synchronizer->time;
  return ZEL_OK;
}

// Writes the stored time to the local clock, without GuardExport. The time field is filled only by
// a completed step and otherwise holds the zeros from calloc.
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Sync(TZelTimeSynchronizer* synchronizer) {
  if (!synchronizer) return ZEL_E_INVALID_ARGUMENT;
  if (!Net::SetLocalClock(synchronizer->time)) {
    LogWrite(kLogLibraryError, L"Failed to SetLocalTime().");
    LogWrite(kLogLibraryError, L"Failed to update local time.");
    return ZEL_E_FAILED;
  }
  return ZEL_OK;
}

// Frees whichever of serverName and serverAddress exists, then the request (deleting null does
// nothing), and then the record itself.
ZEL_EXTERN_C TZelResult ZEL_API TZelTimeSynchronizer_Delete(TZelTimeSynchronizer* synchronizer) {
  if (!synchronizer) return ZEL_E_INVALID_ARGUMENT;
  std::free(synchronizer->serverName);
  if (synchronizer->serverAddress) TZelNetAddr_Delete(synchronizer->serverAddress);
  delete synchronizer->request;
  std::free(synchronizer);
  return ZEL_OK;
}
