#pragma once
#include <map>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// Exception of the engine: a code from 1 to 21 and its formatted message.
class SettingXmlError {
 public:
  explicit SettingXmlError(int code);
  // The text replaces the "%s" directive of the code's format.
  SettingXmlError(int code, const tstring& argument);
  // The number replaces the "%u" directive, in decimal.
  SettingXmlError(int code, unsigned long number);

  int code;
  tstring message;
};

// Message format of a code; empty for a code that the table lacks.
tstring GetMessageFormat(int code);

// Code to message format, fixed for the whole process.
extern const std::map<int, tstring> SettingXmlErrorMessages;

}  // namespace Kestrel::Harbor::LibSettingXml
