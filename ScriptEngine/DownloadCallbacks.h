#pragma once
// Callbacks that a front end hands to the download workers through the
// engine object. They run on the worker threads, up to eight at a time.
#include "NetworkClient/Download.h"

namespace Kestrel::Harbor::LibSettingXml {

// Events of NotifyEventCallback.
enum NotifyEvent : int {
  kNotifyNextUri = 1,      // the worker takes up its next Uri entry
  kNotifyNextAddress = 2,  // the download tries the next resolved address
};

// The event, the worker's current Uri entry and the user data; the answer
// is not used.
using NotifyEventCallback = bool (*)(int event, const wchar_t* uri, void* user);
using LibHarbor::DownloadCredentialCallback;
using LibHarbor::DownloadProgressCallback;

// For a callback that waits on the user: true once the element has aborted
// the download worker that calls it. False on any other thread.
bool CallingWorkerAborted();

}  // namespace Kestrel::Harbor::LibSettingXml
