// Authenticode verification and certificate install through Ambry.dll.
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "UtilityLibrary/Ambry.h"
#include "UtilityLibrary/tests/SignedFiles.h"
#include "UtilityLibrary/tests/TestRootStore.h"

using namespace Kestrel::Testing;

namespace {

// Preset into status before a call so a test can tell afterwards whether the call wrote status at
// all; MissingPathOrFile expects it to stay unchanged when the path is null.
constexpr LONG kUntouched = 0x5A5A5A5A;

// Verifies in this process with the same flag values the probe uses. Because Wine's chain engine
// keeps the Root store from a process's first check, this only fits checks that need no change in
// trust; the others go through VerifyInNewProcess.
TZelResult VerifySilently(const std::wstring& file, LONG* status) {
  return ZelWin32_VerifyAuthenticode(SignedFilePath(file).c_str(), FALSE, nullptr, FALSE, TRUE, status);
}

// The verification of a fresh process (see VerifyProbe.cpp): result, status.
std::pair<TZelResult, LONG> VerifyInNewProcess(const std::wstring& file) {
  // The answer file lives in this folder, and the folder object lasts until the function returns,
  // so it still exists when ReadBytes reads it.
  const TempFolder folder;
  const std::wstring out = folder / L"answer.txt";
  // Each path is quoted so that spaces in the module folder or the file path stay inside one
  // argument. The probe needs exactly two arguments and returns 2 without writing anything
  // otherwise.
  std::wstring command = L"\"" + ModuleFolder() + L"AmbryVerifyProbe.exe\" \"" + SignedFilePath(file) + L"\" \"" + out + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // Results of the probe's own failures, told apart from any answer.
  constexpr TZelResult kNotStarted = 100, kNotEnded = 101, kNoAnswer = 102;
  // CreateProcessW may write into the command-line buffer, so it gets the writable &command[0] of
  // a non-const string rather than c_str().
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return {kNotStarted, static_cast<LONG>(GetLastError())};
  }
  // A loaded machine may take a while to start a process under Wine.
  const DWORD waited = WaitForSingleObject(process.hProcess, 240000);
  // Both handles are closed before the wait result is checked, so the time-out path leaks neither
  // of them.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (waited != WAIT_OBJECT_0) return {kNotEnded, static_cast<LONG>(waited)};
  // The result is returned only when sscanf filled both fields. A missing or partial answer file,
  // such as when the probe exited early with 2, becomes kNoAnswer with status 0.
  int result = 1;
  long status = 0;
  if (std::sscanf(ReadBytes(out).c_str(), "%d %ld", &result, &status) != 2) return {kNoAnswer, 0};
  return {result, static_cast<LONG>(status)};
}

// Decodes der and looks in the current user's named system store for an equal certificate, using
// CERT_FIND_EXISTING. It gives false when the store does not open or der does not decode, and it
// frees both contexts before closing the store.
bool InUserStore(const wchar_t* storeName, const std::string& der) {
  HCERTSTORE store = CertOpenSystemStoreW(0, storeName);
  if (!store) return false;
  PCCERT_CONTEXT wanted = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  PCCERT_CONTEXT found =
      wanted ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr) : nullptr;
  if (found) CertFreeCertificateContext(found);
  if (wanted) CertFreeCertificateContext(wanted);
  CertCloseStore(store, 0);
  return found != nullptr;
}

}  // namespace

// No root is trusted in this process, so each file fails with its own status: no signature, bad
// digest, or untrusted root. A null status pointer must still give ZEL_E_FAILED.
TEST(VerifyAuthenticode, FilesThatDoNotVerifyFailWithTheAnswer) {
  ASSERT_FALSE(SigningRootBytes().empty());
  struct Case {
    const wchar_t* file;
    LONG answer;
  };
  const Case cases[] = {
      {L"unsigned.exe", kNoSignature},
      {L"tampered.exe", kBadDigest},
      {L"signed.exe", kUntrustedRoot},
  };
  for (const Case& c : cases) {
    // Narrows the wide file name one wchar_t at a time, which keeps the ASCII names of these cases
    // readable in the trace.
    SCOPED_TRACE(testing::Message() << std::string(c.file, c.file + wcslen(c.file)));
    LONG status = kUntouched;
    EXPECT_EQ(ZEL_E_FAILED, VerifySilently(c.file, &status));
    EXPECT_EQ(c.answer, status);
    EXPECT_EQ(ZEL_E_FAILED, VerifySilently(c.file, nullptr));
  }
}

// Each flag here is 0x100, which has a zero low byte, and the call still answers exactly as with
// FALSE, kUntrustedRoot.
TEST(VerifyAuthenticode, OnlyTheLowByteOfEachFlagCounts) {
  // 0x100 is false: no dialog, no revocation check, install context.
  LONG status = kUntouched;
  EXPECT_EQ(ZEL_E_FAILED, ZelWin32_VerifyAuthenticode(SignedFilePath(L"signed.exe").c_str(), 0x100, nullptr, 0x100,
                                                      0x100, &status));
  EXPECT_EQ(kUntrustedRoot, status);
}

