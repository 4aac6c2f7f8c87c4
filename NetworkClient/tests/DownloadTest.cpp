// Download against the local test servers. The wrapper maps files.kestrel.test
// and www.kestrel.test to 127.0.0.1 in the system's hosts file; the name
// mirror.kestrel.test is known only to the hosts file given to Get, whose
// first address (127.0.0.2) refuses connections.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "NetworkClient/Download.h"
#include "tests/support/TempFolder.h"

namespace {

using Kestrel::Harbor::LibHarbor::Download;
using Kestrel::Testing::ReadBytes;
using Kestrel::Testing::TempFolder;

// Ports come from environment variables set by the test wrapper; the bytes are widened one by one,
// which suits digit text, and an unset variable gives empty text.
std::wstring Port(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::wstring(value, value + std::char_traits<char>::length(value)) : std::wstring();
}

std::wstring HttpUri(const std::wstring& host, const std::wstring& path) {
  return L"http://" + host + L":" + Port("KESTREL_TEST_PORT_HTTP") + path;
}

// Appends each notified URI to the vector passed as user data, so tests count the addresses tried
// and see which URI was reported.
void CountNotify(const std::wstring& uri, void* user) { static_cast<std::vector<std::wstring>*>(user)->push_back(uri); }

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Port("KESTREL_TEST_PORT_HTTP").empty()) << "run through run-download-test.sh";
    // The order of the two mirror lines decides which address is tried first.
    hostsFile = folder.Write(L"hosts.txt", "127.0.0.2 mirror.kestrel.test\n127.0.0.1 mirror.kestrel.test\n");
    output = folder / L"out.bin";
    download.SetNotifyCallback(&CountNotify, &notified);
  }

  // Every Get through the fixture shares one Download, output file and hosts file, with
  // KestrelTest as the user agent base.
  bool Get(const std::wstring& uri) { return download.Get(L"KestrelTest", L"", uri, output, false, hostsFile); }

  TempFolder folder;
  std::wstring hostsFile;
  std::wstring output;
  std::vector<std::wstring> notified;
  Download download;
};

TEST_F(DownloadTest, FetchesThroughSystemResolverWithHostHeaderAndUserAgent) {
  ASSERT_TRUE(Get(HttpUri(L"files.kestrel.test", L"/headers")));
  const std::string headers = ReadBytes(output);
  const std::wstring port = Port("KESTREL_TEST_PORT_HTTP");
  // The body holds the request headers as received, so the Host line must carry the explicit port.
  EXPECT_NE(headers.find("Host: files.kestrel.test:" + std::string(port.begin(), port.end()) + "\n"), std::string::npos)
      << headers;
  const std::string agent = "User-Agent: KestrelTest (";
  EXPECT_NE(headers.find(agent), std::string::npos) << headers;
  EXPECT_NE(headers.find("; Version:"), std::string::npos) << headers;
  EXPECT_TRUE(download.IsFinished());
  EXPECT_TRUE(download.GetResult());
  EXPECT_EQ(200, download.GetHttpStatus());
  // One notification: a single address was tried and answered.
  EXPECT_EQ(1u, notified.size());
}

TEST_F(DownloadTest, RefusingFirstAddressFallsToSecond) {
  ASSERT_TRUE(Get(HttpUri(L"mirror.kestrel.test", L"/hello")));
  EXPECT_EQ("hello", ReadBytes(output));
  // Two notifications, both of the original URI: one for the refused address and one for the
  // address that answered.
  ASSERT_EQ(2u, notified.size());
  EXPECT_EQ(HttpUri(L"mirror.kestrel.test", L"/hello"), notified[0]);
  EXPECT_EQ(notified[0], notified[1]);
  EXPECT_EQ(5u, download.GetContentLength());
  EXPECT_EQ(5u, download.GetReceived());
}

TEST_F(DownloadTest, FollowsRedirects) {
  struct Case {
    const wchar_t* path;
    const char* body;
    size_t notifications;
  };
  const Case cases[] = {
      {L"/moved/301", "hello", 2},
      {L"/moved/302", "hello", 2},
      // The second hop resolves the other host: two addresses, the first refused.
      {L"/moved/mirror", "mirror.kestrel.test", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.body);
    Download hop;
    std::vector<std::wstring> seen;
    hop.SetNotifyCallback(&CountNotify, &seen);
    ASSERT_TRUE(hop.Get(L"", L"", HttpUri(L"files.kestrel.test", c.path), output, false, hostsFile));
    // Only the start of the body is compared.
    EXPECT_EQ(c.body, ReadBytes(output).substr(0, std::string(c.body).size()));
    EXPECT_EQ(c.notifications, seen.size());
    for (const std::wstring& uri : seen) EXPECT_EQ(HttpUri(L"files.kestrel.test", c.path), uri);
  }
}

