// ZelWin32_GetMessage and ZelWin32_ProcessEvents through the import library,
// with caller-side entries over real events and a message-only window.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "UtilityLibrary/Ambry.h"
#include "UtilityLibrary/Interface/ZelEventEntry.h"

namespace {

// Wraps a Win32 event as a waitable and counts in asked how often its handle is requested, which
// shows whether a call looked at this entry at all.
class EventWaitable : public TZelWaitable {
 public:
  // With manualReset true the event stays signalled after a wait takes it, so the same entry is
  // signalled again after firing; with false the wait resets it.
  explicit EventWaitable(bool manualReset) : event_(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
  ~EventWaitable() override { CloseHandle(event_); }
  HANDLE GetWaitHandle() override {
    ++asked;
    return event_;
  }
  void Signal() { SetEvent(event_); }
  int asked = 0;

 private:
  HANDLE event_;
};

// Records each firing: how many times, on which thread, and whether the arguments passed are the
// invocation's own. Setting throws makes it throw after recording, to show that the export keeps
// the exception in.
class RecordingTarget : public TZelInvocationTarget {
 public:
  void Invoke(TZelInvocation* invocation, void* arguments) override {
    ++fired;
    firedOn = GetCurrentThreadId();
    sawArguments = arguments == invocation->arguments;
    if (throws) throw std::runtime_error("target failed");
  }
  int fired = 0;
  DWORD firedOn = 0;
  bool sawArguments = false;
  bool throws = false;
};

// One entry with its own event, target and invocation.
struct Entry {
  // An Entry points into itself (invocation to target, record to waitable and invocation), so it
  // must not move once built, which is why MakeEntries keeps each one behind a unique_ptr. The
  // state starts as ZEL_INVOCATION_INVOKING, the state the worker test also sets before
  // signalling.
  explicit Entry(bool manualReset = false) : waitable(manualReset) {
    invocation.target = &target;
    invocation.state = ZEL_INVOCATION_INVOKING;
    record.waitable = &waitable;
    record.invocation = &invocation;
  }
  EventWaitable waitable;
  RecordingTarget target;
  TZelInvocation invocation{};
  TZelEventEntry record{};
};

std::vector<TZelEventEntry*> Records(std::vector<std::unique_ptr<Entry>>& entries) {
  std::vector<TZelEventEntry*> records;
  for (auto& entry : entries) records.push_back(&entry->record);
  return records;
}

std::vector<std::unique_ptr<Entry>> MakeEntries(size_t count) {
  std::vector<std::unique_ptr<Entry>> entries;
  for (size_t i = 0; i < count; ++i) entries.push_back(std::make_unique<Entry>());
  return entries;
}

// A message-only window (parent HWND_MESSAGE) of the system STATIC class, giving PostMessageW a
// target without showing anything.
class MessageWindow {
 public:
  MessageWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~MessageWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

constexpr UINT kProbe = WM_APP + 17;

// The message is posted before the event is signalled, yet one call fires the entry and still
// returns the message with 1. Firing does not use up the queued message.
TEST(MessageWait, SignalledEntryFiresBeforeAPostedMessage) {
  MessageWindow window;
  ASSERT_NE(window.get(), nullptr);
  Entry entry;
  TZelEventEntry* records[] = {&entry.record};
  ASSERT_TRUE(PostMessageW(window.get(), kProbe, 5, 6));
  entry.waitable.Signal();

  MSG msg{};
  ASSERT_EQ(ZelWin32_GetMessage(1, records, &msg, nullptr, 0, 0), 1);
  EXPECT_EQ(entry.target.fired, 1);
  EXPECT_TRUE(entry.target.sawArguments);
  EXPECT_EQ(entry.invocation.state, ZEL_INVOCATION_FIRED);
  EXPECT_EQ(msg.hwnd, window.get());
  EXPECT_EQ(msg.message, kProbe);
  EXPECT_EQ(msg.wParam, 5u);
}

// The worker holds the invocation lock while it arms and signals the entry, and the condition wait
// releases that lock so the loop thread can fire. WM_QUIT is posted only once the state reads
// ZEL_INVOCATION_FIRED, so GetMessage returns 0 after firing on its own thread.
TEST(MessageWait, WorkerWaitsForTheLoopThreadToFireThenEndsTheLoop) {
  Entry entry;
  entry.invocation.state = 0;
  TZelEventEntry* records[] = {&entry.record};
  const DWORD loopThread = GetCurrentThreadId();
  MSG warmUp;
  PeekMessageW(&warmUp, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists

  std::thread worker([&] {
    boost::unique_lock<boost::recursive_mutex> held(entry.invocation.lock);
    entry.invocation.state = ZEL_INVOCATION_INVOKING;
    entry.waitable.Signal();
    entry.invocation.condition.wait(held, [&] { return entry.invocation.state == ZEL_INVOCATION_FIRED; });
    PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
  });
  MSG msg{};
  const int result = ZelWin32_GetMessage(1, records, &msg, nullptr, 0, 0);
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(entry.target.fired, 1);
  EXPECT_EQ(entry.target.firedOn, loopThread);
}

// Sixty-four entries are made but the first calls pass 63: entry 62 fires alone, and entry 0's
// handle is asked once in the call. Passing 64 makes both exports return 160 before any handle is
// requested, as entry 63's count of 0 shows.
TEST(MessageWait, SixtyThreeEntriesWorkAndSixtyFourAreRefusedUnasked) {
  auto entries = MakeEntries(64);
  std::vector<TZelEventEntry*> records = Records(entries);
  entries[62]->waitable.Signal();
  EXPECT_EQ(ZelWin32_ProcessEvents(63, records.data()), 1);
  EXPECT_EQ(entries[62]->target.fired, 1);
  EXPECT_EQ(entries[0]->target.fired, 0);
  EXPECT_EQ(entries[0]->waitable.asked, 1);

  entries[61]->waitable.Signal();
  MSG msg{};
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0));
  EXPECT_EQ(ZelWin32_GetMessage(63, records.data(), &msg, nullptr, 0, 0), 1);
  EXPECT_EQ(entries[61]->target.fired, 1);
  EXPECT_EQ(msg.message, kProbe);

