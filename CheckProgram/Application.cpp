// The process's one application object, with the system's answers.
#include "CheckProgram/Program.h"
#include "CheckProgram/Utils.h"

namespace Kestrel::Harbor::Assay {

Utils Application;

AssayProgram& Program() {
  static AssayProgram program(Application);
  return program;
}

}  // namespace Kestrel::Harbor::Assay
