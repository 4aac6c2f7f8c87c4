// The shared start-up in this process: every failure before the workflow,
// with the event log through the writer's seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/StartUp.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/ExecuteThread.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibHarbor;

namespace {

// One captured event log report: its type and first string.
struct Entry {
  WORD type;
  std::wstring text;
};
// A global, because the fake API functions are plain function pointers with no context; cleared in
// SetUp and between cases.
std::vector<Entry> entries;

// Any non-null handle will do; FakeReport and FakeDeregister ignore it.
HANDLE WINAPI FakeRegister(LPCWSTR, LPCWSTR) { return reinterpret_cast<HANDLE>(0x42); }
BOOL WINAPI FakeReport(HANDLE, WORD type, WORD, DWORD, PSID, WORD count, DWORD, LPCWSTR* strings, LPVOID) {
  // Keeps only the first string; a report with no strings is stored as empty text, so
  // ExpectOneError can still compare it.
  entries.push_back({type, count ? strings[0] : L""});
  return TRUE;
}
BOOL WINAPI FakeDeregister(HANDLE) { return TRUE; }

// Records what start-up hands over.
class RecordingFrontEnd : public FrontEnd {
 public:
  void SetArguments(std::vector<tstring> given) override { arguments = std::move(given); }
  // True only for exactly {"--exec"}, which shows that SetArguments received the context's
  // arguments before ParseCommandLine ran.
  void ParseCommandLine() override { parsed = arguments == std::vector<tstring>{L"--exec"}; }
  void FreeArguments() override {
    arguments.clear();
    freed = true;
  }
  // Returns 1 so a run can be told apart from the -1 of a failed start; the resource module is
  // read while the workflow runs.
  int RunWorkflow(LibSettingXml::SettingXml& settingXml) override {
    ran = true;
    topProgram = settingXml.topProgramName;
    value = settingXml.GetValueOrEmpty(L"x");
    resourceModule = WindowUtility::GetResourceModule();
    return 1;
  }

  std::vector<tstring> arguments;
  bool parsed = false;
  bool freed = false;
  bool ran = false;
  tstring topProgram;
  tstring value;
  HINSTANCE resourceModule = nullptr;
};

// The names every test starts from; tests change single fields on a copy.
const ProgramNames kNames{L"Tester", L"Tester.xml", L"Tester", L"TestStrings.dll", L"Quire.dll",
                          L"Testerが起動できませんでした。", 1219, L"[%s] Double Boot error"};

class SharedStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    entries.clear();
    // Sends the event log through the fakes; TearDown puts nullptr back so the next test starts
    // clean.
    EventLog::SetApiForTesting(&api_);
    context.instance = GetModuleHandleW(nullptr);
    context.commandLine = L"--exec";
    context.arguments = {L"--exec"};
    // Script writes Tester.xml into this folder.
    context.baseFolder = folder.Text();
  }
  void TearDown() override {
    EventLog::SetApiForTesting(nullptr);
    // Clears any resource module a run left set, so it cannot carry into the next test.
    WindowUtility::SetResourceModule(nullptr);
  }
  void Script(const std::string& body) {
    // The Program is named Tester, so the top program is found.
    folder.Write(L"Tester.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Tester\">" +
                                    body + "</Program></Settings>");
  }
  // One error entry with the text and its line break.
  void ExpectOneError(const std::wstring& text) {
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, entries[0].type);
    // The entry text ends with CR LF.
    EXPECT_EQ(text + L"\r\n", entries[0].text);
  }

  Kestrel::Testing::TempFolder folder;
  EventLog::Api api_{FakeRegister, FakeReport, FakeDeregister};
  StartUpContext context;
  RecordingFrontEnd program;
};

}  // namespace

