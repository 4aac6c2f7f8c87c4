// The Download element against the HTTP(S) test servers (run through
// run-download-test.sh): the race, the Uri fall-through, the temporary
// files, the callbacks and the errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptEngine/ExecuteDownloadThread.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptTestSupport.h"
#include "tests/support/RedirectedTemp.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

// Returns empty text when the variable is unset, which SetUp turns into a failed assertion.
std::string Port(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Http(const std::string& path) { return "http://127.0.0.1:" + Port("KESTREL_TEST_PORT_HTTP") + path; }

std::string Thread(const std::vector<std::string>& uris) {
  std::string text = "<Thread>";
  for (const std::string& uri : uris) text += "<Uri>" + uri + "</Uri>";
  return text + "</Thread>";
}

// Places the threads in a Download with the given saveFileName inside the program get, which Run
// executes.
std::string DownloadElement(const std::string& saveFileName, const std::string& threads) {
  return "<Program name=\"get\"><Download saveFileName=\"" + saveFileName + "\">" + threads + "</Download></Program>";
}

// What the notify callback saw, from every worker thread.
struct Events {
  // Guards seen, because the notify callback runs on the workers' threads, possibly at the same
  // time.
  std::mutex lock;
  std::vector<std::pair<int, std::wstring>> seen;
};

bool RecordEvent(int event, const wchar_t* uri, void* user) {
  auto& events = *static_cast<Events*>(user);
  std::lock_guard<std::mutex> guard(events.lock);
  events.seen.emplace_back(event, uri);
  return true;
}

class DownloadElementTest : public ::testing::Test {
 protected:
  // Saved files land under the temporary folder, and every notify event is recorded in events.
  void SetUp() override {
    ASSERT_FALSE(Port("KESTREL_TEST_PORT_HTTP").empty()) << "run through run-download-test.sh";
    xml.baseFolder = folder.Text();
    xml.notifyEventCallback = &RecordEvent;
    xml.notifyEventCallbackUserData = &events;
  }
  unsigned Run(const std::string& body) {
    LoadScript(xml, folder, body);
    return xml.RunProgram(L"get");
  }
  // Holding these pointers raises the workers' use counts, so callers drop their copies before
  // checking what the engine freed.
  std::vector<std::shared_ptr<ExecuteDownloadThread>> Workers() const {
    std::vector<std::shared_ptr<ExecuteDownloadThread>> workers;
    for (const auto& thread : xml.currentProgram->GetThreadsManager()->GetThreads())
      workers.push_back(std::dynamic_pointer_cast<ExecuteDownloadThread>(thread));
    return workers;
  }
  // Releases the element's workers, joining them.
  void Release() { xml.RunProgram(L"nothing"); }

  TempFolder folder;
  SettingXml xml;
  Events events;
};

// An empty program appended to scripts so that Release has a second program to run.
const char kNothing[] = "<Program name=\"nothing\"/>";

// The quick second worker wins while the first still waits on the slow server. Each worker has a
// temporary file in the temp folder with an srd prefix. Release joins the loser as ABORTED, and a
// use_count of 1 shows the engine holds neither worker afterwards. Clearing the list then deletes
// both temporary files but not the target.
TEST_F(DownloadElementTest, SecondWorkerWinsFirstAndTheFirstJoinsOnRelease) {
  const unsigned flags =
      Run(DownloadElement("got.txt", Thread({Http("/slow/3000")}) + Thread({Http("/hello")})) + kNothing);
  EXPECT_EQ(static_cast<unsigned>(kDownloadRan), flags);
  const std::wstring target = folder / L"got.txt";
  EXPECT_EQ(target, xml.GetDownloadedFile());
  EXPECT_EQ(Http("/hello"), Utf8(xml.result.sourceUri.value_or(L"")));
  EXPECT_EQ("hello", ReadBytes(target));

  auto workers = Workers();
  ASSERT_EQ(2u, workers.size());
  EXPECT_EQ(EXECUTE_THREAD_NULL, workers[0]->GetStatus());  // still waiting for the slow server, aborted
  EXPECT_FALSE(workers[0]->IsJoined());
  EXPECT_EQ(EXECUTE_THREAD_SUCCESS, workers[1]->GetStatus());

  std::vector<std::wstring> temporary;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (const auto& worker : workers) {
    const std::wstring path = worker->Param().temporaryPath;
    const std::wstring name = std::filesystem::path(path).filename().wstring();
    EXPECT_EQ(0u, path.find(temp)) << path;
    EXPECT_EQ(L"srd", name.substr(0, 3)) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    temporary.push_back(path);
  }
  Release();
  EXPECT_TRUE(workers[0]->IsJoined());
  EXPECT_EQ(EXECUTE_THREAD_ABORTED, workers[0]->GetStatus());
  for (const auto& worker : workers) EXPECT_EQ(1, worker.use_count());
  workers.clear();
  for (const std::wstring& path : temporary) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(target));
}