TEST_F(DownloadTest, RefusedAndEndlessRedirectsFail) {
  for (const wchar_t* path : {L"/moved/file", L"/moved/loop"}) {
    Download hop;
    std::vector<std::wstring> seen;
    hop.SetNotifyCallback(&CountNotify, &seen);
    EXPECT_FALSE(hop.Get(L"", L"", HttpUri(L"files.kestrel.test", path), output, false, hostsFile));
    EXPECT_TRUE(hop.IsFinished());
    // A refused redirect and an endless one both end with the last hop's status 302.
    EXPECT_EQ(302, hop.GetHttpStatus());
  }
  Download loop;
  std::vector<std::wstring> seen;
  loop.SetNotifyCallback(&CountNotify, &seen);
  EXPECT_FALSE(loop.Get(L"", L"", HttpUri(L"files.kestrel.test", L"/moved/loop"), output, false, hostsFile));
  // One notification per request: the first plus kMaxRedirects redirects.
  EXPECT_EQ(static_cast<size_t>(Download::kMaxRedirects + 1), seen.size());
}

TEST_F(DownloadTest, NotFoundEndsWithoutOtherAddresses) {
  EXPECT_FALSE(Get(HttpUri(L"mirror.kestrel.test", L"/missing")));
  EXPECT_EQ(404, download.GetHttpStatus());
  // The first address refused; the second answered 404 and nothing further was tried.
  EXPECT_EQ(2u, notified.size());
}

// Credential callback script: calls counts invocations, credentials are written only on calls
// after the first supplyFrom ones, and answer is returned each time. With supplyFrom 1 the first
// call gives nothing and the second gives agent/secret.
struct CredentialScript {
  int calls = 0;
  int supplyFrom = 1;
  bool answer = true;
};

bool ScriptedCredential(const wchar_t** userName, const wchar_t** password, void* user) {
  CredentialScript& script = *static_cast<CredentialScript*>(user);
  if (++script.calls > script.supplyFrom) {
    *userName = L"agent";
    *password = L"secret";
  }
  return script.answer;
}

TZelHttpOption BasicAuth() {
  TZelHttpOption option = {};
  option.authMethods = 1;  // basic
  return option;
}

TEST_F(DownloadTest, UnauthorizedRepeatsUntilCredentialsArrive) {
  const TZelHttpOption option = BasicAuth();
  download.SetOptions(&option, nullptr, nullptr);
  CredentialScript script;
  download.SetCredentialCallback(&ScriptedCredential, &script);
  ASSERT_TRUE(Get(HttpUri(L"files.kestrel.test", L"/auth")));
  EXPECT_EQ("welcome", ReadBytes(output));
  // The first 401 asks without getting credentials, the second supplies them and the retry
  // succeeds.
  EXPECT_EQ(2, script.calls);
}

TEST_F(DownloadTest, StoredCredentialsGoFirstOncePerHop) {
  const TZelHttpOption option = BasicAuth();
  download.SetOptions(&option, nullptr, nullptr);
  CredentialScript script;
  download.SetCredentialCallback(&ScriptedCredential, &script);
  download.SetStoredCredentials(L"agent", L"secret");
  ASSERT_TRUE(Get(HttpUri(L"files.kestrel.test", L"/auth")));
  // Correct stored credentials are sent before the callback is ever consulted.
  EXPECT_EQ(0, script.calls);

  Download wrong;
  wrong.SetOptions(&option, nullptr, nullptr);
  wrong.SetStoredCredentials(L"agent", L"wrong");
  CredentialScript later;
  later.supplyFrom = 0;
  wrong.SetCredentialCallback(&ScriptedCredential, &later);
  ASSERT_TRUE(wrong.Get(L"", L"", HttpUri(L"files.kestrel.test", L"/auth"), output, false, hostsFile));
  // The wrong stored pair is tried once, then one callback call (supplyFrom 0 supplies at once)
  // succeeds.
  EXPECT_EQ(1, later.calls);
}

TEST_F(DownloadTest, UnauthorizedWithoutCredentialsIsBounded) {
  const TZelHttpOption option = BasicAuth();
  download.SetOptions(&option, nullptr, nullptr);
  EXPECT_FALSE(Get(HttpUri(L"files.kestrel.test", L"/auth")));
  EXPECT_EQ(401, download.GetHttpStatus());
  // Without a credential callback the 401 ends the Get as a failure, not an abort.
  EXPECT_FALSE(download.IsAborted());
}

TEST_F(DownloadTest, RefusedCredentialsAbortForGood) {
  const TZelHttpOption option = BasicAuth();
  download.SetOptions(&option, nullptr, nullptr);
  CredentialScript script;
  script.answer = false;
  download.SetCredentialCallback(&ScriptedCredential, &script);
  EXPECT_FALSE(Get(HttpUri(L"files.kestrel.test", L"/auth")));
  // A callback answering false aborts the Download, and the abort lasts: the next Get fails before
  // any attempt is notified.
  EXPECT_TRUE(download.IsAborted());
  notified.clear();
  EXPECT_FALSE(Get(HttpUri(L"files.kestrel.test", L"/hello")));
  EXPECT_TRUE(notified.empty());
}

bool StopAtFirstReport(unsigned, unsigned, void* user) {
  ++*static_cast<int*>(user);
  // Returning false from the progress callback stops the transfer at its first report.
  return false;
}