TEST_F(SharedStartUp, GoodStartRunsTheWorkflowWithTheOwnLibraryAsResourceModule) {
  Script("<Set name=\"x\" value=\"loaded\"/>");
  // 1 is RunWorkflow's return passed through.
  EXPECT_EQ(1, RunFrontEnd(kNames, program, context));
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(program.parsed);
  EXPECT_TRUE(program.ran);
  EXPECT_TRUE(program.freed);
  EXPECT_EQ(L"Tester", program.topProgram);
  EXPECT_EQ(L"loaded", program.value);
  EXPECT_EQ(std::vector<tstring>(), program.arguments);  // freed after the workflow
  // During the workflow the own library is the resource module, not the common one.
  EXPECT_EQ(OwnResourceStrings.Module(), program.resourceModule);
  EXPECT_NE(CommonResourceStrings.Module(), program.resourceModule);
  EXPECT_FALSE(Module.Initialised());  // ended with the run
}

TEST_F(SharedStartUp, MissingCommonLibraryWritesTheFixedTextBeforeTheSettingsFile) {
  Script("<Sleep>0</Sleep>");
  ProgramNames names = kNames;
  names.commonResourceLibrary = L"NoSuchQuire.dll";
  EXPECT_EQ(-1, RunFrontEnd(names, program, context));
  // Without the common library the fixed startFailedText is written, and the run ends before
  // arguments are parsed.
  ExpectOneError(L"Testerが起動できませんでした。");
  EXPECT_FALSE(program.parsed);
  EXPECT_FALSE(program.ran);
}

TEST_F(SharedStartUp, FaultySettingsFileWritesTheStartFailureString) {
  // The start-failure string as the common library holds it.
  const std::wstring failed = L"Assayの起動に失敗しました。";
  struct Case {
    const char* what;
    std::string file;  // empty: no file at all
  } cases[] = {
      {"no file", ""},
      {"not well formed", "<Settings>"},
      {"no top program", "<?xml version=\"1.0\"?><Settings><Program name=\"Other\"/></Settings>"},
  };
  for (const Case& c : cases) {
    entries.clear();
    // Removes the previous case's file, so the "no file" case really has none.
    DeleteFileW((folder / L"Tester.xml").c_str());
    if (!c.file.empty()) folder.Write(L"Tester.xml", c.file);
    // A fresh front end per case, so flags set in an earlier case cannot pass this one's checks.
    RecordingFrontEnd fresh;
    EXPECT_EQ(-1, RunFrontEnd(kNames, fresh, context)) << c.what;
    ExpectOneError(failed);
    EXPECT_FALSE(fresh.parsed) << c.what;
    EXPECT_FALSE(fresh.ran) << c.what;
  }
}

TEST_F(SharedStartUp, SecondInstanceIsRefusedAndTheFirstKeepsItsObject) {
  Script("<BootCheck><Mutex name=\"SharedStartUpTest\" checkExist=\"true\"/></BootCheck>");
  // Stands in for a running first instance by holding the same-named object in the Global
  // namespace.
  const HANDLE first = CreateMutexW(nullptr, FALSE, L"Global\\SharedStartUpTest");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(-1, RunFrontEnd(kNames, program, context));
  ExpectOneError(L"Assayの起動に失敗しました。");
  // The instance check comes after parsing, and arguments are freed even when the start is
  // refused.
  EXPECT_TRUE(program.parsed);
  EXPECT_TRUE(program.freed);
  EXPECT_FALSE(program.ran);
  // The first instance's object is still there.
  const HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\SharedStartUpTest");
  EXPECT_NE(nullptr, again);
  if (again) CloseHandle(again);
  // With both handles closed the object is gone, so the next start runs normally.
  CloseHandle(first);

  entries.clear();
  RecordingFrontEnd later;
  EXPECT_EQ(1, RunFrontEnd(kNames, later, context));
  EXPECT_TRUE(later.ran);
  EXPECT_TRUE(entries.empty());
}

TEST_F(SharedStartUp, MissingOwnLibraryEndsTheStartAfterTheSingleInstanceCheck) {
  Script("<BootCheck><Mutex name=\"SharedStartUpOwn\" checkExist=\"true\"/></BootCheck>");
  ProgramNames names = kNames;
  names.ownResourceLibrary = L"NoSuchOwn.dll";
  EXPECT_EQ(-1, RunFrontEnd(names, program, context));
  ExpectOneError(L"Assayの起動に失敗しました。");
  EXPECT_TRUE(program.freed);
  EXPECT_FALSE(program.ran);
  // Its single-instance object was given back.
  const HANDLE left = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\SharedStartUpOwn");
  // nullptr shows the start-up closed its own object after the own library failed to load.
  EXPECT_EQ(nullptr, left);
  if (left) CloseHandle(left);
}

