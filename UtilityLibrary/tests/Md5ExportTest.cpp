// The TZelMd5 family through Ambry.dll's import library.
#include <gtest/gtest.h>

#include <string>

#include "UtilityLibrary/Ambry.h"
#include "tests/support/TempFolder.h"

namespace {

using Kestrel::Testing::TempFolder;

// Owns one handle for a test scope and deletes it on exit. A null handle is skipped because the
// Delete exports answer null with -2, as RefusesMissingArguments shows.
struct Md5Handle {
  TZelMd5* handle = nullptr;
  ~Md5Handle() {
    if (handle) TZelMd5File_Delete(handle);
  }
};

// Reads the current digest as text, and a failing Get is reported here through EXPECT_EQ. A null
// text becomes "(none)", so a mismatch prints readably instead of building a wstring from null.
std::wstring Digest(TZelMd5* md5) {
  const wchar_t* text = nullptr;
  EXPECT_EQ(TZelMd5_Get(md5, &text), 0);
  return text ? text : L"(none)";
}

struct Vector {
  std::string input;
  std::wstring digest;
};

// RFC 1321 section A.5, without the empty message (a size of 0 is refused).
const Vector kRfc1321[] = {
    {"a", L"0CC175B9C0F1B6A831C399E269772661"},
    {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     L"57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// Each vector gets a fresh handle made from the string's bytes and length, with no terminator. The
// size is cast to uint32_t, which these short inputs fit.
TEST(Md5Export, MemoryDigestsMatchRfc1321) {
  for (const Vector& vector : kRfc1321) {
    Md5Handle md5;
    ASSERT_EQ(TZelMd5Mem_New(&md5.handle, vector.input.data(), static_cast<uint32_t>(vector.input.size())), 0);
    ASSERT_EQ(TZelMd5Mem_Make(md5.handle), 0) << vector.input;
    EXPECT_EQ(Digest(md5.handle), vector.digest) << vector.input;
  }
}

// Each vector is at most 80 bytes, so its file is read in one chunk; the million-byte file below
// is the case that crosses many chunks.
TEST(Md5Export, FileDigestsMatchRfc1321AcrossReadChunks) {
  TempFolder folder;
  for (const Vector& vector : kRfc1321) {
    Md5Handle md5;
    ASSERT_EQ(TZelMd5File_New(&md5.handle, folder.Write(L"vector.bin", vector.input).c_str()), 0);
    ASSERT_EQ(TZelMd5File_Make(md5.handle), 0) << vector.input;
    EXPECT_EQ(Digest(md5.handle), vector.digest) << vector.input;
  }
  // 1,000,000 "a" (RFC 1321 test suite): many 1,024-byte chunks and a partial one.
  Md5Handle md5;
  // At 1,024 bytes per read, 1,000,000 bytes are 976 full chunks (999,424 bytes) and a last chunk
  // of 576. The generic TZelMd5_Make works here on a file handle, as TZelMd5File_Make does above.
  ASSERT_EQ(TZelMd5File_New(&md5.handle, folder.Write(L"million.bin", std::string(1000000, 'a')).c_str()), 0);
  ASSERT_EQ(TZelMd5_Make(md5.handle), 0);
  EXPECT_EQ(Digest(md5.handle), L"7707D6AE4E027C70EEA2A935C2296F21");
}

// For an empty file, Make returns 0 but leaves no digest, so Get answers -11 both before and
// after. The "unchanged" sentinel shows that a failing Get writes no text.
TEST(Md5Export, NoDigestBeforeMakeOrOfAnEmptyFile) {
  TempFolder folder;
  const std::wstring empty = folder.Write(L"empty.bin", "");
  Md5Handle md5;
  ASSERT_EQ(TZelMd5File_New(&md5.handle, empty.c_str()), 0);
  const wchar_t* text = L"unchanged";
  EXPECT_EQ(TZelMd5_Get(md5.handle, &text), -11);
  EXPECT_EQ(TZelMd5_Make(md5.handle), 0);
  EXPECT_EQ(TZelMd5_Get(md5.handle, &text), -11);
  EXPECT_STREQ(text, L"unchanged");
}

// New only keeps the path. A deleted file, a missing file and an empty path all succeed at New and
// fail at Make with -5, and a failed Make keeps the digest of the last good one.
TEST(Md5Export, UnreadableFileFailsAndKeepsTheEarlierDigest) {
  TempFolder folder;
  const std::wstring path = folder.Write(L"abc.txt", "abc");
  Md5Handle md5;
  ASSERT_EQ(TZelMd5File_New(&md5.handle, path.c_str()), 0);
  ASSERT_EQ(TZelMd5_Make(md5.handle), 0);
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(TZelMd5_Make(md5.handle), -5);
  EXPECT_EQ(Digest(md5.handle), L"900150983CD24FB0D6963F7D28E17F72");

  Md5Handle missing, emptyPath;
  ASSERT_EQ(TZelMd5File_New(&missing.handle, (folder / L"missing.bin").c_str()), 0);
  EXPECT_EQ(TZelMd5_Make(missing.handle), -5);
  ASSERT_EQ(TZelMd5File_New(&emptyPath.handle, L""), 0);
  EXPECT_EQ(TZelMd5_Make(emptyPath.handle), -5);
}

// A memory handle reads the caller's buffer at each Make, not at New. Changing the third byte
// after New changes the digest, so the buffer must stay valid while Make can still be called.
TEST(Md5Export, MakeAgainDigestsTheChangedBytes) {
  char data[] = "abc";
  Md5Handle md5;
  ASSERT_EQ(TZelMd5Mem_New(&md5.handle, data, 3), 0);
  ASSERT_EQ(TZelMd5_Make(md5.handle), 0);
  data[2] = 'd';
  ASSERT_EQ(TZelMd5_Make(md5.handle), 0);
  EXPECT_EQ(Digest(md5.handle), L"4911E516E5AA21D327512E0C8B197616");  // "abd"
}

// md5 starts as 1 so the check after the New calls can prove that no refused New writes its
// out-parameter. A size of 0 is refused just like a null pointer.
TEST(Md5Export, RefusesMissingArguments) {
  TZelMd5* md5 = reinterpret_cast<TZelMd5*>(1);
  EXPECT_EQ(TZelMd5Mem_New(&md5, "abc", 0), -2);
  EXPECT_EQ(TZelMd5Mem_New(&md5, nullptr, 3), -2);
  EXPECT_EQ(TZelMd5Mem_New(nullptr, "abc", 3), -2);
  EXPECT_EQ(TZelMd5File_New(&md5, nullptr), -2);
  EXPECT_EQ(TZelMd5File_New(nullptr, L"file"), -2);
  EXPECT_EQ(md5, reinterpret_cast<TZelMd5*>(1));
  EXPECT_EQ(TZelMd5_Make(nullptr), -2);
  EXPECT_EQ(TZelMd5Mem_Make(nullptr), -2);
  const wchar_t* text = nullptr;
  EXPECT_EQ(TZelMd5_Get(nullptr, &text), -2);
  EXPECT_EQ(TZelMd5Mem_Delete(nullptr), -2);
  EXPECT_EQ(TZelMd5File_Delete(nullptr), -2);
  Md5Handle live;
  ASSERT_EQ(TZelMd5Mem_New(&live.handle, "abc", 3), 0);
  EXPECT_EQ(TZelMd5_Get(live.handle, nullptr), -2);
}

}  // namespace
