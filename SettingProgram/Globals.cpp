/*
 * Defines the single application object shared by start-up and the workflow.
 */
#include "SettingProgram/Globals.h"

namespace Kestrel::Harbor::Fettle {

Utils Application;

}  // namespace Kestrel::Harbor::Fettle