// The root stays trusted while root is in scope. Every check runs in a new process, because this
// process may already have fixed its view of the Root store.
TEST(VerifyAuthenticode, ATrustedRootVerifies) {
  const TrustedRoot root(SigningRootBytes());
  ASSERT_TRUE(root.Added());
  EXPECT_EQ(std::make_pair(ZEL_OK, 0L), VerifyInNewProcess(L"signed.exe"));
  // Trust in the root covers neither a changed nor an unsigned file.
  EXPECT_EQ(std::make_pair(ZEL_E_FAILED, kBadDigest), VerifyInNewProcess(L"tampered.exe"));
  EXPECT_EQ(std::make_pair(ZEL_E_FAILED, kNoSignature), VerifyInNewProcess(L"unsigned.exe"));
}

// A null path is refused before status is touched. A missing file still reaches verification and
// fails with some nonzero status.
TEST(VerifyAuthenticode, MissingPathOrFile) {
  LONG status = kUntouched;
  EXPECT_EQ(ZEL_E_INVALID_ARGUMENT, ZelWin32_VerifyAuthenticode(nullptr, FALSE, nullptr, FALSE, TRUE, &status));
  EXPECT_EQ(kUntouched, status);
  EXPECT_EQ(ZEL_E_FAILED, VerifySilently(L"no-such-file.exe", &status));
  EXPECT_NE(0, status);
}

// Store names are matched exactly. Lower or mixed case, a trailing space, empty, an unknown name
// or null are all refused, while ROOT, CA and MY are accepted elsewhere. Data must be non-null,
// and its size must be 1 to 0x20000 bytes, so 0x20001 is refused.
TEST(InstallCertificate, RejectsBadArguments) {
  const std::string der = SigningRootBytes();
  ASSERT_FALSE(der.empty());
  struct Case {
    const wchar_t* store;
    const void* data;
    unsigned size;
  };
  const Case cases[] = {
      {L"root", der.data(), static_cast<unsigned>(der.size())},
      {L"Root", der.data(), static_cast<unsigned>(der.size())},
      {L"ROOT ", der.data(), static_cast<unsigned>(der.size())},
      {L"", der.data(), static_cast<unsigned>(der.size())},
      {L"TRUST", der.data(), static_cast<unsigned>(der.size())},
      {nullptr, der.data(), static_cast<unsigned>(der.size())},
      {L"CA", nullptr, static_cast<unsigned>(der.size())},
      {L"CA", der.data(), 0},
      {L"CA", der.data(), 0x20001},
  };
  for (const Case& c : cases) EXPECT_EQ(ZEL_E_INVALID_ARGUMENT, ZelWin32_InstallCertificate(c.store, c.data, c.size));
}

TEST(InstallCertificate, BytesThatAreNoCertificate) {
  // 0x20000 bytes is the largest size that passes the argument check, so these bytes reach
  // decoding and fail as ZEL_E_CERTIFICATE, not as a bad argument.
  const std::string junk(0x20000, '\x30');
  EXPECT_EQ(ZEL_E_CERTIFICATE, ZelWin32_InstallCertificate(L"CA", junk.data(), 0x20000));
  EXPECT_EQ(ZEL_E_CERTIFICATE, ZelWin32_InstallCertificate(L"MY", "not a certificate", 17));
}

// The first SetRootTrusted removes any copy left by an earlier run. Installing the same
// certificate twice succeeds both times, and afterwards a single removal is expected to leave the
// store without it.
TEST(InstallCertificate, TwiceIntoTheCaStore) {
  const std::string der = SigningRootBytes();
  SetRootTrusted(der, false, L"CA");
  ASSERT_FALSE(InUserStore(L"CA", der));
  EXPECT_EQ(ZEL_OK, ZelWin32_InstallCertificate(L"CA", der.data(), static_cast<unsigned>(der.size())));
  EXPECT_EQ(ZEL_OK, ZelWin32_InstallCertificate(L"CA", der.data(), static_cast<unsigned>(der.size())));
  EXPECT_TRUE(InUserStore(L"CA", der));
  EXPECT_TRUE(SetRootTrusted(der, false, L"CA"));
  EXPECT_FALSE(InUserStore(L"CA", der));
}

// Goes from untrusted, to trusted after installing into ROOT, and back to untrusted after removal.
// Every verification runs in a new process so that it sees the current Root store.
TEST(InstallCertificate, AnInstalledRootMakesTheSignatureTrusted) {
  const std::string der = SigningRootBytes();
  SetRootTrusted(der, false);
  ASSERT_EQ(std::make_pair(ZEL_E_FAILED, kUntrustedRoot), VerifyInNewProcess(L"signed.exe"));

  ASSERT_EQ(ZEL_OK, ZelWin32_InstallCertificate(L"ROOT", der.data(), static_cast<unsigned>(der.size())));
  EXPECT_TRUE(InUserStore(L"ROOT", der));
  EXPECT_EQ(std::make_pair(ZEL_OK, 0L), VerifyInNewProcess(L"signed.exe"));

  ASSERT_TRUE(SetRootTrusted(der, false));
  EXPECT_EQ(std::make_pair(ZEL_E_FAILED, kUntrustedRoot), VerifyInNewProcess(L"signed.exe"));
}
