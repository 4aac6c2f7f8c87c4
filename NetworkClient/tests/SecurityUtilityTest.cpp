// The Authenticode wrapper on files signed for this build tree. The first,
// silent check is the real one; the second shows the system's trust dialog,
// which nobody answers here, so tests put a stand-in in its place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetworkClient/SecurityUtility.h"
#include "UtilityLibrary/tests/SignedFiles.h"
#include "UtilityLibrary/tests/TestRootStore.h"

using namespace Kestrel::Testing;
namespace Security = Kestrel::Harbor::LibHarbor::SecurityUtility;

namespace {

struct InteractiveCall {
  std::wstring path;
  BOOL showUi;
  HWND parent;
  BOOL revokeWholeChain;
  BOOL executeContext;
};

std::vector<InteractiveCall> interactiveCalls;
TZelResult interactiveAnswer = ZEL_OK;

TZelResult ZEL_API RecordingInteractive(const wchar_t* path, BOOL showUi, HWND parent, BOOL revokeWholeChain,
                                        BOOL executeContext, LONG* status) {
  interactiveCalls.push_back({path, showUi, parent, revokeWholeChain, executeContext});
  if (status) *status = interactiveAnswer == ZEL_OK ? 0 : static_cast<LONG>(TRUST_E_SUBJECT_NOT_TRUSTED);
  return interactiveAnswer;
}

class VerifyAuthenticodeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SigningRootBytes().empty());
    // Whatever an earlier test left: the signing root is not trusted here.
    ASSERT_TRUE(SetRootTrusted(SigningRootBytes(), false));
    interactiveCalls.clear();
    interactiveAnswer = ZEL_OK;
    Security::SetInteractiveVerifyForTesting(RecordingInteractive);
  }
  void TearDown() override { Security::SetInteractiveVerifyForTesting(nullptr); }
};

// The probe's exit code (see SecurityUtilityProbe.cpp); 100 when it did not run.
DWORD VerifyInNewProcess(const std::wstring& file, bool allow) {
  std::wstring command = L"\"" + ModuleFolder() + L"SecurityUtilityProbe.exe\" \"" + SignedFilePath(file) + L"\" " +
                         (allow ? L"1" : L"0");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return 100;
  }
  DWORD code = 100;
  // A loaded machine may take a while to start a process under Wine.
  if (WaitForSingleObject(process.hProcess, 240000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &code)) {
    code = 100;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace

TEST_F(VerifyAuthenticodeTest, FaultsOtherThanTheRootFailWithoutASecondCheck) {
  for (const wchar_t* file : {L"unsigned.exe", L"tampered.exe", L"no-such-file.exe"}) {
    for (bool allow : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::string(file, file + wcslen(file)) << " allow " << allow);
      EXPECT_FALSE(Security::VerifyAuthenticode(SignedFilePath(file), allow));
    }
  }
  EXPECT_TRUE(interactiveCalls.empty());
}

TEST_F(VerifyAuthenticodeTest, AnUntrustedRootWithoutAllowFailsAfterOneCheck) {
  EXPECT_FALSE(Security::VerifyAuthenticode(SignedFilePath(L"signed.exe"), false));
  EXPECT_TRUE(interactiveCalls.empty());
}

TEST_F(VerifyAuthenticodeTest, AnUntrustedRootWithAllowAsksTheTrustDialogOnce) {
  const std::wstring path = SignedFilePath(L"signed.exe");
  EXPECT_TRUE(Security::VerifyAuthenticode(path, true));
  ASSERT_EQ(1u, interactiveCalls.size());
  const InteractiveCall& call = interactiveCalls[0];
  EXPECT_EQ(path, call.path);
  EXPECT_EQ(TRUE, call.showUi);
  EXPECT_EQ(nullptr, call.parent);
  EXPECT_EQ(FALSE, call.revokeWholeChain);
  EXPECT_EQ(TRUE, call.executeContext);
}

TEST_F(VerifyAuthenticodeTest, TheTrustDialogRefusedFails) {
  interactiveAnswer = ZEL_E_FAILED;
  EXPECT_FALSE(Security::VerifyAuthenticode(SignedFilePath(L"signed.exe"), true));
  EXPECT_EQ(1u, interactiveCalls.size());
}

TEST_F(VerifyAuthenticodeTest, ATrustedRootVerifiesSilently) {
  const TrustedRoot root(SigningRootBytes());
  ASSERT_TRUE(root.Added());
  EXPECT_EQ(0u, VerifyInNewProcess(L"signed.exe", false));
  EXPECT_EQ(0u, VerifyInNewProcess(L"signed.exe", true));
  // Trust in the root covers no changed file.
  EXPECT_EQ(1u, VerifyInNewProcess(L"tampered.exe", true));
}
