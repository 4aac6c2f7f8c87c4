/*
 * Exposes a C interface over a heap record holding the running Windows version and platform type,
 * plus two admin-status queries. TZelPlatformInfo_New callocs the record, fills it through
 * InitializePlatformInfo, and hands it to the caller only when every step succeeds.
 * TZelPlatformInfo_Delete frees the record's contents and then the record itself. The getters
 * return pointers into the record: the version pointer lasts until Delete, and the name pointer
 * lasts until the next GetPlatformString or Delete. Each export runs its body inside GuardExport
 * with PlatformCodes.
 */
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "UtilityLibrary/Interface/ZelPlatform.h"
#include "UtilityLibrary/WinBase/OsVersion.h"
#include "UtilityLibrary/WinBase/Platform.h"
#include "UtilityLibrary/WinBase/UserInfo.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

using Kestrel::WinBase::kLogLibraryError;
using Kestrel::WinBase::kLogLibraryFatal;
using Kestrel::WinBase::LogWrite;
using Kestrel::WinBase::OsVersion;
using namespace Kestrel::Zel;

static_assert(sizeof(TZelPlatformVersion) == 24, "six 32-bit values");

// The record behind a TZelPlatformInfo handle. It is calloc'ed, so each field starts zero or null
// until InitializePlatformInfo fills it. versionRecord is owned through new/delete and name
// through malloc/free.
struct TZelPlatformInfo {
  OsVersion* versionRecord;
  TZelPlatformType type;
  TZelPlatformVersion version;
  wchar_t* name;
};

namespace {

// Serves both as the log text for allocation failures and as the text passed to
// CodesWithMemoryText.
const wchar_t kMemoryText[] = L"Memory shortage.";

ExceptionCodes PlatformCodes() { return CodesWithMemoryText(kMemoryText); }

// Narrows the OsVersion fields into the exported six-field layout. The service pack fields are
// copied without a cast.
void CopyVersion(const OsVersion& from, TZelPlatformVersion& to) {
  to.major = static_cast<int32_t>(from.major);
  to.minor = static_cast<int32_t>(from.minor);
  to.build = static_cast<int32_t>(from.build);
  to.platformId = static_cast<int32_t>(from.platformId);
  to.servicePackMajor = from.servicePackMajor;
  to.servicePackMinor = from.servicePackMinor;
}

// Copies text into a malloc'ed block that std::free can later release, including the terminator.
// For example, 5 characters become 6 wide chars, which is 12 bytes on Windows. Throws bad_alloc
// instead of returning null.
wchar_t* CopyText(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

// Builds the record's contents; false after the failed step's own record.
bool InitializePlatformInfo(TZelPlatformInfo& info) {
  // Zero-filling the struct and giving it the EX size lets GetVersionExW fill the extended fields,
  // such as the service pack, through the base-type pointer.
  OSVERSIONINFOEXW reported = {};
  reported.dwOSVersionInfoSize = sizeof(reported);
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&reported))) {
    LogWrite(kLogLibraryError, L"Failed GetVersionEx().");
    return false;
  }
  try {
    // versionRecord is allocated first so that a failure to allocate name can undo it.
    info.versionRecord = new OsVersion(OsVersion::FromVersionInfo(reported));
  } catch (const std::bad_alloc&) {
    LogWrite(kLogLibraryFatal, kMemoryText);
    return false;
  }
  // Starts name as a one-character zero buffer, an empty string, so a built record always owns a
  // block for GetPlatformString and ReleaseContents to free.
  info.name = static_cast<wchar_t*>(std::calloc(1, sizeof(wchar_t)));
  if (info.name == nullptr) {
    LogWrite(kLogLibraryFatal, kMemoryText);
    // The caller runs ReleaseContents after a false return as well, so resetting the pointer to
    // null keeps that second delete from touching the freed object.
    delete info.versionRecord;
    info.versionRecord = nullptr;
    return false;
  }
  info.type = Kestrel::WinBase::PlatformTypeOf(Kestrel::WinBase::GetPlatformCode());
  CopyVersion(*info.versionRecord, info.version);
  return true;
}

