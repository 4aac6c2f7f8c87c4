// ZelBase64_Encode and ZelBase64_Decode through Ambry.dll's import library.
#include <gtest/gtest.h>

#include <string>

#include "UtilityLibrary/Ambry.h"

namespace {

// Asks for the length with a null buffer, then encodes into a buffer of that size.
std::string Encode(const std::string& data, int32_t lineLength) {
  // Any starting value works. With a null buffer the call returns -15 and writes the needed length
  // into size.
  uint32_t size = 12345;
  EXPECT_EQ(ZelBase64_Encode(data.data(), static_cast<int32_t>(data.size()), lineLength, nullptr, &size), -15);
  std::string text(size, '\0');
  const uint32_t needed = size;
  EXPECT_EQ(ZelBase64_Encode(data.data(), static_cast<int32_t>(data.size()), lineLength, &text[0], &size), 0);
  EXPECT_EQ(size, needed);
  return text;
}

std::string Decode(const std::string& text) {
  uint32_t size = 0;
  EXPECT_EQ(ZelBase64_Decode(text.c_str(), nullptr, &size), -15);
  std::string bytes(size, '\0');
  // An empty result has no buffer to pass, so the second call is again a length query and returns
  // -15.
  EXPECT_EQ(ZelBase64_Decode(text.c_str(), bytes.empty() ? nullptr : &bytes[0], &size), bytes.empty() ? -15 : 0);
  EXPECT_EQ(size, bytes.size());
  return bytes;
}

std::string Bytes(size_t count) {
  std::string bytes;
  // A repeatable spread of byte values.
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  return bytes;
}

TEST(Base64Export, EncodesRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [data, text] : vectors) {
    EXPECT_EQ(Encode(data, 0), text);
    EXPECT_EQ(Decode(text), data);
  }
}

TEST(Base64Export, BreaksLinesWithoutATrailingBreak) {
  const std::string text = Encode(Bytes(100), 64);
  // 100 bytes give 136 characters (34 groups of 4), plus breaks at positions 64 and 129, which
  // makes 138.
  ASSERT_EQ(text.size(), 138u);
  EXPECT_EQ(text[64], '\n');
  EXPECT_EQ(text[129], '\n');
  EXPECT_EQ(text.find('\n', 65), 129u);
  EXPECT_NE(text.back(), '\n');
  // A text that fills its last line exactly ends without a break as well.
  EXPECT_EQ(Encode(Bytes(48), 64).find('\n'), std::string::npos);
  // Both 0 and -1 mean no line breaks.
  for (int32_t oneLine : {0, -1}) EXPECT_EQ(Encode(Bytes(100), oneLine).find('\n'), std::string::npos);
}

TEST(Base64Export, RoundTripsEveryLengthAndLineLength) {
  for (size_t length : {1u, 2u, 3u, 57u, 64u, 1000u}) {
    for (int32_t lineLength : {0, 4, 64, 76}) {
      const std::string data = Bytes(length);
      EXPECT_EQ(Decode(Encode(data, lineLength)), data) << length << " / " << lineLength;
    }
  }
}

TEST(Base64Export, DecodingSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(Decode("Zm9v\nYm\r\nF y \t"), "foobar");
  EXPECT_EQ(Decode(" Zm 9v YmE= "), "fooba");
  // Nothing here is in the alphabet, so decoding yields no bytes and takes the empty path of
  // Decode.
  EXPECT_EQ(Decode("***"), "");
}

TEST(Base64Export, EmptyDataAndSmallBuffers) {
  const char data[] = "foobar";
  uint32_t size = 99;
  // Empty data still answers a length query with -15, and sets size to 0.
  EXPECT_EQ(ZelBase64_Encode(data, 0, 0, nullptr, &size), -15);
  EXPECT_EQ(size, 0u);
  char buffer[16] = {};
  size = sizeof(buffer);
  EXPECT_EQ(ZelBase64_Encode(data, 0, 64, buffer, &size), 0);
  EXPECT_EQ(size, 0u);

  size = 7;
  // Six bytes need 8 characters. A 7-character buffer gets -15 and the needed size of 8.
  EXPECT_EQ(ZelBase64_Encode(data, 6, 0, buffer, &size), -15);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer[0], '\0');  // nothing written into a buffer that is too small
  size = 5;
  // Eight characters decode to six bytes, so a 5-byte buffer is refused with -15 and size is set
  // to 6.
  EXPECT_EQ(ZelBase64_Decode("Zm9vYmFy", buffer, &size), -15);
  EXPECT_EQ(size, 6u);
}

TEST(Base64Export, RefusesMissingArguments) {
  char buffer[16];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(ZelBase64_Encode(nullptr, 3, 0, buffer, &size), -2);
  EXPECT_EQ(ZelBase64_Encode("abc", -1, 0, buffer, &size), -2);
  EXPECT_EQ(ZelBase64_Encode("abc", 3, 0, buffer, nullptr), -2);
  EXPECT_EQ(ZelBase64_Decode(nullptr, buffer, &size), -2);
  EXPECT_EQ(ZelBase64_Decode("Zm9v", buffer, nullptr), -2);
  // Every refused call returned -2 and left size as it was.
  EXPECT_EQ(size, sizeof(buffer));
}

}  // namespace