// The target's subfolder is created as needed. The worker that failed on /missing still had its
// own temporary file. The copies are taken inside a block, so only the engine holds the workers at
// Release.
TEST_F(DownloadElementTest, TemporaryFilesGoWithTheirWorkersButNotTheTarget) {
  Run(DownloadElement("keep\\got.txt", Thread({Http("/hello")}) + Thread({Http("/missing")})) + kNothing);
  const std::wstring target = folder / L"keep\\got.txt";
  EXPECT_EQ(target, xml.GetDownloadedFile());
  std::vector<std::wstring> temporary;
  {
    const auto workers = Workers();
    for (const auto& worker : workers) temporary.push_back(worker->Param().temporaryPath);
  }
  ASSERT_EQ(2u, temporary.size());
  Release();
  for (const std::wstring& path : temporary) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_EQ("hello", ReadBytes(target));
  // The next element of the same kind joins and frees the workers too.
  Run(DownloadElement("again.txt", Thread({Http("/hello")})));
  std::vector<std::wstring> again;
  for (const auto& worker : Workers()) again.push_back(worker->Param().temporaryPath);
  // Dropping the program frees its worker, which removes the last temporary file, while both
  // targets stay.
  xml.currentProgram.reset();
  EXPECT_FALSE(std::filesystem::exists(again.at(0)));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::exists(folder / L"again.txt"));
}

// The eight requests finish together, yet exactly one worker may win, and the other seven must end
// ABORTED.
TEST_F(DownloadElementTest, SimultaneousWinnersGiveExactlyOneSuccess) {
  std::string threads;
  for (int i = 0; i < 8; ++i) threads += Thread({Http("/together/8/simultaneous")});
  EXPECT_EQ(static_cast<unsigned>(kDownloadRan), Run(DownloadElement("both.txt", threads) + kNothing));
  EXPECT_EQ("together", ReadBytes(folder / L"both.txt"));
  const auto workers = Workers();
  Release();
  int successes = 0, aborted = 0;
  for (const auto& worker : workers) {
    successes += worker->GetStatus() == EXECUTE_THREAD_SUCCESS;
    aborted += worker->GetStatus() == EXECUTE_THREAD_ABORTED;
  }
  EXPECT_EQ(1, successes);
  EXPECT_EQ(7, aborted);
}

// Of ten Thread elements, one with an empty Uri, eight workers result. Each worker's first entry
// sends exactly one kNotifyNextUri.
TEST_F(DownloadElementTest, NineThreadsGiveEightWorkers) {
  // Every worker's request waits for eight; a ninth worker would wait alone.
  std::string threads = "<Note/><Thread><Uri></Uri><Other/></Thread>";
  for (int i = 0; i < 9; ++i) threads += Thread({Http("/together/8/nine")});
  Run(DownloadElement("nine.txt", threads) + kNothing);
  EXPECT_EQ(8u, Workers().size());
  Release();
  std::lock_guard<std::mutex> guard(events.lock);
  int firstEntries = 0;
  for (const auto& event : events.seen) firstEntries += event.first == kNotifyNextUri;
  EXPECT_EQ(8, firstEntries);
}

