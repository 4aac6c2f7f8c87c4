/*
 * Defines the shared resource tables and module, which RunFrontEnd loads and initialises.
 */
#include "CheckProgram/Common/ProgramGlobals.h"

namespace Kestrel::Harbor {

ResourceStringTable CommonResourceStrings;
ResourceStringTable OwnResourceStrings;
Window::AppModule Module;

}  // namespace Kestrel::Harbor
