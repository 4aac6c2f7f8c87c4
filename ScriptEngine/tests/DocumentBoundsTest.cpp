// The depth checks of this build against the parser itself: generated
// documents nest around a small bound, and the parser's tree tells how deep
// it went. Built into the tests of both builds of the engine.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DeepDocuments.h"
#include "ScriptEngine/DocumentBounds.h"
#include "ScriptEngine/SettingXml.h"

using namespace Kestrel::Harbor::LibSettingXml;

namespace {

constexpr std::size_t kBound = 4;

std::size_t DeepestElement(const TiXmlNode& node) {
  std::size_t deepest = 0;
  for (const TiXmlElement* child = node.FirstChildElement(); child; child = child->NextSiblingElement())
    deepest = std::max(deepest, 1 + DeepestElement(*child));
  return deepest;
}

struct Parsed {
  std::size_t depth;  // of the deepest element built, whether the parse failed or not
  bool read;          // the parser read the document without an error
};

// Parses the text as Load hands it over: zeros after it.
Parsed Parse(std::string_view text) {
  std::string buffer(text);
  buffer.append(SettingXml::kLoadPadding, '\0');
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  const char* end = document.Parse(buffer.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return {DeepestElement(document), end != nullptr && !document.Error()};
}

#ifdef KESTREL_NARROW_ENGINE
bool Readable(std::string_view) { return true; }
#else
// The wide build refuses broken UTF-8 whatever it nests.
bool Readable(std::string_view text) { return HasWholeUtf8Sequences(text); }
#endif

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      escaped += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    }
  }
  return escaped;
}

// Documents nested to a random depth around the bound, their texts, values
// and markup from the markup's bytes, then some of them cut, stretched or
// altered byte by byte. The seed is fixed.
class Documents {
 public:
  std::string Plain() { return Mutated(Noise(Below(2)) + Element(Below(kBound + 3) + 1) + Noise(Below(2))); }

  // After a declaration whose encoding holds references and other fillers.
  std::string Declared() {
    static const std::vector<std::string> kFillers = {
        "&#0;", "&#x;", "&#;", "&#256;", "&#x100;", "&#65;", "&#x55;TF-8", "UTF-8", "utf8", "Shift_JIS",
        "&amp;", "&#x", "&#", ";", "x", "\xE0", "\x80", "'", "\"", std::string(1, '\0')};
    const char quote = Below(2) == 0 ? '"' : '\'';
    std::string text = Below(8) == 0 ? "\xEF\xBB\xBF" : "";
    text += Below(2) == 0 ? "<?xml version=\"1.0\" encoding=" : "<?xml encoding=";
    text += quote;
    for (int count = Below(4); count > 0; --count) text += kFillers[Below(kFillers.size())];
    text += quote;
    text += Below(4) == 0 ? ">" : "?>";
    return text + Plain();
  }

 private:
  int Below(std::size_t limit) { return std::uniform_int_distribution<int>(0, static_cast<int>(limit) - 1)(random_); }

  std::string Byte() {
    // Bytes that UTF-8 or Shift-JIS read otherwise: 0x5C (a second byte),
    // 0xE0 (a lead byte), 0x80 and 0xFF (no lead byte); 0xA0, a blank in
    // some code pages; the zero byte that ends the text.
    static const std::string kBytes("<>/?!&#x;\"'= \t\na0-[]\0\x5C\x80\xA0\xE0\xFF", 26);
    return std::string(1, kBytes[Below(kBytes.size())]);
  }

  std::string Piece() {
    static const std::vector<std::string> kPieces = {
        "<a>", "</a>", "<a/>", "<a ", " a=\"", " x='", "&#x", "&#", "&#65;", "&#x41;", "&amp;",
        "<!--", "-->", "<![CDATA[", "]]>", "<?xml ", "<!", "\xE0\"", "\xE0'", "\xE0<"};
    return kPieces[Below(kPieces.size())];
  }

  std::string Noise(int count) {
    std::string text;
    for (; count > 0; --count) text += Below(3) == 0 ? Piece() : Byte();
    return text;
  }

  std::string Quoted() {
    const std::string quote = Below(2) == 0 ? "\"" : "'";
    return quote + Noise(Below(3)) + quote;
  }

  std::string Content() {
    switch (Below(5)) {
      case 0:
        return "<!--" + Noise(Below(3)) + "-->";
      case 1:
        return "<![CDATA[" + Noise(Below(3)) + "]]>";
      case 2:
        return "<?xml" + Noise(Below(3)) + "?>";
      default:
        return Noise(Below(3) + 1);
    }
  }

  std::string Element(int levels) {
    std::string text = "<a";
    if (Below(3) == 0) text += " a=" + Quoted();
    if (Below(4) == 0) text += " x=" + Quoted();
    if (levels == 1 && Below(3) == 0) return text + "/>";
    text += ">";
    if (Below(2) == 0) text += Content();
    if (levels > 1) {
      if (Below(4) == 0) text += Element(Below(levels - 1) + 1);
      text += Element(levels - 1);
    }
    if (Below(2) == 0) text += Content();
    return text + "</a>";
  }

  // Cuts, inserts or replaces a byte or a piece at a few places.
  std::string Mutated(std::string text) {
    for (int count = Below(4) - 1; count > 0; --count) {
      const std::size_t at = Below(text.size() + 1);
      switch (Below(3)) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, Below(2) == 0 ? Byte() : Piece());
          break;
        default:
          text.replace(at, 1, Byte());
      }
    }
    return text;
  }

  std::mt19937 random_{20251207};
};

struct Tally {
  int tooDeep = 0;     // documents the parser builds deeper than the bound
  int readWithin = 0;  // documents it reads within the bound, without an error
  int mismatches = 0;
};

// The checks must refuse what the parser builds too deep, and pass what it
// reads without an error within the bound. (They also refuse some documents
// with byte-order marks inside their markup, which the parser may read; a
// mark stands only at the start of these.)
void Compare(const std::string& generated, Tally& tally) {
  const std::string_view text(generated.c_str());  // as Load cuts it
  const Parsed parsed = Parse(text);
  const bool passes = WithinBounds(text, kBound);
  bool agrees = true;
  if (parsed.depth > kBound) {
    ++tally.tooDeep;
    agrees = !passes;
  } else if (parsed.read && Readable(text)) {
    ++tally.readWithin;
    agrees = passes;
  }
  if (!agrees && ++tally.mismatches <= 10) {
    ADD_FAILURE() << "parser depth " << parsed.depth << (parsed.read ? "" : " (failed)") << ", checks "
                  << (passes ? "pass" : "refuse") << ": " << Escaped(text);
  }
}

}  // namespace

TEST(DocumentBounds, ChecksAgreeWithTheParserOnGeneratedDocuments) {
  // The first locale of a program, the one the programs set, and two whose
  // blanks differ.
  for (const char* name : {"C", "", Kestrel::Testing::kWesternLocale, "Japanese_Japan.932"}) {
    SCOPED_TRACE(std::string("locale \"") + name + "\"");
    const Kestrel::Testing::LocaleScope locale(name);
    ASSERT_TRUE(locale.Taken());
    Documents documents;
    Tally plain;
    Tally declared;
    for (int i = 0; i < 20000; ++i) {
      Compare(documents.Plain(), plain);
      Compare(documents.Declared(), declared);
    }
    for (const Tally* tally : {&plain, &declared}) {
      EXPECT_EQ(0, tally->mismatches);
      EXPECT_GT(tally->tooDeep, 500);
      EXPECT_GT(tally->readWithin, 500);
    }
  }
}
