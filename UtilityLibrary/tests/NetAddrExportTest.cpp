// The TZelNetAddr family through Ambry.dll's import library.
#include <winsock2.h>  // before windows.h

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UtilityLibrary/Ambry.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"

namespace {

// Deletes the handle at the end of the scope.
struct Address {
  TZelNetAddr* handle = nullptr;
  ~Address() {
    if (handle) TZelNetAddr_Delete(handle);
  }
};

// Returns the handle's formatted text. A null peek, as for a null handle, becomes "(null)" so that
// comparisons print readably.
std::wstring Text(TZelNetAddr* handle) {
  const wchar_t* text = TZelNetAddr_PeekAddressString(handle);
  return text ? text : L"(null)";
}

// Page-end text with no terminator: reading one character too many faults.
class UnterminatedText {
 public:
  explicit UnterminatedText(const std::wstring& text) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, page_ * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
    text_ = reinterpret_cast<wchar_t*>(base_ + page_) - text.size();
    std::memcpy(text_, text.data(), text.size() * sizeof(wchar_t));
  }
  // Size 0 with MEM_RELEASE frees the whole two-page reservation, guard page included.
  ~UnterminatedText() { VirtualFree(base_, 0, MEM_RELEASE); }
  const wchar_t* Get() const { return text_; }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
  wchar_t* text_ = nullptr;
};

}  // namespace

TEST(NetAddrExports, ParseAndFormatTable) {
  const struct {
    const wchar_t* text;
    TZelResult result;
    int32_t type;
    const wchar_t* formatted;
  } cases[] = {
      {L"10.0.0.1", ZEL_OK, 0, L"10.0.0.1"},
      {L"192.168.0.1", ZEL_OK, 0, L"192.168.0.1"},
      {L"1.2.3", ZEL_OK, 0, L"1.2.3.0"},
      {L"300.1.1.1", ZEL_OK, 0, L"44.1.1.1"},
      {L"", ZEL_OK, 0, L"0.0.0.0"},
      {L"::1", ZEL_OK, 1, L"0000:0000:0000:0000:0000:0000:0000:0001"},
      {L"1::", ZEL_OK, 1, L"0001:0000:0000:0000:0000:0000:0000:0000"},
      {L"::", ZEL_OK, 1, L"0000:0000:0000:0000:0000:0000:0000:0000"},
      {L"fe80::1:2", ZEL_OK, 1, L"FE80:0000:0000:0000:0000:0000:0001:0002"},
      {L"[2001:db8::1]", ZEL_OK, 1, L"2001:0DB8:0000:0000:0000:0000:0000:0001"},
      {L"1:2:3:4:5:6:7:8", ZEL_OK, 1, L"0001:0002:0003:0004:0005:0006:0007:0008"},
      {L"1:2:3:4:5:6:7:8:9", ZEL_OK, 1, L"0001:0002:0003:0004:0005:0006:0007:0008"},
      {L"1:2:3", ZEL_E_FAILED, 0, nullptr},
      {L"[::ffff:10.0.0.1]", ZEL_E_FAILED, 0, nullptr},
      {L"ntp", ZEL_E_FAILED, 0, nullptr},
      {L"cafe", ZEL_E_FAILED, 0, nullptr},
      {L"[]", ZEL_E_FAILED, 0, nullptr},
      {L"1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1", ZEL_E_FAILED, 0, nullptr},
      {L"\x6642\x523b", ZEL_E_FAILED, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(std::wstring(c.text)));
    // The handle starts at 0x1234 so each refused parse can be shown to leave the out-parameter
    // untouched.
    TZelNetAddr* const untouched = reinterpret_cast<TZelNetAddr*>(0x1234);
    TZelNetAddr* handle = untouched;
    ASSERT_EQ(TZelNetAddr_NewCS(&handle, c.text), c.result);
    if (c.result != ZEL_OK) {
      EXPECT_EQ(handle, untouched);
      continue;
    }
    Address address{handle};
    EXPECT_EQ(TZelNetAddr_GetType(handle), c.type);
    // Type 0 goes with an address type of 4, and type 1 with an address type of 6.
    EXPECT_EQ(TZelNetAddr_PeekAddress(handle)->type, c.type == 0 ? 4 : 6);
    EXPECT_EQ(Text(handle), c.formatted);
  }
}

// Each input repeats its piece 4,000 times. The 16,000 characters of "255." fail, 4,000 colons
// parse as all zeros, and repeated "abcd:" keeps only its first eight groups.
TEST(NetAddrExports, OverLongTextsNeverOverrun) {
  std::wstring dotted, colons, groups;
  for (int i = 0; i < 4000; ++i) {
    dotted += L"255.";
    colons += L":";
    groups += L"abcd:";
  }
  Address a, b;
  EXPECT_EQ(TZelNetAddr_NewCS(&a.handle, dotted.c_str()), ZEL_E_FAILED);
  ASSERT_EQ(TZelNetAddr_NewCS(&a.handle, colons.c_str()), ZEL_OK);
  EXPECT_EQ(Text(a.handle), L"0000:0000:0000:0000:0000:0000:0000:0000");
  ASSERT_EQ(TZelNetAddr_NewCS(&b.handle, groups.c_str()), ZEL_OK);
  EXPECT_EQ(Text(b.handle), L"ABCD:ABCD:ABCD:ABCD:ABCD:ABCD:ABCD:ABCD");
}

