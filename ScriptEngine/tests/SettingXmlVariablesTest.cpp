/*
 * Tests how the settings engine expands placeholders in text: version placeholders written with
 * doubled percent signs, environment variables, and CSIDL folder names. The fixture fills the
 * version table by hand and sets three environment variables, so one table of cases can check
 * every kind of expansion. Further tests check that attribute text is cut to 512 UTF-16 units
 * before it is expanded. They also check how SetVersionVariables fills the version table, from a
 * "version" setting when the file has one and from the program's own file version when it does
 * not.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "NetworkClient/FileUtility.h"
#include "NetworkClient/PathUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using Kestrel::Testing::TempFolder;

namespace {

// Drops a single trailing backslash only, so the expected text matches expanded folder names,
// which carry none (for example "C:\Temp\" becomes "C:\Temp").
std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring TempFolderPath() {
  wchar_t buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  return WithoutTrailingBackslash(buffer);
}

std::wstring KnownFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, buffer);
  return buffer;
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH] = {};
  GetWindowsDirectoryW(buffer, MAX_PATH);
  return buffer;
}

class Versioned : public ::testing::Test {
 protected:
  void SetUp() override {
    // KESTREL_SELF names itself and KESTREL_A names KESTREL_B, to check that a value naming
    // another variable is followed while a value naming itself is put in only once.
    SetEnvironmentVariableW(L"KESTREL_SELF", L"<%KESTREL_SELF%>");
    SetEnvironmentVariableW(L"KESTREL_A", L"%KESTREL_B%");
    SetEnvironmentVariableW(L"KESTREL_B", L"b");
    // %%Build%% maps to text that holds its own placeholder, so repeated replacement would never
    // stop.
    xml.versionVariables = {{L"%%Major%%", L"1"}, {L"%%Minor%%", L"2"}, {L"%%Revision%%", L"3"},
                            {L"%%Build%%", L"%%Build%%4"}};
  }
  SettingXml xml;
};

// The first call asks for the size, which counts the terminating null because the length is -1.
// pop_back removes that null, so "ab" needs 3 bytes and yields a string of 2.
std::string Utf8(const std::wstring& text) {
  std::string bytes(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr,
                                                            nullptr)),
                    '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

}  // namespace

TEST_F(Versioned, ExpansionTable) {
  struct Case {
    std::wstring text;
    std::wstring expanded;
  } cases[] = {
      {L"no placeholders at all", L"no placeholders at all"},
      {L"v%%Major%%.%%Minor%%", L"v1.2"},
      {L"%%Revision%%-%%Revision%%", L"3-3"},
      {L"%%Patch%%", L"%%Patch%%"},
      {L"%%Build%%", L"%%Build%%4"},  // a value holding its own placeholder is put in once
      {L"%temp%\\x", TempFolderPath() + L"\\x"},
      {L"%TEMP%|%Temp%", TempFolderPath() + L"|" + TempFolderPath()},
      {L"%SystemRoot%", WindowsFolder()},
      {L"%NoSuchVariable%", L"%NoSuchVariable%"},
      {L"%CSIDL_PROGRAM_FILES%", WithoutTrailingBackslash(KnownFolder(CSIDL_PROGRAM_FILES))},
      {L"%csidl_program_files%\\app", WithoutTrailingBackslash(KnownFolder(CSIDL_PROGRAM_FILES)) + L"\\app"},
      {L"%CSIDL_APPDATA%", WithoutTrailingBackslash(KnownFolder(CSIDL_APPDATA))},
      {L"[%CSIDL_FONTS%]", L"[]"},
      {L"%KESTREL_SELF%", L"<%KESTREL_SELF%>"},
      {L"%KESTREL_SELF%%KESTREL_SELF%", L"<%KESTREL_SELF%><%KESTREL_SELF%>"},
      {L"%KESTREL_A% %KESTREL_B%", L"b b"},
      {L"100% sure", L"100% sure"},
  };
  // Streaming the case's text means a failure reports which input went wrong.
  for (const Case& c : cases) EXPECT_EQ(c.expanded, xml.ExtendVariables(c.text)) << c.text;
}

TEST_F(Versioned, ReadAttributeTextCutsTo512UnitsBeforeExpanding) {
  EXPECT_EQ(L"", xml.ReadAttributeText(nullptr));
  // With no length given, 600 ASCII bytes become 600 UTF-16 units, and only the first 512 are
  // kept.
  EXPECT_EQ(std::wstring(512, L'x'), xml.ReadAttributeText(std::string(600, 'x').c_str()));
  // Each of these characters is three UTF-8 bytes but one UTF-16 unit.
  EXPECT_EQ(std::wstring(512, L'\u3042'), xml.ReadAttributeText(Utf8(std::wstring(600, L'\u3042')).c_str()));
  // The limit cuts the placeholder, which is then left alone.
  const std::string cut = std::string(508, 'x') + "%TEMP%";
  // 508 + 6 = 514 units, so the cut keeps "%TEM"; with no closing percent sign there is nothing
  // left to expand.
  EXPECT_EQ(std::wstring(508, L'x') + L"%TEM", xml.ReadAttributeText(cut.c_str()));
  EXPECT_EQ(L"v1.2", xml.ReadAttributeText("v%%Major%%.%%Minor%%"));
}

// The version is split on dots. At least four pieces are needed, pieces after the fourth are
// dropped, and empty pieces are kept as empty values.
TEST(SettingXmlVersion, VersionVariablesFromTheSetValue) {
  struct Case {
    std::string version;
    bool set;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {"1.2.3.4", true, {L"1", L"2", L"3", L"4"}},
      {"5.6.7.8.9", true, {L"5", L"6", L"7", L"8"}},
      {"1..3.4", true, {L"1", L"", L"3", L"4"}},
      {"1.2.3", false, {}},
      {"", false, {}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SettingXml xml;
    // The setting sits in the "operatorToolInfo" tool of the "Assay" program, which topProgramName
    // then selects.
    xml.xmlFileName = folder.Write(L"v.xml", "<S><Program name=\"Assay\"><Tool name=\"operatorToolInfo\">"
                                             "<Set name=\"version\" value=\"" + c.version + "\"/></Tool>"
                                             "</Program></S>");
    xml.Load();
    xml.topProgramName = L"Assay";
    EXPECT_EQ(c.set, xml.SetVersionVariables()) << c.version;
    if (!c.set) {
      EXPECT_TRUE(xml.versionVariables.empty());
      continue;
    }
    EXPECT_EQ(c.pieces[0], xml.versionVariables[L"%%Major%%"]);
    EXPECT_EQ(c.pieces[1], xml.versionVariables[L"%%Minor%%"]);
    EXPECT_EQ(c.pieces[2], xml.versionVariables[L"%%Revision%%"]);
    EXPECT_EQ(c.pieces[3], xml.versionVariables[L"%%Build%%"]);
    // operator[] inserts missing keys, so the size check also proves that no key was misspelled
    // above.
    EXPECT_EQ(4u, xml.versionVariables.size());
  }
}

TEST(SettingXmlVersion, WithoutTheSetValueTheProgramFileVersionIsUsed) {
  // This test program carries FILEVERSION 3,1,4,15.
  TempFolder folder;
  SettingXml xml;
  xml.xmlFileName = folder.Write(L"nov.xml", "<S><Program name=\"Assay\"><Set name=\"x\" value=\"%%Major%%.%%Build%%\"/>"
                                             "</Program></S>");
  xml.Load();
  xml.topProgramName = L"Assay";
  ASSERT_TRUE(xml.SetVersionVariables());
  // Major is 3 and Build is 15 in FILEVERSION 3,1,4,15, which gives "3.15".
  EXPECT_EQ(L"3.15", xml.GetValue(L"x"));
}
