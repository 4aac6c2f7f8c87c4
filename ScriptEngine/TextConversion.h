#pragma once
// Conversions between the engine's text type and the document's bytes.
#include <string>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// Text of the parsed document (UTF-8 in the wide build, the ANSI code page
// taken byte for byte in the narrow build); null gives empty text.
tstring FromDocument(const char* text);
// A name handed to the parser (ANSI code page).
std::string ToDocumentName(const tstring& name);
// A wide literal in the engine's text type.
tstring FromWide(const std::wstring& text);
// Decimal text of a number.
tstring ToText(unsigned long number);
// The text with every "\n" (backslash, n) turned into a line break; in the
// narrow build a backslash that is the second byte of a double-byte
// character starts none.
tstring WithLineBreaks(const tstring& text);
// Position of the last backslash; in the narrow build the second bytes of
// double-byte characters are skipped. npos when there is none.
size_t FindLastBackslash(const tstring& path);

}  // namespace Kestrel::Harbor::LibSettingXml
