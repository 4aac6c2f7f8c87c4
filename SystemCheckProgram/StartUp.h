#pragma once
// Start-up and shutdown of the OS check program around its workflow.
namespace Kestrel::Harbor::Gauge {

// The whole run for the text after the program path: 1 when the dispatch
// was reached, -1 when start-up failed before it.
int Run(const char* commandLine);

}  // namespace Kestrel::Harbor::Gauge
