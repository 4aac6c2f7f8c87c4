// The BootCheck list: reading it, and the checks within one process and
// between two (the helper program holds the objects of the first copy).
#include <gtest/gtest.h>

#include "NetworkClient/PathUtility.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

// Object names of this run only.
std::wstring UniqueName(const std::wstring& label) {
  // Tests of the BootCheck list: GetApplicationMutexes reading a script, ApplicationMutexes checks
  // of mutexes and semaphores within one process, and checks between processes with
  // ScriptEngineHelper.exe as the copy that holds its objects. UniqueName builds names from the
  // process id, tick count and a counter, so runs and tests do not share an object. FreeSlots
  // counts a semaphore by taking every free slot and giving them back. TwoCopies drives the helper
  // through two named events: the test waits on ready until the holder holds, and sets release to
  // let it go.
  static unsigned counter = 0;
  return L"kestrel-" + label + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
}

// Free slots of a semaphore, counted by taking and giving back.
LONG FreeSlots(const std::wstring& name) {
  const HANDLE semaphore = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, (L"Global\\" + name).c_str());
  if (!semaphore) return -1;
  LONG free = 0;
  while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++free;
  // All taken slots go back in one release, so the count is unchanged afterwards.
  if (free > 0) ReleaseSemaphore(semaphore, free, nullptr);
  CloseHandle(semaphore);
  return free;
}

}  // namespace

// Only top-level BootCheck elements count: the one inside Program is skipped, as are Other and the
// empty BootCheck, which leaves five entries.
TEST(BootCheckList, EntriesAreReadInDocumentOrder) {
  TempFolder folder;
  SettingXml xml;
  LoadScript(xml, folder,
             "<Set name=\"x\" value=\"1\"/>"
             "<BootCheck><Mutex name=\"first\" checkExist=\"true\"/><Other/>"
             "<Semaphore name=\"sem\" initialCount=\"2\" maximumCount=\"3\" useCount=\"1\" useMaximumCount=\"true\"/>"
             "</BootCheck>"
             "<Program name=\"p\"><BootCheck><Mutex name=\"nested\"/></BootCheck></Program>"
             "<BootCheck><Mutex name=\"second\" checkExist=\"TRUE\"/>"
             "<Semaphore name=\"bad\" initialCount=\"x\" maximumCount=\"\" useCount=\"-1\"/><Mutex/></BootCheck>"
             "<BootCheck/>");
  const ApplicationMutexes list = xml.GetApplicationMutexes();
  const auto& entries = list.Entries();
  ASSERT_EQ(5u, entries.size());
  EXPECT_EQ(ApplicationMutex::kMutex, entries[0].kind);
  EXPECT_EQ(L"Global\\first", entries[0].name);
  EXPECT_TRUE(entries[0].checkExist);
  EXPECT_EQ(ApplicationMutex::kSemaphore, entries[1].kind);
  EXPECT_EQ(L"Global\\sem", entries[1].name);
  EXPECT_EQ(2u, entries[1].initialCount);
  EXPECT_EQ(3u, entries[1].maximumCount);
  EXPECT_EQ(1u, entries[1].useCount);
  EXPECT_TRUE(entries[1].useMaximumCount);
  EXPECT_FALSE(entries[1].checkExist);
  EXPECT_EQ(L"Global\\second", entries[2].name);
  // "TRUE" is not exactly "true", so checkExist is off.
  EXPECT_FALSE(entries[2].checkExist);
  EXPECT_EQ(L"Global\\bad", entries[3].name);
  // "x", "" and "-1" all fail to parse as unsigned and give 0.
  EXPECT_EQ(0u, entries[3].initialCount);
  EXPECT_EQ(0u, entries[3].maximumCount);
  EXPECT_EQ(0u, entries[3].useCount);
  EXPECT_FALSE(entries[3].useMaximumCount);
  // A Mutex without a name still makes an entry that holds only the prefix.
  EXPECT_EQ(L"Global\\", entries[4].name);
  // Reading opens no objects; handles appear only after CheckAll.
  for (const auto& entry : entries) EXPECT_FALSE(entry.handle);

  SettingXml none;
  LoadScript(none, folder, "<Set name=\"x\" value=\"1\"/>");
  ApplicationMutexes empty = none.GetApplicationMutexes();
  EXPECT_TRUE(empty.Entries().empty());
  // An empty list passes CheckAll.
  EXPECT_TRUE(empty.CheckAll());
  none.topProgramName = L"Nobody";
  // An unknown top program name makes GetApplicationMutexes fail with error 6.
  EXPECT_EQ(6, ErrorCodeOf([&] { none.GetApplicationMutexes(); }));
}

