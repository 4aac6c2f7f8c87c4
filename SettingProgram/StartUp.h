#pragma once
#include <windows.h>

// Start-up and shutdown of the setting program around its workflow.
namespace Kestrel::Harbor::Fettle {

// The whole run: 1 when the workflow ran, -1 when start-up failed before it.
int Run(HINSTANCE instance, const wchar_t* commandLine);

}  // namespace Kestrel::Harbor::Fettle
