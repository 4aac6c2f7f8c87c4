#pragma once
// Names of the OS check program.
namespace Kestrel::Harbor::Gauge {

constexpr const char* kProgramName = "Gauge";
constexpr const char* kResourceLibrary = "GaugeResource.dll";
constexpr const char* kSettingsFile = "Gauge.xml";
constexpr const char* kNameTag = "Gauger";
constexpr const char* kDinghyName = "Dinghy";
constexpr const char* kSkiffName = "Skiff";

// Templates, icon and strings of the resource library.
constexpr WORD kLoaderTemplateId = 1102;
constexpr WORD kProgressTemplateId = 1103;
constexpr WORD kWaitExitTemplateId = 1104;
constexpr int kStartedText = 1111;
constexpr int kStartFailedText = 1112;
constexpr int kCloseCaption = 1204;
constexpr int kCloseText = 1205;
constexpr int kCancelCaption = 1206;
constexpr int kCancelText = 1207;
constexpr int kNoExecCaption = 1208;
constexpr int kNoExecText = 1209;

}  // namespace Kestrel::Harbor::Gauge
