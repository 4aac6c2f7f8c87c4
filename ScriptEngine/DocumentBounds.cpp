#include "ScriptEngine/DocumentBounds.h"

namespace Kestrel::Harbor::LibSettingXml {
namespace {

// Length of the UTF-8 sequence that a byte leads, as the parser reckons it.
std::size_t SequenceLength(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

  NestingScan(std::string_view text, std::size_t maxLevels) : text_(text), maxLevels_(maxLevels) {}

  Outcome Run() {
    std::size_t open = 0;  // elements whose content is being read
    for (;;) {
      const std::size_t markup = text_.find('<', pos_);
      // Outside every element, text other than blanks ends the parse.
      if (open == 0 && !OnlyBlanks(pos_, markup)) return Outcome::Within;
      if (markup == std::string_view::npos) return Outcome::Within;
      pos_ = markup;

      if (open > 0 && StartsWith("</")) {
        --open;
        if (!SkipPast(">", 2)) return Outcome::Within;
      } else if (StartsWith("<?xml", true)) {
        const Step step = Declaration();
        if (step != Step::Done) return Finish(step);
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

  // name = value, with the value quoted or bare; pos_ at the name.
  Step Attribute() {
    if (!IsNameStart(At(pos_))) return Step::Malformed;
    SkipName();
    if (!SkipTagBlanks()) return Step::Malformed;
    if (AtEnd()) return Step::End;
    if (text_[pos_] != '=') return Step::Malformed;
    ++pos_;
    if (!SkipTagBlanks()) return Step::Malformed;
    if (AtEnd()) return Step::End;
    const char quote = text_[pos_];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = text_.find(quote, pos_ + 1);
      if (close == std::string_view::npos) return Step::End;
      pos_ = close + 1;
      return Step::Done;
    }
    for (; !AtEnd() && !IsBlank(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>'; ++pos_) {
      if (text_[pos_] == '"' || text_[pos_] == '\'') return Step::Malformed;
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
  // attributes; anything else runs to the next blank or '>'.
  Step Declaration() {
    pos_ += 5;
    while (!AtEnd()) {
      if (text_[pos_] == '>') {
        ++pos_;
        return Step::Done;
      }
      if (!SkipTagBlanks()) return Step::Malformed;
      if (AtEnd()) break;
      if (StartsWith("version", true) || StartsWith("encoding", true) || StartsWith("standalone", true)) {
        const Step step = Attribute();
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

}  // namespace Kestrel::Harbor::LibSettingXml
