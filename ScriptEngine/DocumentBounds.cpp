#include "ScriptEngine/DocumentBounds.h"

#include <cctype>
#include <string>
#include <utility>

namespace Kestrel::Harbor::LibSettingXml {
namespace {

// Length of the UTF-8 sequence that a byte leads, as the parser reckons it.
std::size_t SequenceLength(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

// Blanks as the parser takes them: from the C library, so in the code page
// of the locale the program has set (0xA0 is one in 1252).
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Letters as the parser sees them: every byte from 127 up counts as one.
bool IsNameStart(char c) { return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 127 || c == '_'; }

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Walks the markup the way the parser does, without recursion.
class NestingScan {
 public:
  enum class Outcome { Within, TooDeep, Malformed };

  NestingScan(std::string_view text, std::size_t maxLevels)
      : text_(text),
        maxLevels_(maxLevels),
        encoding_(StartsWith("\xEF\xBB\xBF") ? Encoding::Utf8 : Encoding::Unknown) {}

  Outcome Run() {
    std::size_t open = 0;  // elements whose content is being read
    for (;;) {
      if (open == 0) {
        // Outside every element, text other than blanks ends the parse.
        const std::size_t markup = text_.find('<', pos_);
        if (!OnlyBlanks(pos_, markup) || markup == std::string_view::npos) return Outcome::Within;
        pos_ = markup;
      } else {
        const Step step = Text('<');
        if (step != Step::Done) return Finish(step);
      }

      if (open > 0 && StartsWith("</")) {
        --open;
        if (!SkipPast(">", 2)) return Outcome::Within;
      } else if (StartsWith("<?xml", true)) {
        std::string declared;
        const Step step = Declaration(declared);
        if (step != Step::Done) return Finish(step);
        if (open == 0 && encoding_ == Encoding::Unknown) encoding_ = EncodingNamed(declared);
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->", 4)) return Outcome::Within;
      } else if (StartsWith("<![CDATA[")) {
        if (!SkipPast("]]>", 9)) return Outcome::Within;
      } else if (IsNameStart(At(pos_ + 1))) {
        if (open + 1 > maxLevels_) return Outcome::TooDeep;
        const Step step = StartTag();
        if (step == Step::Opened) {
          ++open;
        } else if (step != Step::Done) {
          return Finish(step);
        }
      } else if (!SkipPast(">", 1)) {  // any other markup runs to the next '>'
        return Outcome::Within;
      }
    }
  }

 private:
  // How the parser steps through text: from a UTF-8 lead byte over the whole
  // sequence it announces, or byte by byte. Unknown until a byte-order mark
  // or the first declaration outside the elements tells.
  enum class Encoding { Unknown, Utf8, Legacy };

  // Done: the construct ended; Opened: a start tag whose content follows;
  // End: the text ended inside it; Malformed: the parser fails here, or
  // might read it otherwise than this scan.
  enum class Step { Done, Opened, End, Malformed };

  static Outcome Finish(Step step) { return step == Step::Malformed ? Outcome::Malformed : Outcome::Within; }

  char At(std::size_t index) const { return index < text_.size() ? text_[index] : '\0'; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  bool StartsWith(std::string_view prefix, bool ignoreCase = false) const {
    if (text_.size() - pos_ < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      const char c = text_[pos_ + k];
      if ((ignoreCase ? Lower(c) : c) != prefix[k]) return false;
    }
    return true;
  }

  // Byte-order marks (and U+FFFE, U+FFFF) count as blanks to the parser
  // only when it reads UTF-8.
  bool IsMarkLike(std::size_t index) const {
    return At(index) == '\xEF' &&
           ((At(index + 1) == '\xBB' && At(index + 2) == '\xBF') ||
            (At(index + 1) == '\xBF' && (At(index + 2) == '\xBE' || At(index + 2) == '\xBF')));
  }

  bool OnlyBlanks(std::size_t from, std::size_t to) const {
    if (to == std::string_view::npos) to = text_.size();
    for (std::size_t k = from; k < to;) {
      if (IsMarkLike(k)) {
        k += 3;
      } else if (IsBlank(text_[k])) {
        ++k;
      } else {
        return false;
      }
    }
    return true;
  }

  // Moves past the first end found from the given offset after pos_ on.
  bool SkipPast(std::string_view end, std::size_t from) {
    const std::size_t found = text_.find(end, pos_ + from);
    if (found == std::string_view::npos) return false;
    pos_ = found + end.size();
    return true;
  }

  // Blanks inside a tag; false at a mark that the parser may take either
  // for a blank or for part of a name.
  bool SkipTagBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    return !IsMarkLike(pos_);
  }

  void SkipName() {
    while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
  }

  // The parser keeps the name as a C string: up to its first zero, which a
  // reference such as "&#0;" or "&#x100;" gives.
  static Encoding EncodingNamed(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    std::string lower;
    for (const char c : name) lower += Lower(c);
    const bool utf8 = name.empty() || lower.compare(0, 5, "utf-8") == 0 || lower.compare(0, 4, "utf8") == 0;
    return utf8 ? Encoding::Utf8 : Encoding::Legacy;
  }

  // Character data up to the end byte, read as the parser reads it: a
  // character reference "&#...;" or "&#x...;" runs to the next ';' whatever
  // stands between, and in UTF-8 a lead byte takes its whole sequence. A
  // quote as the end is passed; '<' is not. The value the parser keeps is
  // added to value when one is given.
  Step Text(char end, std::string* value = nullptr) {
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c == end) {
        if (end != '<') ++pos_;
        return Step::Done;
      }
      if (c == '&') {
        if (!Reference(value)) return Step::Malformed;
        continue;
      }
      const std::size_t length = encoding_ == Encoding::Utf8 ? SequenceLength(static_cast<unsigned char>(c)) : 1;
      if (value) value->append(text_.substr(pos_, length));
      pos_ += length;
    }
    return Step::End;
  }

