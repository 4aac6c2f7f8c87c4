/* Caller-side objects that ZelWin32_GetMessage and ZelWin32_ProcessEvents
   serve (C++ only). Caller and library must be built with the same compiler
   and the same Boost, since the library locks the invocation's mutex and
   calls virtual operations of these objects. */
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

struct TZelInvocation;

/* The library calls only the third virtual operation of each class; the
   second keeps it third in the table and is the caller's to use. */
class TZelWaitable {
 public:
  virtual ~TZelWaitable() = default;
  virtual void ReservedSlot() {}
  /* The Windows handle to wait on. */
  virtual HANDLE GetWaitHandle() = 0;
};

class TZelInvocationTarget {
 public:
  virtual ~TZelInvocationTarget() = default;
  virtual void ReservedSlot() {}
  /* Runs on the message-loop thread, inside the export, when the entry fires. */
  virtual void Invoke(TZelInvocation* invocation, void* arguments) = 0;
};

/* State of an invocation, changed under its lock. */
#define ZEL_INVOCATION_INVOKING 1
#define ZEL_INVOCATION_FIRED 2

/* The other threads set state to ZEL_INVOCATION_INVOKING and wait on the
   condition; firing calls the target, sets ZEL_INVOCATION_FIRED and wakes
   every waiter. */
struct TZelInvocation {
  void* word0;                        /* not read */
  TZelInvocationTarget* target;
  void* word2;                        /* not read */
  int32_t state;
  void* arguments[5];                 /* handed to the target by address */
  boost::recursive_mutex lock;
  boost::condition_variable_any condition;
};

struct TZelEventEntry {
  void* word0; /* not read */
  TZelWaitable* waitable;
  TZelInvocation* invocation;
};

/* The layout both sides rely on. Boost's recursive mutex takes 16 bytes on
   i686, so the condition follows it at 52. */
#if defined(_WIN64)
static_assert(offsetof(TZelEventEntry, waitable) == 8 && offsetof(TZelEventEntry, invocation) == 16,
              "event entry layout");
static_assert(offsetof(TZelInvocation, target) == 8 && offsetof(TZelInvocation, state) == 24 &&
                  offsetof(TZelInvocation, arguments) == 32 && offsetof(TZelInvocation, lock) == 72 &&
                  offsetof(TZelInvocation, condition) == 96,
              "invocation layout");
#else
static_assert(offsetof(TZelEventEntry, waitable) == 4 && offsetof(TZelEventEntry, invocation) == 8,
              "event entry layout");
static_assert(offsetof(TZelInvocation, target) == 4 && offsetof(TZelInvocation, state) == 12 &&
                  offsetof(TZelInvocation, arguments) == 16 && offsetof(TZelInvocation, lock) == 36 &&
                  offsetof(TZelInvocation, condition) == 52,
              "invocation layout");
#endif
