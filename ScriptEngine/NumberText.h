#pragma once
// Numbers written in settings-file text. The parsing ignores the process
// locale: the front ends set it from the environment, and a decimal comma
// must not change what a settings file means.
#include <cstdint>
#include <optional>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// Decimal digits only, the whole text, within 32 bits.
std::optional<uint32_t> ParseUnsigned32(const tstring& text);
// An optional sign and decimal digits, the whole text, within 32 bits.
std::optional<int32_t> ParseInt32(const tstring& text);
// Optional sign, digits with an optional point and fraction, optional
// exponent, and nothing else.
std::optional<double> ParseDouble(const tstring& text);

}  // namespace Kestrel::Harbor::LibSettingXml
