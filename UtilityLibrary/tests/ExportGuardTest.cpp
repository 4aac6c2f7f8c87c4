/*
 * Tests GuardExport, which runs an export's work and returns its result. It turns any exception
 * into a result code chosen through ExceptionCodes and logs a three-part debug record. A memory
 * shortage is logged as FATAL with memory text. Other exceptions are logged as ERROR with the
 * export's name. GuardExportValue returns a caller-chosen failure value instead of a code.
 * Win32Exception and ScopedFree are also checked.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UtilityLibrary/tests/DebugLogCapture.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

using namespace Kestrel::Zel;
using Kestrel::WinBase::Win32Exception;

using ExportGuardTest = Kestrel::Testing::DebugLogCapture;

// When the work returns normally, whatever code it returns passes through unchanged and nothing is
// logged.
TEST_F(ExportGuardTest, ResultOfTheWorkPassesThrough) {
  EXPECT_EQ(GuardExport(L"step", [] { return ZEL_E_NOT_FOUND; }), ZEL_E_NOT_FOUND);
  EXPECT_EQ(GuardExport(L"step", [] { return ZEL_OK; }), ZEL_OK);
  EXPECT_TRUE(Parts().empty());
}

// Each case throws one kind of exception. bad_alloc gives ZEL_E_OUT_OF_MEMORY by default, or
// ZEL_E_FAILED under AllExceptionsFail. Win32Exception gives ZEL_E_FAILED unless the win32 field
// names a code. ResultError carries its own code. Any other exception, including a thrown int,
// gives ZEL_E_FAILED.
TEST_F(ExportGuardTest, ExceptionsBecomeCodes) {
  ExceptionCodes environment;
  environment.win32 = ZEL_E_ENVIRONMENT;
  struct Case {
    const char* name;
    TZelResult (*run)(const ExceptionCodes&);
    // A reference: the cases point at defaults, allFail and environment, which are locals that
    // outlive the loop.
    const ExceptionCodes& codes;
    TZelResult expected;
    std::vector<std::wstring> log;
  };
  const ExceptionCodes defaults;
  const ExceptionCodes allFail = AllExceptionsFail();
  const std::vector<std::wstring> stepLog{L"[LIBRARY][ERROR][0] ", L"TZelThing_Step", L"\n"};
  const std::vector<std::wstring> memoryLog{L"[LIBRARY][FATAL][0] ", L"memory shortage", L"\n"};
  const Case cases[] = {
      {"bad_alloc", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw std::bad_alloc(); }, c); },
       defaults, ZEL_E_OUT_OF_MEMORY, memoryLog},
      {"bad_alloc, all fail", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw std::bad_alloc(); }, c); },
       allFail, ZEL_E_FAILED, memoryLog},
      {"win32 default", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw Win32Exception("RegOpenKeyEx", 5); }, c); },
       defaults, ZEL_E_FAILED, stepLog},
      {"win32 named", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw Win32Exception("RegOpenKeyEx", 5); }, c); },
       environment, ZEL_E_ENVIRONMENT, stepLog},
      {"result error", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw ResultError(ZEL_E_CERTIFICATE, "decode"); }, c); },
       defaults, ZEL_E_CERTIFICATE, stepLog},
      {"other", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw std::logic_error("x"); }, c); },
       defaults, ZEL_E_FAILED, stepLog},
      {"not std", [](const ExceptionCodes& c) { return GuardExport(L"TZelThing_Step", []() -> TZelResult { throw 7; }, c); },
       defaults, ZEL_E_FAILED, stepLog},
  };
  for (const Case& c : cases) {
    // The captured parts are cleared before each case, so each case is compared only against its
    // own log record.
    Parts().clear();
    EXPECT_EQ(c.run(c.codes), c.expected) << c.name;
    EXPECT_EQ(Parts(), c.log) << c.name;
  }
}

TEST_F(ExportGuardTest, FamilyMemoryText) {
  ExceptionCodes codes;
  // memoryText replaces the logged text of a memory shortage. A null export name is accepted and
  // still produces a record.
  codes.memoryText = L"Memory shortage.";
  GuardExport(nullptr, []() -> TZelResult { throw std::bad_alloc(); }, codes);
  ASSERT_EQ(Parts().size(), 3u);
  EXPECT_EQ(Parts()[1], L"Memory shortage.");
}

TEST_F(ExportGuardTest, ValueExportsAnswerTheFailureValue) {
  EXPECT_EQ(GuardExportValue<int32_t>(0, L"Query", [] { return 1; }), 1);
  // On an exception, the failure value passed first is returned: 0 here, nullptr below. The
  // null-named bad_alloc call adds no parts, so the log holds only the record named Query.
  EXPECT_EQ(GuardExportValue<int32_t>(0, L"Query", []() -> int32_t { throw std::runtime_error("x"); }), 0);
  int value = 3;
  EXPECT_EQ(GuardExportValue<int*>(nullptr, nullptr, [&]() -> int* { throw std::bad_alloc(); }), nullptr);
  EXPECT_EQ(GuardExportValue<int*>(nullptr, nullptr, [&] { return &value; }), &value);
  EXPECT_EQ(Parts(), (std::vector<std::wstring>{L"[LIBRARY][ERROR][0] ", L"Query", L"\n"}));
}

TEST(Win32Exception, CodeIsTheLastErrorUnlessGiven) {
  // Without an explicit code, the constructor takes the thread's last error, here
  // ERROR_ACCESS_DENIED. what() returns the function name that was passed in.
  SetLastError(ERROR_ACCESS_DENIED);
  const Win32Exception fromLastError("OpenProcess");
  EXPECT_EQ(fromLastError.ErrorCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_STREQ(fromLastError.what(), "OpenProcess");
  EXPECT_EQ(Win32Exception("WinVerifyTrust", 0x800B0100).ErrorCode(), 0x800B0100u);
}

TEST(ScopedFree, HandsOutOrFreesTheRecord) {
  void* record = std::malloc(16);
  {
    // release hands back the pointer and leaves the guard empty, so the guard's end frees nothing
    // and the test must free the record itself.
    ScopedFree guard(record);
    EXPECT_EQ(guard.release(), record);
    EXPECT_EQ(guard.get(), nullptr);
  }
  std::free(record);
}
