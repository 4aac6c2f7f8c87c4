#pragma once
#include <cstddef>
#include <string_view>

namespace Kestrel::Harbor::LibSettingXml {

// Checks made on a settings file's bytes before the XML parser sees them.
// The parser recurses once per element level; that is bounded here.

// True when every UTF-8 lead byte is followed by all the continuation
// bytes it announces, so that no step can pass over markup or the end.
bool HasWholeUtf8Sequences(std::string_view text);

// True when no element stands deeper than maxLevels (the root element is
// level 1). Elements are found the way the parser finds them: comments,
// CDATA sections, declarations, other markup, quoted attribute values and
// character references hold none, and in a document the parser reads as
// UTF-8 a lead byte takes its whole sequence, whatever bytes follow it;
// blanks are what the C library takes for blanks in the current locale.
// Scanning stops where the parser would stop with an error.
bool NestsWithin(std::string_view text, std::size_t maxLevels);

// The checks of this build of the engine: both bound the nesting; the wide
// build, which reads the texts as UTF-8, also needs whole sequences (the
// narrow one takes them byte for byte in the ANSI code page).
bool WithinBounds(std::string_view text, std::size_t maxLevels);

}  // namespace Kestrel::Harbor::LibSettingXml
