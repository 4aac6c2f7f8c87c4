#pragma once
// Names, templates and string ids of the check program.
#include <windows.h>

#include "CheckProgram/Common/CommonStringIds.h"
#include "CheckProgram/Common/StartUp.h"

namespace Kestrel::Harbor::Assay {

constexpr const wchar_t* kProgramName = L"Assay";
constexpr const wchar_t* kSettingProgramName = L"Fettle";
constexpr const wchar_t* kRichEditLibrary = L"RICHED20.DLL";

// The start-up names of the program.
constexpr ProgramNames kNames{
    L"Assay",       L"Assay.xml", L"Assay", L"AssayResource.dll", L"Quire.dll", L"Assayが起動できませんでした。",
    1219,           L"[%s] Double Boot error"};

// Templates of the own library.
constexpr WORD kCheckTemplateId = 1202;
constexpr WORD kLicenceTemplateId = 1203;

// Script programs the workflow names.
constexpr const wchar_t* kCheckNtpProgram = L"checkNtp";
constexpr const wchar_t* kDownloadProgram = L"downloadSkiff";
constexpr const wchar_t* kDownloadFailedProgram = L"downloadSkiff:downloadFailed";
constexpr const wchar_t* kAuthenticodeFailedProgram = L"downloadSkiff:authenticodeFailed";
constexpr const wchar_t* kExecSkiffProgram = L"execSkiff";
constexpr const wchar_t* kExecFettleProgram = L"execFettle";

// Set values.
constexpr const wchar_t* kIpv6EnabledValue = L"ipv6_enabled";
constexpr const wchar_t* kLicenceValue = L"license_uri";

}  // namespace Kestrel::Harbor::Assay
