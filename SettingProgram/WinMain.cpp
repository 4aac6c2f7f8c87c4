#include <windows.h>

#include "SettingProgram/StartUp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  return Kestrel::Harbor::Fettle::Run(instance, commandLine);
}