  EXPECT_EQ(ZelWin32_ProcessEvents(64, records.data()), 160);
  EXPECT_EQ(ZelWin32_GetMessage(64, records.data(), &msg, nullptr, 0, 0), 160);
  EXPECT_EQ(entries[63]->waitable.asked, 0);
}

// With nothing signalled, ProcessEvents returns 0 and leaves the posted message in place; a count
// of 0 or null records also return 0. PM_REMOVE then takes the message back so it cannot reach a
// later test on this thread.
TEST(MessageWait, PollWithoutSignalLeavesTheQueueAlone) {
  auto entries = MakeEntries(3);
  std::vector<TZelEventEntry*> records = Records(entries);
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kProbe, 9, 0));
  EXPECT_EQ(ZelWin32_ProcessEvents(3, records.data()), 0);
  EXPECT_EQ(ZelWin32_ProcessEvents(0, records.data()), 0);
  EXPECT_EQ(ZelWin32_ProcessEvents(3, nullptr), 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kProbe, kProbe, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 9u);
  for (auto& entry : entries) EXPECT_EQ(entry->target.fired, 0);
}

// With no entries the call acts as GetMessage: it returns 1 for an ordinary message and 0 for
// WM_QUIT, whose wParam carries the exit code 4 given to PostQuitMessage.
TEST(MessageWait, NoEntriesIsPlainGetMessage) {
  MSG msg{};
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kProbe, 3, 0));
  EXPECT_EQ(ZelWin32_GetMessage(0, nullptr, &msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, kProbe);
  PostQuitMessage(4);
  EXPECT_EQ(ZelWin32_GetMessage(0, nullptr, &msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 4u);
}

// Neither a refused firing nor the caller's own exception leaves the export.
TEST(MessageWait, FiringFailuresEndTheCallWithMinusOne) {
  Entry stays(true);  // manual reset: still signalled after firing
  TZelEventEntry* staysRecords[] = {&stays.record};
  stays.waitable.Signal();
  MSG msg{};
  // The manual-reset event is still signalled after the entry fired once, so the next firing is
  // refused and the call ends with -1. ProcessEvents then also returns -1 for the same entry.
  EXPECT_EQ(ZelWin32_GetMessage(1, staysRecords, &msg, nullptr, 0, 0), -1);
  EXPECT_EQ(stays.target.fired, 1);
  EXPECT_EQ(ZelWin32_ProcessEvents(1, staysRecords), -1);

  Entry throwing;
  throwing.target.throws = true;
  TZelEventEntry* throwingRecords[] = {&throwing.record};
  throwing.waitable.Signal();
  EXPECT_EQ(ZelWin32_ProcessEvents(1, throwingRecords), -1);
  // The throwing target leaves the state at ZEL_INVOCATION_INVOKING rather than
  // ZEL_INVOCATION_FIRED.
  EXPECT_EQ(throwing.invocation.state, ZEL_INVOCATION_INVOKING);
  // The lock was released on the way out.
  bool locked = false;
  // The lock is tried from another thread because a recursive mutex would let this thread lock it
  // again even if it were still held here.
  std::thread([&] {
    locked = throwing.invocation.lock.try_lock();
    if (locked) throwing.invocation.lock.unlock();
  }).join();
  EXPECT_TRUE(locked);
  // A count of 1 with null records gives -1 here, while ProcessEvents answered 0 for a count of 3
  // with null records.
  EXPECT_EQ(ZelWin32_GetMessage(1, nullptr, &msg, nullptr, 0, 0), -1);
}

}  // namespace
