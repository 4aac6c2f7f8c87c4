/*
 * Entry point: hands the program's names, its program object and the process context to
 * RunFrontEnd.
 */
#include <windows.h>

#include "CheckProgram/AssayConstants.h"
#include "CheckProgram/Program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  using namespace Kestrel::Harbor;
  return RunFrontEnd(Assay::kNames, Assay::Program(), ProcessContext(instance, commandLine));
}
