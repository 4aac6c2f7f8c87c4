/*
 * Parses settings-file text into 32-bit integers and doubles without using the process locale. The
 * integer parsers share DigitsValue, which builds a 64-bit magnitude digit by digit and stops as
 * soon as the value passes a limit the caller gives; ParseInt32 chooses that limit from the sign.
 * ParseDouble first checks the shape of the whole text with SkipDigits and only then hands the
 * checked ASCII to std::from_chars. Empty text, stray characters or a value out of range all give
 * no value.
 */
#include "ScriptEngine/NumberText.h"

#include <charconv>
#include <limits>
#include <string>

namespace Kestrel::Harbor::LibSettingXml {
namespace {

bool IsDigit(TCHAR c) { return c >= _T('0') && c <= _T('9'); }

// Digits of the text from position at; returns the position after them.
size_t SkipDigits(const tstring& text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Magnitude of decimal digits, or none beyond the limit.
std::optional<uint64_t> DigitsValue(const tstring& text, size_t from, uint64_t limit) {
  // Empty text, or a sign with no digits after it, gives no value.
  if (from >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = from; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(text[i] - _T('0'));
    // The check runs after each digit, so the value never goes much past the limit and cannot wrap
    // 64 bits. For example, "4294967296" passes the uint32 limit at its last digit and gives no
    // value.
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<uint32_t> ParseUnsigned32(const tstring& text) {
  const auto value = DigitsValue(text, 0, std::numeric_limits<uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<int32_t> ParseInt32(const tstring& text) {
  const bool negative = !text.empty() && text[0] == _T('-');
  const size_t from = !text.empty() && (text[0] == _T('-') || text[0] == _T('+')) ? 1 : 0;
  // A negative value may have magnitude 2^31 (2147483648), because the smallest int32 is
  // -2147483648. A positive value stops at 2147483647.
  const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  const auto value = DigitsValue(text, from, limit);
  if (!value) return std::nullopt;
  // The negation is done in 64 bits, so a magnitude of 2^31 becomes exactly -2147483648 without
  // overflow. "-0" gives 0.
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(*value)) : static_cast<int32_t>(*value);
}

std::optional<double> ParseDouble(const tstring& text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == _T('+') || text[at] == _T('-'))) ++at;
  const size_t integerEnd = SkipDigits(text, at);
  size_t end = integerEnd;
  size_t fractionDigits = 0;
  if (end < text.size() && text[end] == _T('.')) {
    const size_t fractionEnd = SkipDigits(text, end + 1);
    fractionDigits = fractionEnd - end - 1;
    end = fractionEnd;
  }
  // At least one digit is needed on one side of the point: "5." and ".5" pass, while "." and "-"
  // fail.
  if (integerEnd == at && fractionDigits == 0) return std::nullopt;
  if (end < text.size() && (text[end] == _T('e') || text[end] == _T('E'))) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == _T('+') || text[exponent] == _T('-'))) ++exponent;
    const size_t exponentEnd = SkipDigits(text, exponent);
    // An e must be followed by at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (exponentEnd == exponent) return std::nullopt;
    end = exponentEnd;
  }
  // Anything left over, such as a space or a second point, rejects the whole text.
  if (end != text.size()) return std::nullopt;

  // Only ASCII is left: hand it to the locale-free converter, which takes
  // no plus sign.
  const size_t from = text[0] == _T('+') ? 1 : 0;
  // Narrowing each TCHAR to char is exact, because only ASCII digits, signs, the point and e got
  // past the checks above.
  const std::string ascii(text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
  double value = 0;
  const auto [ptr, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // from_chars reports values it cannot represent, such as "1e999", as an error, and those give no
  // value.
  if (error != std::errc() || ptr != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

}  // namespace Kestrel::Harbor::LibSettingXml
