// The download records of the engine object.
#include "ScriptEngine/SettingXml.h"

namespace Kestrel::Harbor::LibSettingXml {

void SettingXml::ClearHttpOption() { httpOption = TZelHttpOption{}; }
void SettingXml::ClearProxyOption() { proxyOption = TZelHttpProxyOption{}; }
void SettingXml::ClearSslOption() { sslOption = TZelHttpSslOption{}; }

}  // namespace Kestrel::Harbor::LibSettingXml