TEST(BootCheckList, MutexRefusesAnExistingNameOnlyWithCheckExist) {
  const std::wstring name = UniqueName(L"mutex");
  ApplicationMutexes first;
  first.AddMutex(name, true);
  ASSERT_TRUE(first.CheckAll());
  EXPECT_TRUE(first.Entries()[0].handle);

  ApplicationMutexes second;
  second.AddMutex(name, true);
  // The name already exists and checkExist is on, so this list is refused and keeps no handle.
  EXPECT_FALSE(second.CheckAll());
  EXPECT_FALSE(second.Entries()[0].handle);
  ApplicationMutexes tolerant;
  tolerant.AddMutex(name, false);
  // Without checkExist, the existing name passes.
  EXPECT_TRUE(tolerant.CheckAll());
  EXPECT_TRUE(tolerant.ReleaseAll());
  tolerant.Clear();

  EXPECT_TRUE(first.ReleaseAll());
  first.Clear();
  EXPECT_TRUE(first.Entries().empty());
  // Closed at release: the name is free again.
  ApplicationMutexes again;
  again.AddMutex(name, true);
  EXPECT_TRUE(again.CheckAll());
  again.Clear();
}

TEST(BootCheckList, SemaphoreSlots) {
  // maximumCount 2, useCount 1: two holders pass, the third is refused.
  const std::wstring shared = UniqueName(L"sem");
  ApplicationMutexes copies[3];
  for (auto& copy : copies) copy.AddSemaphore(shared, 2, 2, 1, false);
  EXPECT_TRUE(copies[0].CheckAll());
  EXPECT_TRUE(copies[1].CheckAll());
  EXPECT_FALSE(copies[2].CheckAll());
  // Two copies hold one slot each, so none is left.
  EXPECT_EQ(0, FreeSlots(shared));
  copies[0].Clear();
  // Clearing a holder gives its slot back, which lets the refused third copy pass.
  EXPECT_EQ(1, FreeSlots(shared));
  EXPECT_TRUE(copies[2].CheckAll());
  copies[1].Clear();
  copies[2].Clear();

  // With useMaximumCount the second copy fails while the first holds its slot.
  const std::wstring exclusive = UniqueName(L"max");
  ApplicationMutexes holder, other;
  holder.AddSemaphore(exclusive, 3, 3, 1, true);
  other.AddSemaphore(exclusive, 3, 3, 1, true);
  ASSERT_TRUE(holder.CheckAll());
  // Holding takes only useCount slots, so 2 stay free.
  EXPECT_EQ(2, FreeSlots(exclusive));
  // other tries to take all three slots, gets two, misses the third and fails.
  EXPECT_FALSE(other.CheckAll());
  // The refused check gave back the two slots it had taken.
  EXPECT_EQ(2, FreeSlots(exclusive));
  holder.Clear();
  // With all three slots free again, other passes.
  EXPECT_TRUE(other.CheckAll());
  other.Clear();

  // A useCount that is no number takes nothing and always passes.
  const std::wstring none = UniqueName(L"none");
  ApplicationMutexes free1, free2;
  free1.AddSemaphore(none, 1, 1, 0, false);
  free2.AddSemaphore(none, 1, 1, 0, false);
  EXPECT_TRUE(free1.CheckAll());
  EXPECT_TRUE(free2.CheckAll());
  // useCount 0 leaves the single slot free after both checks and after ReleaseAll.
  EXPECT_EQ(1, FreeSlots(none));
  EXPECT_TRUE(free1.ReleaseAll());
  EXPECT_EQ(1, FreeSlots(none));
  free2.Clear();
}

