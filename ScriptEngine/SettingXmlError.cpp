/*
 * Maps error codes to Japanese message formats and builds each exception's message from them. The
 * table is built once by BuildMessages. Each constructor looks up its code's format and, for the
 * argument forms, replaces the first "%s" or "%u" with the given text or number. A code missing
 * from the table gives an empty message.
 */
#include "ScriptEngine/SettingXmlError.h"

#include "ScriptEngine/TextConversion.h"

namespace Kestrel::Harbor::LibSettingXml {
namespace {

// Codes 1 to 9 name their argument in quotation marks.
tstring Quoted(const wchar_t* text) { return FromWide(std::wstring(text) + L"\"%s\""); }

// Codes 1 to 9 end in a quoted "%s" for the text constructor, and codes 13 to 19 and 21 carry a
// "%u" for the number constructor. Codes 10 to 12 and 20 have neither directive, so an argument
// leaves them unchanged.
std::map<int, tstring> BuildMessages() {
  return {
      {1, Quoted(L"XMLファイルが存在しません。")},
      {2, Quoted(L"XMLファイルのサイズが大きすぎます。")},
      {3, Quoted(L"XMLファイルのオープンに失敗しました。")},
      {4, Quoted(L"XMLファイルの読み込みに失敗しました。")},
      {5, Quoted(L"XMLファイルのパースに失敗しました。")},
      {6, Quoted(L"指定されたname属性値を持つトップのProgram要素が見つかりません。")},
      {7, Quoted(L"指定されたname属性値を持つ要素が見つかりません。")},
      {8, Quoted(L"指定されたname属性値を持つ要素は見つかりましたが、Set要素ではありません。")},
      {9, Quoted(L"指定されたname属性値を持つ要素は見つかりましたが、Program要素ではありません。")},
      {10, FromWide(L"ApplicationExitが実行されていないため、終了コードが取得できません。")},
      {11, FromWide(L"Download要素の実行中にエラーが発生しました。")},
      {12, FromWide(L"Ntp要素の実行中にエラーが発生しました。")},
      {13, FromWide(L"MessageBox APIでエラーが発生しました。GetLastError=%uld")},
      {14, FromWide(L"ShellExecute APIでエラーが発生しました。ErrorCode=%uld")},
      {15, FromWide(L"ShellExecuteEx APIでエラーが発生しました。ErrorCode=%uld")},
      {16, FromWide(L"WaitForSingleObject APIでエラーが発生しました。GetLastError=%uld")},
      {17, FromWide(L"GetVersionEx APIでエラーが発生しました。GetLastError=%uld")},
      {18, FromWide(L"GetProductInfo APIでエラーが発生しました。GetLastError=%uld")},
      {19, FromWide(L"GetModuleFileName APIでエラーが発生しました。GetLastError=%uld")},
      {20, FromWide(L"SHGetFolderPath APIでエラーが発生しました。")},
      {21, FromWide(L"ExpandEnvironmentStrings APIでエラーが発生しました。GetLastError=%uld")},
  };
}

// Replaces the first occurrence of the directive; the argument is taken
// literally, so percent signs in it stay as they are.
tstring Substitute(tstring format, const tstring& directive, const tstring& argument) {
  // Only the first match is replaced; without a match the format is returned as is. Example: a
  // format ending in "%s" in quotes, with argument "a.xml", ends in "a.xml" in quotes.
  const size_t at = format.find(directive);
  if (at != tstring::npos) format.replace(at, directive.size(), argument);
  return format;
}

}  // namespace

const std::map<int, tstring> SettingXmlErrorMessages = BuildMessages();

tstring GetMessageFormat(int code) {
  const auto found = SettingXmlErrorMessages.find(code);
  // An unknown code yields an empty format, and the message built from it is empty too.
  return found == SettingXmlErrorMessages.end() ? tstring() : found->second;
}

SettingXmlError::SettingXmlError(int code) : code(code), message(GetMessageFormat(code)) {}

// For a code whose format has no "%s", the argument is dropped and the plain format becomes the
// message.
SettingXmlError::SettingXmlError(int code, const tstring& argument)
    : code(code), message(Substitute(GetMessageFormat(code), _T("%s"), argument)) {}

// ToText turns the number into its decimal text before it replaces the first "%u".
SettingXmlError::SettingXmlError(int code, unsigned long number)
    : code(code), message(Substitute(GetMessageFormat(code), _T("%u"), ToText(number))) {}

}  // namespace Kestrel::Harbor::LibSettingXml
