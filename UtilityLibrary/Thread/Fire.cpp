/*
 * Runs the target of one invocation that is waiting to be fired. The state check, the call and the
 * change to fired all happen under the invocation's lock, and then every waiter on its condition
 * is woken.
 */
#include "UtilityLibrary/Thread/Fire.h"

#include <mutex>

#include "UtilityLibrary/Interface/ZelEventEntry.h"
#include "UtilityLibrary/Thread/ContextSwitchException.h"

namespace Kestrel::Thread {

void Fire(TZelInvocation& invocation) {
  std::lock_guard<boost::recursive_mutex> held(invocation.lock);
  if (invocation.state != ZEL_INVOCATION_INVOKING) throw ContextSwitchException();
  invocation.target->Invoke(&invocation, invocation.arguments);
  std::lock_guard<boost::recursive_mutex> again(invocation.lock);
  invocation.state = ZEL_INVOCATION_FIRED;
  invocation.condition.notify_all();
}

}  // namespace Kestrel::Thread