TEST(BootCheckList, PartialTakeGivesItsSlotsBack) {
  const std::wstring name = UniqueName(L"partial");
  ApplicationMutexes first;
  first.AddSemaphore(name, 5, 5, 2, false);
  ASSERT_TRUE(first.CheckAll());
  // first holds 2 of 5 slots, so 3 remain.
  EXPECT_EQ(3, FreeSlots(name));
  ApplicationMutexes greedy;
  greedy.AddSemaphore(name, 5, 5, 4, false);  // takes 3, misses the 4th
  EXPECT_FALSE(greedy.CheckAll());
  // The refused check gave back the 3 slots it took and keeps no handle.
  EXPECT_EQ(3, FreeSlots(name));
  EXPECT_FALSE(greedy.Entries()[0].handle);
  first.Clear();
  EXPECT_TRUE(greedy.CheckAll());
  // With all 5 free, greedy takes 4 and leaves 1.
  EXPECT_EQ(1, FreeSlots(name));
  greedy.Clear();
}

TEST(BootCheckList, ReleaseAllThenClearGivesEachSlotBackOnce) {
  const std::wstring name = UniqueName(L"once");
  ApplicationMutexes observer;  // keeps the object alive between the steps
  // useCount 0 takes no slots.
  observer.AddSemaphore(name, 4, 4, 0, false);
  ASSERT_TRUE(observer.CheckAll());
  ApplicationMutexes list;
  list.AddSemaphore(name, 4, 4, 3, false);
  list.AddMutex(UniqueName(L"once-mutex"), true);
  ASSERT_TRUE(list.CheckAll());
  // 3 of the 4 slots are taken, so 1 stays free.
  EXPECT_EQ(1, FreeSlots(name));
  EXPECT_TRUE(list.ReleaseAll());
  // ReleaseAll gives back all 3 slots.
  EXPECT_EQ(4, FreeSlots(name));
  EXPECT_TRUE(list.ReleaseAll());  // nothing held any more
  list.Clear();
  // Clear after ReleaseAll gives back nothing more, so the count stays 4.
  EXPECT_EQ(4, FreeSlots(name));
  EXPECT_TRUE(list.Entries().empty());
  observer.Clear();
}

TEST(BootCheckList, StopsAtTheFirstRefusedEntry) {
  const std::wstring taken = UniqueName(L"taken");
  const std::wstring later = UniqueName(L"later");
  ApplicationMutexes holder;
  holder.AddMutex(taken, true);
  ASSERT_TRUE(holder.CheckAll());
  // holder already owns the middle name, so the list passes its first entry, is refused at the
  // second and never reaches the third.
  ApplicationMutexes list;
  list.AddMutex(UniqueName(L"free"), true);
  list.AddMutex(taken, true);
  list.AddMutex(later, true);
  EXPECT_FALSE(list.CheckAll());
  // The first entry keeps its handle after the refusal.
  EXPECT_TRUE(list.Entries()[0].handle);
  EXPECT_FALSE(list.Entries()[2].handle);  // not checked
  list.Clear();
  holder.Clear();
}

namespace {

// A copy of the helper program holding a BootCheck list.
class HelperProcess {
 public:
  HelperProcess(const std::wstring& settings, const std::wstring& ready, const std::wstring& release) {
    const std::wstring helper = LibHarbor::PathUtility::GetModuleFolder() + L"\\ScriptEngineHelper.exe";
    // The helper is expected next to the test module; its arguments are the word bootcheck, the
    // settings path, then the ready and release event names.
    std::wstring commandLine = L"\"" + helper + L"\" bootcheck \"" + settings + L"\" " + ready + L" " + release;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW needs a writable command line, hence data(); on failure process_ stays null,
    // which Handle shows.
    if (CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
  }
  ~HelperProcess() {
    if (process_) {
      // The destructor waits up to 10 seconds, then ends a helper that is still running with exit
      // code 99.
      if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 99);
      CloseHandle(process_);
    }
  }
  HANDLE Handle() const { return process_; }
  DWORD ExitCode(DWORD timeout = 20000) const {
    // 0xFFFF marks a helper that did not end within the timeout.
    if (WaitForSingleObject(process_, timeout) != WAIT_OBJECT_0) return 0xFFFF;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

 private:
  HANDLE process_ = nullptr;
};

class TwoCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    readyName = L"Local\\" + UniqueName(L"ready");
    releaseName = L"Local\\" + UniqueName(L"release");
    // Manual-reset events, both unset at first, named so the helper can open them.
    ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
  }
  void TearDown() override {
    // Setting release before closing the events frees any helper still waiting on it.
    SetEvent(release);
    CloseHandle(ready);
    CloseHandle(release);
  }
  std::wstring Settings(const std::string& bootCheck) {
    return folder.Write(L"boot.xml", "<Settings><Program name=\"Assay\"><BootCheck>" + bootCheck +
                                         "</BootCheck></Program></Settings>");
  }
  // Starts the first copy and waits until it holds its objects.
  bool StartHolder(std::unique_ptr<HelperProcess>& holder, const std::wstring& settings) {
    // ready is reset so that a signal from an earlier holder is not taken for this one.
    ResetEvent(ready);
    holder = std::make_unique<HelperProcess>(settings, readyName, releaseName);
    if (!holder->Handle()) return false;
    const HANDLE waits[] = {ready, holder->Handle()};
    // True only when ready is set first; a helper that exits before holding ends the wait on its
    // own handle and makes this false.
    return WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
  }
  // A copy that checks and, when it passes, releases at once.
  DWORD CheckOnce(const std::wstring& settings) {
    const std::wstring goName = L"Local\\" + UniqueName(L"go");
    // The go event starts set and is passed as both ready and release, so the helper checks,
    // releases at once and exits with its result.
    const HANDLE go = CreateEventW(nullptr, TRUE, TRUE, goName.c_str());
    const DWORD code = HelperProcess(settings, goName, goName).ExitCode();
    CloseHandle(go);
    return code;
  }

