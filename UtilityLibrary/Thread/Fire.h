#pragma once

struct TZelInvocation;

namespace Kestrel::Thread {

// Calls the invocation's target under its lock, then marks it fired and wakes
// its waiters. Throws ContextSwitchException when it is not invoking.
void Fire(TZelInvocation& invocation);

}  // namespace Kestrel::Thread
