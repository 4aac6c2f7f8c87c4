#pragma once
// Settings files nested near and past the depth bound, for both builds of
// the engine. The reference cases nest deeper than their bytes show: the
// parser reads "&#...;" and "&#x...;" as one character up to the next ';',
// across '<', '>' and quotes, and keeps a declared encoding only up to the
// first zero character such a reference gives.
#include <clocale>
#include <cstddef>
#include <string>
#include <vector>

namespace Kestrel::Testing {

inline std::string Repeated(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A settings file whose deepest element stands at the given level (the
// root is level 1, the top Program level 2), with a Set beside the nesting;
// the deepest element is the leaf when one is given.
inline std::string NestedTo(std::size_t level, const std::string& open = "<g>", const std::string& close = "</g>",
                            const std::string& leaf = "") {
  const std::size_t opened = level - (leaf.empty() ? 2 : 3);
  std::string text = "<S><Program name=\"Assay\"><Set name=\"x\" value=\"1\"/>";
  for (std::size_t i = 0; i < opened; ++i) text += open;
  text += leaf;
  for (std::size_t i = 0; i < opened; ++i) text += close;
  return text + "</Program></S>";
}

struct DepthCase {
  std::string what;
  std::string bytes;
  bool loads;
};

// The scan of the bytes alone counts 3 levels here; the parser builds 4.
inline const char kReferenceAcrossMarkup[] = "<a>&#x<!x;<a><a><a";

// One level read byte by byte; read as UTF-8, the lead byte 0xE0 takes the
// quote after it and ten thousand levels follow.
inline std::string LeadByteAcrossQuote() { return "<S a=\"\xE0\" z='\">" + Repeated("<b>", 10000) + "'/>"; }

inline std::vector<DepthCase> ReferenceDepthCases(std::size_t bound) {
  const std::string acrossMarkup = "&#x<!x;<e/>";
  std::vector<DepthCase> cases = {
      {"reference across markup at the bound", NestedTo(bound, "<g>", "</g>", acrossMarkup), true},
      {"reference across markup one level more", NestedTo(bound + 1, "<g>", "</g>", acrossMarkup), false},
      {"reference across quotes", "<r v=\"&#\" z='#;\">" + Repeated("<b>", 10000) + "'/>", false},
      {"references across markup", "<r>" + Repeated("&#x<-x;<b>", 12000) + "</r>", false},
      {"references that hold no markup", NestedTo(bound, "<g a=\"&#65;&#x42;&amp;\">&#x43;&#68;&lt;", "</g>"), true},
      {"a reference the parser refuses", NestedTo(bound, "<g>&#x<g>;", "</g>"), false},
  };
  // The parser keeps the declared encoding only up to its first zero
  // character: empty, it reads the document as UTF-8.
  for (const std::string encoding : {"&#0;", "&#x;", "&#;", "&#256;", "&#x100;", "&#0;Shift_JIS"}) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    cases.push_back(
        {"encoding \"" + encoding + "\", a lead byte across a quote", declaration + LeadByteAcrossQuote(), false});
  }
  return cases;
}

// The C library's locale for one scope, set as the programs set it at start;
// the parser takes its blanks from it.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : taken_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  bool Taken() const { return taken_; }

 private:
  bool taken_;
};

// Code page 1252, where 0xA0 is a blank.
inline const char kWesternLocale[] = "English_United States.1252";

// Cases for kWesternLocale: the parser steps over 0xA0 as over a blank.
inline std::vector<DepthCase> CodePageBlankCases(std::size_t bound) {
  return {
      {"a blank of the code page before the root", "\xA0" + NestedTo(bound), true},
      {"a blank of the code page before ten thousand levels", "\xA0" + NestedTo(10000), false},
      {"a blank of the code page before a quoted value", NestedTo(bound, "<g a=\xA0\"1\">", "</g>"), true},
  };
}

}  // namespace Kestrel::Testing