  TempFolder folder;
  std::wstring readyName, releaseName;
  HANDLE ready = nullptr, release = nullptr;
};

}  // namespace

TEST_F(TwoCopies, MutexWithCheckExistExcludesTheSecondCopy) {
  const std::wstring name = UniqueName(L"copies");
  const std::wstring strict = Settings("<Mutex name=\"" + Utf8(name) + "\" checkExist=\"true\"/>");
  std::unique_ptr<HelperProcess> holder;
  ASSERT_TRUE(StartHolder(holder, strict));
  // The helper exits with 3 for a refused check and with 0 for a passed one.
  EXPECT_EQ(3u, CheckOnce(strict));
  const std::wstring lenient = folder.Write(
      L"lenient.xml", "<Settings><Program name=\"Assay\"><BootCheck><Mutex name=\"" + Utf8(name) +
                          "\"/></BootCheck></Program></Settings>");
  EXPECT_EQ(0u, CheckOnce(lenient));
  SetEvent(release);
  // After release, the holder ends with 0.
  EXPECT_EQ(0u, holder->ExitCode());
  EXPECT_EQ(0u, CheckOnce(strict));  // the first copy has gone
}

TEST_F(TwoCopies, SemaphoreCopiesShareItsSlots) {
  const std::string name = Utf8(UniqueName(L"copies-sem"));
  const std::wstring two = Settings("<Semaphore name=\"" + name + "\" initialCount=\"2\" maximumCount=\"2\" useCount=\"1\"/>");
  std::unique_ptr<HelperProcess> holder;
  ASSERT_TRUE(StartHolder(holder, two));
  // This process is the second copy: it passes, a third is refused.
  SettingXml xml;
  LoadScript(xml, folder, "<BootCheck><Semaphore name=\"" + name +
                              "\" initialCount=\"2\" maximumCount=\"2\" useCount=\"1\"/></BootCheck>");
  ApplicationMutexes mine = xml.GetApplicationMutexes();
  // This process takes the second slot.
  ASSERT_TRUE(mine.CheckAll());
  // With both slots held, the helper copy is refused.
  EXPECT_EQ(3u, CheckOnce(two));
  mine.Clear();
  // Clearing frees one slot, so a helper copy passes.
  EXPECT_EQ(0u, CheckOnce(two));
  SetEvent(release);
  EXPECT_EQ(0u, holder->ExitCode());
}

TEST_F(TwoCopies, UseMaximumCountNeedsEverySlot) {
  const std::string name = Utf8(UniqueName(L"copies-max"));
  const std::wstring settings = Settings("<Semaphore name=\"" + name +
                                         "\" initialCount=\"3\" maximumCount=\"3\" useCount=\"1\" useMaximumCount=\"true\"/>");
  std::unique_ptr<HelperProcess> holder;
  ASSERT_TRUE(StartHolder(holder, settings));
  // The holder leaves 2 of 3 slots free, but the checking copy needs all three, so it is refused
  // with 3.
  EXPECT_EQ(3u, CheckOnce(settings));
  EXPECT_EQ(2, FreeSlots(std::wstring(name.begin(), name.end())));  // the refused copy took none away
  SetEvent(release);
  EXPECT_EQ(0u, holder->ExitCode());
}