// The worker moves on to the second Uri after the first fails. The 302 adds a second
// kNotifyNextAddress but no kNotifyNextUri, and sourceUri keeps the entry as written.
TEST_F(DownloadElementTest, FailingFirstUriFallsThroughToTheRedirectedSecond) {
  const std::string failing = Http("/missing");
  const std::string redirected = Http("/moved/302");
  Run(DownloadElement("two.txt", Thread({failing, redirected})));
  EXPECT_EQ("hello", ReadBytes(folder / L"two.txt"));
  EXPECT_EQ(Utf8(xml.result.sourceUri.value_or(L"")), redirected);
  std::vector<std::pair<int, std::string>> seen;
  for (const auto& event : events.seen) seen.emplace_back(event.first, Utf8(event.second));
  // The text of both events is the worker's entry, also across the redirect.
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{kNotifyNextUri, failing},
                                                      {kNotifyNextAddress, failing},
                                                      {kNotifyNextUri, redirected},
                                                      {kNotifyNextAddress, redirected},
                                                      {kNotifyNextAddress, redirected}}),
            seen);
}

// Returns false only on a call where length and received are both 0, before anything of the entry
// is known. The case below expects ABORTED then.
bool StopAtStart(unsigned length, unsigned received, void* user) {
  ++*static_cast<int*>(user);
  return length != 0 || received != 0;
}
// Returns false on the first call with any byte received, which the case below expects to end
// FAILED.
bool StopDuringTransfer(unsigned, unsigned received, void* user) {
  ++*static_cast<int*>(user);
  return received == 0;
}

// The 4194304-byte body (4 x 1048576) gives several progress calls. A false return fails the
// element with error 11, and no file is reported or written, whatever status the worker ends with.
TEST_F(DownloadElementTest, CancelFromTheProgressCallbackFailsTheElement) {
  struct Case {
    const char* label;
    DownloadProgressCallback callback;
    int status;
  } cases[] = {
      {"before the entry", &StopAtStart, EXECUTE_THREAD_ABORTED},
      {"during the transfer", &StopDuringTransfer, EXECUTE_THREAD_FAILED},
  };
  for (const Case& c : cases) {
    int calls = 0;
    xml.downloadProgressCallback = c.callback;
    xml.downloadProgressCallbackUserData = &calls;
    EXPECT_EQ(11, ErrorCodeOf([&] { Run(DownloadElement("big.bin", Thread({Http("/big/4194304")}))); })) << c.label;
    EXPECT_GE(calls, 1) << c.label;
    EXPECT_EQ(c.status, Workers().at(0)->GetStatus()) << c.label;
    EXPECT_TRUE(xml.GetDownloadedFile().empty()) << c.label;
    EXPECT_FALSE(std::filesystem::exists(folder / L"big.bin")) << c.label;
  }
}

// The strings are literals, so the pointers stay valid after this returns.
bool GiveCredentials(const wchar_t** userName, const wchar_t** password, void* user) {
  ++*static_cast<int*>(user);
  *userName = L"agent";
  *password = L"secret";
  return true;
}

TEST_F(DownloadElementTest, CredentialsComeFromTheEngineCallback) {
  int asked = 0;
  xml.downloadCredentialCallback = &GiveCredentials;
  xml.downloadCredentialCallbackUserData = &asked;
  Run(DownloadElement("auth.txt", Thread({Http("/auth")})));
  EXPECT_EQ("welcome", ReadBytes(folder / L"auth.txt"));
  EXPECT_GE(asked, 1);
}