// Releases only the owned members, never the record itself. delete and free of null do nothing, so
// a partly built record whose fields are still zero from calloc can be passed.
void ReleaseContents(TZelPlatformInfo& info) {
  delete info.versionRecord;
  std::free(info.name);
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_New(TZelPlatformInfo** out) {
  return GuardExport(L"Initialization failed.", [&]() -> TZelResult {
    if (out == nullptr) return ZEL_E_INVALID_ARGUMENT;
    // calloc leaves both owned pointers null, which ReleaseContents relies on when
    // InitializePlatformInfo stops partway.
    auto* info = static_cast<TZelPlatformInfo*>(std::calloc(1, sizeof(TZelPlatformInfo)));
    if (info == nullptr) {
      LogWrite(kLogLibraryFatal, kMemoryText);
      return ZEL_E_OUT_OF_MEMORY;
    }
    // Takes charge of the record for every early return or throw; the release() on success hands
    // ownership to *out instead.
    ScopedFree guard(info);
    bool initialized = false;
    try {
      initialized = InitializePlatformInfo(*info);
    } catch (...) {
      ReleaseContents(*info);
      throw;
    }
    if (!initialized) {
      ReleaseContents(*info);
      LogWrite(kLogLibraryError, L"Initialization failed.");
      return ZEL_E_FAILED;
    }
    *out = static_cast<TZelPlatformInfo*>(guard.release());
    return ZEL_OK;
  }, PlatformCodes());
}

// After this call the handle and every pointer obtained from it must not be used.
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_Delete(TZelPlatformInfo* info) {
  return GuardExport(nullptr, [&]() -> TZelResult {
    if (info == nullptr) return ZEL_E_INVALID_ARGUMENT;
    ReleaseContents(*info);
    std::free(info);
    return ZEL_OK;
  }, PlatformCodes());
}

ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformType(TZelPlatformInfo* info, TZelPlatformType* type) {
  return GuardExport(nullptr, [&]() -> TZelResult {
    if (info == nullptr || type == nullptr) return ZEL_E_INVALID_ARGUMENT;
    *type = info->type;
    return ZEL_OK;
  }, PlatformCodes());
}

// Each call rebuilds the name from versionRecord, frees the previous string and returns one owned
// by the record, so pointers from earlier calls stop being valid.
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformString(TZelPlatformInfo* info, const wchar_t** name) {
  return GuardExport(nullptr, [&]() -> TZelResult {
    if (info == nullptr || name == nullptr || info->versionRecord == nullptr) return ZEL_E_INVALID_ARGUMENT;
    // The copy is made before the old name is freed, so a bad_alloc from CopyText leaves the
    // previous name intact.
    wchar_t* text = CopyText(Kestrel::WinBase::GetPlatformName(*info->versionRecord));
    std::free(info->name);
    info->name = text;
    *name = info->name;
    return ZEL_OK;
  }, PlatformCodes());
}

// Returns the address of the embedded version, which Update rewrites in place.
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_GetPlatformVersion(TZelPlatformInfo* info,
                                                                    const TZelPlatformVersion** version) {
  return GuardExport(nullptr, [&]() -> TZelResult {
    if (info == nullptr || version == nullptr) return ZEL_E_INVALID_ARGUMENT;
    *version = &info->version;
    return ZEL_OK;
  }, PlatformCodes());
}

// Re-derives the platform type and recopies the version fields from the versionRecord taken at
// creation. versionRecord itself is not queried again.
ZEL_EXTERN_C TZelResult ZEL_API TZelPlatformInfo_Update(TZelPlatformInfo* info) {
  return GuardExport(L"TZelPlatformInfo_Update", [&]() -> TZelResult {
    if (info == nullptr || info->versionRecord == nullptr) return ZEL_E_INVALID_ARGUMENT;
    info->type = Kestrel::WinBase::PlatformTypeOf(Kestrel::WinBase::GetPlatformCode());
    CopyVersion(*info->versionRecord, info->version);
    return ZEL_OK;
  }, PlatformCodes());
}

// Returns 1 or 0; 0 is also the fallback handed to GuardExportValue.
ZEL_EXTERN_C int32_t ZEL_API ZelUserInfo_IsAdminProcess(void) {
  return GuardExportValue<int32_t>(0, L"ZelUserInfo_IsAdminProcess",
                                   [] { return Kestrel::WinBase::IsAdminProcess() ? 1 : 0; });
}

ZEL_EXTERN_C int32_t ZEL_API ZelUserInfo_IsAdminLoggedOn(void) {
  return GuardExportValue<int32_t>(0, L"ZelUserInfo_IsAdminLoggedOn",
                                   [] { return Kestrel::WinBase::IsAdminLoggedOn() ? 1 : 0; });
}