// The text ends right at a no-access page, so success here shows that NewSS reads no further than
// the given length of 8 or 9 characters.
TEST(NetAddrExports, NewSSReadsNoMoreThanTheLength) {
  const UnterminatedText v4(L"10.0.0.7");
  Address a;
  ASSERT_EQ(TZelNetAddr_NewSS(&a.handle, v4.Get(), 8), ZEL_OK);
  EXPECT_EQ(Text(a.handle), L"10.0.0.7");

  const UnterminatedText v6(L"fe80::1:2");
  Address b;
  ASSERT_EQ(TZelNetAddr_NewSS(&b.handle, v6.Get(), 9), ZEL_OK);
  EXPECT_EQ(Text(b.handle), L"FE80:0000:0000:0000:0000:0000:0001:0002");

  // A shorter length cuts the text; a NUL within the length ends it.
  Address c, d;
  ASSERT_EQ(TZelNetAddr_NewSS(&c.handle, L"10.0.0.1xyz", 8), ZEL_OK);
  EXPECT_EQ(Text(c.handle), L"10.0.0.1");
  // The length of 100 exceeds the literal, but the NUL after "::1" stops the read before it passes
  // the end.
  ASSERT_EQ(TZelNetAddr_NewSS(&d.handle, L"::1\0zz", 100), ZEL_OK);
  EXPECT_EQ(Text(d.handle), L"0000:0000:0000:0000:0000:0000:0000:0001");
  TZelNetAddr* e = nullptr;
  EXPECT_EQ(TZelNetAddr_NewSS(&e, L"1:2:3:4", 5), ZEL_E_FAILED);  // "1:2:3"
}

// Each null argument is refused with ZEL_E_INVALID_ARGUMENT, the -2 of the test name. The Peek
// exports give null and IsEqual gives 0 instead, and handle stays null because no New wrote it.
TEST(NetAddrExports, NullArgumentsGiveMinusTwo) {
  TZelNetAddr* handle = nullptr;
  const TZelIpAddr value{4, {10, 0, 0, 1}};
  EXPECT_EQ(TZelNetAddr_NewIP(nullptr, &value), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewIP(&handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewCS(nullptr, L"::1"), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewCS(&handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewSS(&handle, nullptr, 3), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewCP(&handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_NewCP(nullptr, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_Delete(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_SetAddress(nullptr, &value), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_GetType(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelNetAddr_PeekAddress(nullptr), nullptr);
  EXPECT_EQ(TZelNetAddr_PeekAddressString(nullptr), nullptr);
  EXPECT_EQ(TZelNetAddr_IsEqual(nullptr, nullptr), 0);
  EXPECT_EQ(handle, nullptr);
}

TEST(NetAddrExports, ValuesCopiesAndComparison) {
  // Address type 5 is neither 4 nor 6, so NewIP refuses it with ZEL_E_FAILED and leaves handle
  // null.
  TZelIpAddr bad{5, {}};
  TZelNetAddr* handle = nullptr;
  EXPECT_EQ(TZelNetAddr_NewIP(&handle, &bad), ZEL_E_FAILED);
  EXPECT_EQ(handle, nullptr);

  Address v4, v6, copy;
  ASSERT_EQ(TZelNetAddr_NewCS(&v4.handle, L"10.0.0.1"), ZEL_OK);
  // The first two groups, 0A00:0001, are the bytes 10, 0, 0, 1, the same as 10.0.0.1. So IsEqual's
  // 0 shows that the differing types keep the two apart.
  ASSERT_EQ(TZelNetAddr_NewCS(&v6.handle, L"a00:1::"), ZEL_OK);  // same first four bytes
  EXPECT_EQ(TZelNetAddr_IsEqual(v4.handle, v6.handle), 0);
  EXPECT_EQ(TZelNetAddr_IsEqual(v4.handle, nullptr), 0);

  // The copy outlives its source. The original is deleted and its handle cleared so Address does
  // not delete it twice, yet the copy still formats as 10.0.0.1.
  ASSERT_EQ(TZelNetAddr_NewCP(&copy.handle, v4.handle), ZEL_OK);
  EXPECT_EQ(TZelNetAddr_IsEqual(v4.handle, copy.handle), 1);
  TZelNetAddr_Delete(v4.handle);
  v4.handle = nullptr;
  EXPECT_EQ(Text(copy.handle), L"10.0.0.1");

  // Setting the value renews the text; a bad type is refused and changes nothing.
  EXPECT_EQ(Text(v6.handle), L"0A00:0001:0000:0000:0000:0000:0000:0000");
  const TZelIpAddr other{4, {192, 0, 2, 9}};
  // Setting an IPv4 value on a handle parsed from IPv6 switches its type to 0 and renews its text.
  ASSERT_EQ(TZelNetAddr_SetAddress(v6.handle, &other), ZEL_OK);
  EXPECT_EQ(TZelNetAddr_GetType(v6.handle), 0);
  EXPECT_EQ(Text(v6.handle), L"192.0.2.9");
  // SetAddress refuses type 5 with ZEL_E_INVALID_ARGUMENT, unlike NewIP's ZEL_E_FAILED, and keeps
  // the old value and text.
  EXPECT_EQ(TZelNetAddr_SetAddress(v6.handle, &bad), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(Text(v6.handle), L"192.0.2.9");
  const TZelIpAddr* peeked = TZelNetAddr_PeekAddress(v6.handle);
  ASSERT_NE(peeked, nullptr);
  EXPECT_EQ(peeked->type, 4);
  EXPECT_EQ(peeked->address[3], 9);
}