TEST_F(DownloadTest, OwnerProgressStopTriesNextAddressThenFails) {
  int reports = 0;
  download.SetProgressCallback(&StopAtFirstReport, &reports);
  EXPECT_FALSE(Get(HttpUri(L"mirror.kestrel.test", L"/hello")));
  EXPECT_EQ(2u, notified.size());
  EXPECT_GE(reports, 1);
  // The stop fails the current address only: the second is still tried, the Get fails, and the
  // Download is not left aborted.
  EXPECT_FALSE(download.IsAborted());
}

TEST_F(DownloadTest, EmptyFinalBodyLeavesExactlyAnEmptyFile) {
  struct Case {
    const char* what;
    const wchar_t* path;
    const char* before;  // nullptr: no file
  } const cases[] = {
      {"over an existing file", L"/empty", "stale content"},
      {"after a redirect with a body", L"/moved/bodied", nullptr},
      {"without a file", L"/empty", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file, named by its index taken as the pointer difference from the
    // array start.
    const std::wstring file = folder / (std::wstring(L"empty-") + std::to_wstring(&c - cases) + L".bin");
    // Write takes a name inside the folder, hence only the filename part.
    if (c.before) folder.Write(std::filesystem::path(file).filename().wstring(), c.before);
    Download fetch;
    ASSERT_TRUE(fetch.Get(L"", L"", HttpUri(L"files.kestrel.test", c.path), file, false, hostsFile));
    EXPECT_EQ(200, fetch.GetHttpStatus());
    EXPECT_TRUE(std::filesystem::exists(file));
    // The file must exist and be empty, whether it held stale content, followed a redirect whose
    // response had a body, or did not exist before.
    EXPECT_EQ("", ReadBytes(file));
  }
}

struct StallWatch {
  // Manual-reset event, unsignalled at start and set by whichever callback the case installs; once
  // set it stays set.
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~StallWatch() { CloseHandle(reached); }
  static void Notified(const std::wstring&, void* user) { SetEvent(static_cast<StallWatch*>(user)->reached); }
  static bool Progress(unsigned, unsigned received, void* user) {
    if (received > 0) SetEvent(static_cast<StallWatch*>(user)->reached);
    return true;
  }
};

TEST_F(DownloadTest, AbortEndsAStalledTransfer) {
  // The server holds each connection for a minute; the abort comes once the
  // transfer is under way (headers only), or after the first body bytes.
  struct Case {
    const wchar_t* path;
    bool atFirstBytes;
  } const cases[] = {{L"/stall/headers", false}, {L"/stall/body", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.atFirstBytes ? "after body bytes" : "after the headers"));
    Download stalled;
    StallWatch watch;
    if (c.atFirstBytes) {
      stalled.SetProgressCallback(&StallWatch::Progress, &watch);
    } else {
      stalled.SetNotifyCallback(&StallWatch::Notified, &watch);
    }
    // Get runs on another thread so this thread can call Abort while it blocks on the stalled
    // server.
    auto result = std::async(std::launch::async, [&] {
      return stalled.Get(L"", L"", HttpUri(L"files.kestrel.test", c.path), output, false, hostsFile);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watch.reached, 30000));
    stalled.Abort();
    // Well before the server lets go.
    const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended);
    // An aborted Get reports failure and leaves the Download finished.
    EXPECT_FALSE(result.get());
    EXPECT_TRUE(stalled.IsFinished());
  }
}

// Counts each verify question in the int given as user data and answers 1 to allow the
// certificate.
unsigned char ZEL_CALLBACK AllowUntrustedRoot(void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

TEST_F(DownloadTest, HttpsWithSslRecordAndKeptHostName) {
  // Unless another test trusts the test CA just now, the SSL record's
  // callback allows the retry past its untrusted root.
  int asked = 0;
  TZelHttpSslOption ssl = {};
  ssl.verifyMode = ZEL_SSL_VERIFY_ASK_CALLER;
  ssl.verifyCallback = &AllowUntrustedRoot;
  ssl.verifyUser = &asked;
  download.SetOptions(nullptr, nullptr, &ssl);
  const std::wstring port = Port("KESTREL_TEST_PORT_GOOD");
  // The body starts with the host name the server saw, which must be the name from the URI rather
  // than an address.
  ASSERT_TRUE(Get(L"https://www.kestrel.test:" + port + L"/host"));
  EXPECT_EQ("www.kestrel.test", ReadBytes(output).substr(0, 16));
  // The certificate does not name files.kestrel.test.
  EXPECT_FALSE(Get(L"https://files.kestrel.test:" + port + L"/host"));
}

TEST(DownloadUserAgentTest, EmptyBaseGivesEmptyText) {
  // An empty base gives empty text; otherwise the base is followed by " (" and platform fields,
  // ending with ")".
  EXPECT_EQ(L"", Download::MakeUserAgent(L""));
  const std::wstring agent = Download::MakeUserAgent(L"Agent");
  ASSERT_EQ(0u, agent.find(L"Agent ("));
  EXPECT_NE(agent.find(L"; PlatformID:"), std::wstring::npos);
  EXPECT_EQ(L')', agent.back());
}

}  // namespace
