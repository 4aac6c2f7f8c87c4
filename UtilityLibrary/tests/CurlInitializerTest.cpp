/*
 * Tests CurlInitializer with injected start-up and shut-down callbacks and a mutex supplied by the
 * caller. Start-up runs at most once, even when it fails. Clean-up runs only after a successful
 * start-up, and only once. IsReady follows that state. Both callbacks run while the mutex is held.
 * The library-wide Instance is ready once EnsureLibraryReady has run.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "UtilityLibrary/Zel/LibraryState.h"

using Kestrel::Zel::CurlInitializer;

namespace {

struct Calls {
  int startups = 0;
  int shutdowns = 0;
};

}  // namespace

TEST(CurlInitializer, SetUpRunsOnceAndCleanUpFollowsSuccess) {
  std::recursive_mutex mutex;
  Calls calls;
  // Start and Cleanup are each called twice, so the counters show that a repeated call does no
  // second start-up or shut-down.
  CurlInitializer initializer(mutex, [&] { ++calls.startups; return true; }, [&] { ++calls.shutdowns; });
  EXPECT_FALSE(initializer.IsReady());
  initializer.Start();
  initializer.Start();
  EXPECT_EQ(calls.startups, 1);
  EXPECT_TRUE(initializer.IsReady());
  initializer.Cleanup();
  initializer.Cleanup();
  EXPECT_EQ(calls.shutdowns, 1);
  EXPECT_FALSE(initializer.IsReady());
}

TEST(CurlInitializer, FailedSetUpIsNeitherRetriedNorCleanedUp) {
  std::recursive_mutex mutex;
  Calls calls;
  // A start-up that returns false leaves the initializer not ready, so a later Start does not
  // retry it and Cleanup has nothing to shut down.
  CurlInitializer initializer(mutex, [&] { ++calls.startups; return false; }, [&] { ++calls.shutdowns; });
  initializer.Start();
  initializer.Start();
  EXPECT_FALSE(initializer.IsReady());
  initializer.Cleanup();
  EXPECT_EQ(calls.startups, 1);
  EXPECT_EQ(calls.shutdowns, 0);
}

TEST(CurlInitializer, SetUpAndCleanUpHoldTheMutex) {
  std::recursive_mutex mutex;
  bool heldAtStartup = false, heldAtShutdown = false;
  auto held = [&] {
    // Another thread cannot take the mutex while it is held here.
    bool taken = true;
    // The probe must run on another thread, because a recursive_mutex's try_lock succeeds on the
    // thread that already owns it.
    std::thread probe([&] {
      taken = mutex.try_lock();
      if (taken) mutex.unlock();
    });
    probe.join();
    return !taken;
  };
  CurlInitializer initializer(mutex, [&] { heldAtStartup = held(); return true; },
                              [&] { heldAtShutdown = held(); });
  initializer.Start();
  initializer.Cleanup();
  EXPECT_TRUE(heldAtStartup);
  EXPECT_TRUE(heldAtShutdown);
}

TEST(CurlInitializer, TheLibraryInstanceSetsUpLibcurl) {
  Kestrel::Zel::EnsureLibraryReady();
  EXPECT_TRUE(CurlInitializer::Instance().IsReady());
}
