#pragma once
#include <new>

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/Zel/LibraryState.h"
#include "UtilityLibrary/Zel/ResultError.h"

namespace Kestrel::Zel {

// How the exceptions that leave an export's work become result codes.
struct ExceptionCodes {
  TZelResult outOfMemory = ZEL_E_OUT_OF_MEMORY;
  TZelResult win32 = ZEL_E_FAILED;
  TZelResult other = ZEL_E_FAILED;
  // Message of the FATAL record written for a memory shortage.
  const wchar_t* memoryText = L"memory shortage";
};

// The default codes with the export family's own text for the FATAL record
// of a memory shortage.
inline ExceptionCodes CodesWithMemoryText(const wchar_t* memoryText) {
  ExceptionCodes codes;
  codes.memoryText = memoryText;
  return codes;
}

// The codes of the exports that turn every exception into -5.
inline ExceptionCodes AllExceptionsFail() {
  ExceptionCodes codes;
  codes.outOfMemory = ZEL_E_FAILED;
  return codes;
}

namespace Detail {
inline void LogFailedStep(const wchar_t* step) {
  if (step != nullptr) WinBase::LogWrite(WinBase::kLogLibraryError, step);
}
}  // namespace Detail

// Runs an export's work, which returns its result; no exception leaves.
// A failure writes a LIBRARY/ERROR record naming the step (none when null).
template <typename Work>
TZelResult GuardExport(const wchar_t* step, Work&& work, const ExceptionCodes& codes = {}) noexcept {
  try {
    EnsureLibraryReady();
    return work();
  } catch (const ResultError& error) {
    Detail::LogFailedStep(step);
    return error.Code();
  } catch (const std::bad_alloc&) {
    WinBase::LogWrite(WinBase::kLogLibraryFatal, codes.memoryText);
    return codes.outOfMemory;
  } catch (const WinBase::Win32Exception&) {
    Detail::LogFailedStep(step);
    return codes.win32;
  } catch (...) {
    Detail::LogFailedStep(step);
    return codes.other;
  }
}

namespace Detail {
template <typename Value, typename Work>
Value GuardValue(Value failed, const wchar_t* step, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    try {
      LogFailedStep(step);
    } catch (...) {
    }
    return failed;
  }
}
}  // namespace Detail

// For exports that answer a value (1 or 0, a handle, a pointer): the work's
// value, or `failed` when an exception left it.
template <typename Value, typename Work>
Value GuardExportValue(Value failed, const wchar_t* step, Work&& work) noexcept {
  return Detail::GuardValue(failed, step, [&work] {
    EnsureLibraryReady();
    return work();
  });
}

// For ZelInitialize and ZelFinalize, which touch only Windows sockets: as
// GuardExportValue, but libcurl's set-up waits for an export that needs it,
// so that a program's start does not pay for it.
template <typename Value, typename Work>
Value GuardSocketsExportValue(Value failed, const wchar_t* step, Work&& work) noexcept {
  return Detail::GuardValue(failed, step, work);
}

}  // namespace Kestrel::Zel