  // pos_ at '&'; false where the parser fails on the reference.
  bool Reference(std::string* value) {
    if (At(pos_ + 1) == '#' && At(pos_ + 2) != '\0') {
      const bool hex = At(pos_ + 2) == 'x';
      if (hex && At(pos_ + 3) == '\0') return false;
      const std::size_t close = text_.find(';', pos_ + (hex ? 3 : 2));
      if (close == std::string_view::npos) return false;
      // Digits are read back from the ';' to the nearest 'x' or '#'.
      unsigned long code = 0;
      unsigned long place = 1;
      for (std::size_t k = close - 1; text_[k] != (hex ? 'x' : '#'); --k, place *= hex ? 16 : 10) {
        const char c = text_[k];
        if (!(hex ? IsHexDigit(c) : IsDigit(c))) return false;
        code += place * static_cast<unsigned long>(IsDigit(c) ? c - '0' : Lower(c) - 'a' + 10);
      }
      if (value) *value += static_cast<char>(code);
      pos_ = close + 1;
      return true;
    }
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, character] : kNamed) {
      if (StartsWith(name)) {
        if (value) *value += character;
        pos_ += name.size();
        return true;
      }
    }
    ++pos_;  // a lone '&' is dropped
    return true;
  }

  // name = value, with the value quoted or bare; pos_ at the name.
  Step Attribute(std::string* value = nullptr) {
    if (!IsNameStart(At(pos_))) return Step::Malformed;
    SkipName();
    if (!SkipTagBlanks()) return Step::Malformed;
    if (AtEnd()) return Step::End;
    if (text_[pos_] != '=') return Step::Malformed;
    ++pos_;
    if (!SkipTagBlanks()) return Step::Malformed;
    if (AtEnd()) return Step::End;
    const char quote = text_[pos_];
    if (value) value->clear();
    if (quote == '"' || quote == '\'') {
      ++pos_;
      return Text(quote, value);
    }
    for (; !AtEnd() && !IsBlank(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>'; ++pos_) {
      if (text_[pos_] == '"' || text_[pos_] == '\'') return Step::Malformed;
      if (value) *value += text_[pos_];
    }
    return Step::Done;
  }

  // pos_ at "<name".
  Step StartTag() {
    ++pos_;
    if (IsMarkLike(pos_)) return Step::Malformed;
    SkipName();
    for (;;) {
      if (!SkipTagBlanks()) return Step::Malformed;
      if (AtEnd()) return Step::End;
      if (text_[pos_] == '/') {
        if (At(++pos_) != '>') return AtEnd() ? Step::End : Step::Malformed;
        ++pos_;
        return Step::Done;
      }
      if (text_[pos_] == '>') {
        ++pos_;
        return Step::Opened;
      }
      const Step step = Attribute();
      if (step != Step::Done) return step;
    }
  }

  // pos_ at "<?xml": only version, encoding and standalone are read as
  // attributes; anything else runs to the next blank or '>'. The last
  // encoding value goes to encoding.
  Step Declaration(std::string& encoding) {
    pos_ += 5;
    while (!AtEnd()) {
      if (text_[pos_] == '>') {
        ++pos_;
        return Step::Done;
      }
      if (!SkipTagBlanks()) return Step::Malformed;
      if (AtEnd()) break;
      if (StartsWith("version", true) || StartsWith("standalone", true)) {
        const Step step = Attribute();
        if (step != Step::Done) return step;
      } else if (StartsWith("encoding", true)) {
        const Step step = Attribute(&encoding);
        if (step != Step::Done) return step;
      } else {
        while (!AtEnd() && text_[pos_] != '>' && !IsBlank(text_[pos_])) ++pos_;
      }
    }
    return Step::End;
  }

  std::string_view text_;
  std::size_t maxLevels_;
  std::size_t pos_ = 0;
  Encoding encoding_;
};

}  // namespace

bool HasWholeUtf8Sequences(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool NestsWithin(std::string_view text, std::size_t maxLevels) {
  return NestingScan(text, maxLevels).Run() == NestingScan::Outcome::Within;
}

bool WithinBounds(std::string_view text, std::size_t maxLevels) {
#ifndef KESTREL_NARROW_ENGINE
  if (!HasWholeUtf8Sequences(text)) return false;
#endif
  return NestsWithin(text, maxLevels);
}

}  // namespace Kestrel::Harbor::LibSettingXml