// Counts each question and answers 1, which the test below relies on to get past the untrusted
// root.
unsigned char ZEL_CALLBACK AllowUntrustedRoot(void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

TEST_F(DownloadElementTest, HttpsWithTheEngineSslRecord) {
  // Unless another test trusts the test CA just now, the SSL record's
  // callback allows the retry past its untrusted root. The slow worker only
  // loses; it waits long enough for the retry under a loaded machine.
  int asked = 0;
  xml.sslOption.verifyMode = ZEL_SSL_VERIFY_ASK_CALLER;
  xml.sslOption.verifyCallback = &AllowUntrustedRoot;
  xml.sslOption.verifyUser = &asked;
  const std::string uri = "https://www.kestrel.test:" + Port("KESTREL_TEST_PORT_GOOD") + "/hello";
  Run(DownloadElement("secure.txt", Thread({Http("/slow/20000")}) + Thread({uri})));
  EXPECT_EQ("hello", ReadBytes(folder / L"secure.txt"));
  EXPECT_EQ(uri, Utf8(xml.result.sourceUri.value_or(L"")));
  xml.ClearSslOption();
  EXPECT_EQ(nullptr, xml.sslOption.verifyCallback);
  EXPECT_EQ(0, xml.sslOption.verifyMode);
}

// A failing entry and an empty Uri both give error 11. A plain file named file occupies the
// folder's place, so saving to file\inside.txt fails the same way. With an empty or missing
// saveFileName the element returns 0 and reports no file, and no event is recorded.
TEST_F(DownloadElementTest, FailuresAndEmptyNames) {
  // Nothing saved to a named target: error 11, no file reported.
  EXPECT_EQ(11, ErrorCodeOf([&] { Run(DownloadElement("none.txt", Thread({Http("/missing")}))); }));
  EXPECT_EQ(11, ErrorCodeOf([&] { Run(DownloadElement("none.txt", "<Thread><Uri/></Thread>")); }));
  EXPECT_TRUE(xml.GetDownloadedFile().empty());
  EXPECT_FALSE(std::filesystem::exists(folder / L"none.txt"));
  // A target folder that cannot be made counts as a failed copy.
  folder.Write(L"file", "x");
  EXPECT_EQ(11, ErrorCodeOf([&] { Run(DownloadElement("file\\inside.txt", Thread({Http("/hello")}))); }));
  // An empty saveFileName saves nothing and reports no download.
  for (const char* body : {"<Program name=\"get\"><Download saveFileName=\"\">", "<Program name=\"get\"><Download>"}) {
    events.seen.clear();
    EXPECT_EQ(0u, Run(std::string(body) + Thread({Http("/hello")}) + "</Download></Program>"));
    EXPECT_TRUE(xml.GetDownloadedFile().empty());
    EXPECT_TRUE(events.seen.empty());
  }
}

// Worker threads through the engine's creation seam: each creation of a
// worker (a suspended thread) is counted with the worker files present then,
// and the worker at holdIndex starts its body only once released.
struct CreationSeam {
  // These members are static because Create is passed as a plain function pointer without user
  // data. The constructor and destructor reset them.
  static inline RedirectedTemp* temp = nullptr;
  static inline std::vector<size_t> filesAtCreation;
  static inline int holdIndex = -1;
  static inline HANDLE release = nullptr;

  struct Held {
    unsigned(__stdcall* start)(void*);
    void* argument;
  };
  // Runs on the new thread. It owns the Held block, waits for release and only then runs the
  // engine's body.
  static unsigned __stdcall HeldStart(void* held) {
    const std::unique_ptr<Held> body(static_cast<Held*>(held));
    WaitForSingleObject(release, INFINITE);
    return body->start(body->argument);
  }
  // Only suspended creations count as workers. Each records how many worker files temp held at
  // that moment (0 without temp), and the one at holdIndex gets HeldStart in place of its body.
  static uintptr_t Create(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument,
                          unsigned flags, unsigned* id) {
    if (flags & CREATE_SUSPENDED) {
      const int index = static_cast<int>(filesAtCreation.size());
      filesAtCreation.push_back(temp ? temp->WorkerFiles() : 0);
      if (index == holdIndex) return _beginthreadex(security, stack, HeldStart, new Held{start, argument}, flags, id);
    }
    return _beginthreadex(security, stack, start, argument, flags, id);
  }

  // The destructor restores the previous function and clears temp, so no later creation reads a
  // destroyed RedirectedTemp.
  CreationSeam() : previous_(ReplaceThreadCreate(&Create)) {
    filesAtCreation.clear();
    holdIndex = -1;
  }
  ~CreationSeam() {
    ReplaceThreadCreate(previous_);
    temp = nullptr;
  }

 private:
  ThreadCreateFunction previous_;
};

// seam is declared after temp, so it is destroyed first. Three creations, each seeing no worker
// file, show that the outer workers and their files were gone before the inner worker came. The
// null manager shows the program holds no workers once it has run.
TEST_F(DownloadElementTest, ElementInsideIfStartsOnlyAfterTheOuterWorkersAreReleased) {
  TempFolder own;
  RedirectedTemp temp(own.Text());
  CreationSeam seam;
  CreationSeam::temp = &temp;
  const unsigned flags =
      Run("<Program name=\"get\">" "<Download saveFileName=\"outer.txt\">" + Thread({Http("/hello")}) +
          Thread({Http("/slow/3000")}) +
          "</Download><If><Condition><Equal name=\"isSetIpv6\" value=\"true\"/></Condition><Then>"
          "<Download saveFileName=\"inner.txt\">" + Thread({Http("/hello")}) + "</Download></Then></If></Program>");
  EXPECT_EQ(static_cast<unsigned>(kDownloadRan), flags);
  EXPECT_EQ("hello", ReadBytes(folder / L"outer.txt"));
  EXPECT_EQ("hello", ReadBytes(folder / L"inner.txt"));
  // The inner worker came when no outer worker (nor its file) was left, and
  // none is left once the program has run.
  EXPECT_EQ((std::vector<size_t>{0, 0, 0}), CreationSeam::filesAtCreation);
  EXPECT_EQ(0u, temp.WorkerFiles());
  EXPECT_EQ(nullptr, xml.currentProgram->GetThreadsManager());
}

bool CountProgress(unsigned, unsigned, void* user) {
  ++*static_cast<int*>(user);
  return true;
}

// Aborts the (only) worker as its download turns to an address.
struct AbortAtAddress {
  SettingXml* xml;
  std::vector<int> events;
};
// Runs on the worker's own thread and aborts thread 0, the element's only worker, at the first
// kNotifyNextAddress.
bool AbortOnAddress(int event, const wchar_t*, void* user) {
  auto& state = *static_cast<AbortAtAddress*>(user);
  state.events.push_back(event);
  if (event == kNotifyNextAddress) state.xml->currentProgram->GetThreadsManager()->GetThreads().at(0)->Abort();
  return true;
}

// The event is manual-reset and starts unset, so the held second worker is still NULL when the
// element returns. Once released and joined, it must have sent no event mentioning late and made
// no progress call. The callback is cleared because progress is local to the block.
TEST_F(DownloadElementTest, AbortedWorkersCallNoCallbackOfTheFrontEnd) {
  // A loser whose thread runs only after the element returned and aborted it.
  {
    KernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CreationSeam seam;
    CreationSeam::holdIndex = 1;
    CreationSeam::release = release.get();
    int progress = 0;
    xml.downloadProgressCallback = &CountProgress;
    xml.downloadProgressCallbackUserData = &progress;
    Run(DownloadElement("won.txt", Thread({Http("/hello")}) + Thread({Http("/hello?late")})) + kNothing);
    EXPECT_EQ(EXECUTE_THREAD_NULL, Workers().at(1)->GetStatus());
    const int progressBefore = progress;
    SetEvent(release.get());
    Release();
    std::lock_guard<std::mutex> guard(events.lock);
    for (const auto& event : events.seen) EXPECT_EQ(std::string::npos, Utf8(event.second).find("late"));
    EXPECT_EQ(progressBefore, progress);
    xml.downloadProgressCallback = nullptr;
  }
  // A worker aborted just before its transfer meets the untrusted root: the
  // SSL record's callback is not asked.
  {
    // Here the notify callback is replaced, so events stays empty. The abort comes before the
    // untrusted root is met, so the element fails with 11 and asked stays 0.
    int asked = 0;
    AbortAtAddress state{&xml, {}};
    xml.notifyEventCallback = &AbortOnAddress;
    xml.notifyEventCallbackUserData = &state;
    xml.sslOption.verifyMode = ZEL_SSL_VERIFY_ASK_CALLER;
    xml.sslOption.verifyCallback = &AllowUntrustedRoot;
    xml.sslOption.verifyUser = &asked;
    const std::string uri = "https://www.kestrel.test:" + Port("KESTREL_TEST_PORT_GOOD") + "/hello";
    EXPECT_EQ(11, ErrorCodeOf([&] { Run(DownloadElement("secure.txt", Thread({uri}))); }));
    EXPECT_EQ((std::vector<int>{kNotifyNextUri, kNotifyNextAddress}), state.events);
    EXPECT_EQ(EXECUTE_THREAD_ABORTED, Workers().at(0)->GetStatus());
    EXPECT_EQ(0, asked);
    xml.ClearSslOption();
  }
}

}  // namespace
