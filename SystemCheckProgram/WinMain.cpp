/*
 * Passes the entry point's command-line text to Run, whose result becomes the exit code.
 */
#include <windows.h>

#include "SystemCheckProgram/StartUp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  return Kestrel::Harbor::Gauge::Run(commandLine);
}
