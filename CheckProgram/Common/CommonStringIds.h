#pragma once
// Ids of the strings that every program's resource table holds: the close
// and cancel questions and the error box of a start without --exec.
namespace Kestrel::Harbor {

constexpr int kCloseCaption = 1204;
constexpr int kCloseText = 1205;
constexpr int kCancelCaption = 1206;
constexpr int kCancelText = 1207;
constexpr int kNoExecCaption = 1208;
constexpr int kNoExecText = 1209;

}  // namespace Kestrel::Harbor