TEST_F(SharedStartUp, MissingStartFailureStringWritesAnEmptyEntry) {
  ProgramNames names = kNames;
  // GetString finds no such id, so the entry text is empty.
  names.startFailedStringId = 4242;  // not in Quire.dll
  // No Script call here, so there is no settings file and the start-failure path is taken.
  EXPECT_EQ(-1, RunFrontEnd(names, program, context));  // no settings file
  ExpectOneError(L"");
}

TEST_F(SharedStartUp, TextsWithPercentSignsAreWrittenAsTheyStand) {
  ProgramNames names = kNames;
  names.commonResourceLibrary = L"NoSuchQuire.dll";
  // The text is written as data: the entry must hold %s and %d literally.
  names.startFailedText = L"100%s %d";
  EXPECT_EQ(-1, RunFrontEnd(names, program, context));
  ExpectOneError(L"100%s %d");
}

namespace {

// A script worker that keeps running until it is aborted.
class WorkerUntilAborted : public LibSettingXml::ExecuteThread {
 public:
  // Joins before abort_ is destroyed, so the thread never waits on a closed event.
  ~WorkerUntilAborted() override { Join(); }
  int Kernel() override {
    // Blocks until Abort sets the event.
    WaitForSingleObject(abort_.get(), INFINITE);
    return LibSettingXml::EXECUTE_THREAD_ABORTED;
  }
  void Abort() override { SetEvent(abort_.get()); }
  // A zero timeout makes this a poll: true only if the thread has already exited.
  bool Ended() const { return WaitForSingleObject(GetThreadHandle(), 0) == WAIT_OBJECT_0; }

 private:
  // Manual-reset and unsignalled, so once set it stays set for the waiting thread.
  KernelHandle abort_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Leaves a worker of its script's Download element running when the
// workflow returns, and notes whether it still ran once the utility
// library had been finalised (the arguments are freed after that).
class LeftWorkerFrontEnd : public RecordingFrontEnd {
 public:
  int RunWorkflow(LibSettingXml::SettingXml& settingXml) override {
    try {
      // The download to port 1 on loopback fails, so the error is caught.
      settingXml.RunProgram(L"get");
    } catch (const LibSettingXml::SettingXmlError&) {
      // the download fails; its element's workers stay with the program
    }
    const auto& manager = settingXml.currentProgram->GetThreadsManager();
    // The worker joins the program's thread manager, so the start-up's teardown has to end it; it
    // is resumed only if the manager accepted it.
    if (manager && manager->AddThread(worker)) worker->Resume();
    return 1;
  }
  void FreeArguments() override {
    RecordingFrontEnd::FreeArguments();
    // Sampled before Abort, so only the start-up's teardown can have ended the worker by now.
    endedBeforeFinalize = worker->Ended();
    // Ends the worker in any case, so its destructor's Join cannot hang the test.
    worker->Abort();
  }

  std::shared_ptr<WorkerUntilAborted> worker = std::make_shared<WorkerUntilAborted>();
  bool endedBeforeFinalize = false;
};

}  // namespace

TEST_F(SharedStartUp, ScriptWorkersEndBeforeTheUtilityLibraryIsFinalised) {
  Script("<Program name=\"get\"><Download saveFileName=\"x.txt\"><Thread><Uri>http://127.0.0.1:1/x</Uri>"
         "</Thread></Download></Program>");
  LeftWorkerFrontEnd left;
  EXPECT_EQ(1, RunFrontEnd(kNames, left, context));
  // Proves the worker was really added and started, so endedBeforeFinalize is not trivially true.
  EXPECT_TRUE(left.worker->IsStarted());
  EXPECT_TRUE(left.endedBeforeFinalize);
}
