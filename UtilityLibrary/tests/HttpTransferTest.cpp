// ZelHttp_Get and the posts against HTTP and HTTPS servers on 127.0.0.1,
// with the test CA trusted in the prefix's "Root" store and without it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "UtilityLibrary/Interface/ZelSsl.h"
#include "UtilityLibrary/tests/HttpTestClient.h"
#include "UtilityLibrary/tests/TestRootStore.h"

namespace Kestrel::Testing {
namespace {

// Library return codes and libcurl result codes, the latter as OnResponse stores them in curlCode.
constexpr int kInvalidArgument = -2;
constexpr int kFailed = -5;
constexpr int kCurlPeerFailed = 60;
constexpr int kCurlWrongValidityOrName = 51;
constexpr int kCurlWriteError = 23;

// An expired certificate fails before the caller is asked, trusted root or not.
void ExpectExpiredRefusedWithoutAsking() {
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  client.verifyAnswer = true;
  // An unchanged count afterwards shows the server never read a request.
  const int servedBefore = RequestsServed("expired");
  EXPECT_EQ(client.Get(ServerUrl(L"https", "EXPIRED", L"/hello")), kFailed);
  EXPECT_EQ(client.curlCode, kCurlWrongValidityOrName);
  EXPECT_EQ(client.verifyQuestions, 0);
  EXPECT_EQ(RequestsServed("expired"), servedBefore);
}

class ServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zero port means the server addresses are not set, and every test here needs them.
    ASSERT_NE(ServerPort("GOOD"), 0) << "run through run-with-https-server.sh";
    // CA certificate bytes that the derived fixtures add to the Root store or take out of it.
    ca_ = CertificateBytes(L"ca.der");
    ASSERT_FALSE(ca_.empty());
  }
  std::string ca_;
};

class TrustedHttpsTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    // TrustedRoot holds the CA in the Root store while it lives; TearDown destroys it so the next
    // test starts without it.
    root_ = std::make_unique<TrustedRoot>(ca_);
    ASSERT_TRUE(root_->Added());
  }
  void TearDown() override { root_.reset(); }
  std::unique_ptr<TrustedRoot> root_;
};

class UntrustedHttpsTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    // Makes sure the CA is not trusted, whatever an earlier test left behind.
    ASSERT_TRUE(SetRootTrusted(ca_, false));
  }
};

// The URL carries the server's address and hostName gives the name; the /host page echoes the Host
// header it got.
TEST_F(TrustedHttpsTest, AddressUrlSendsHostNameAndChecksItAgainstTheCertificate) {
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/host")), 0);
  EXPECT_EQ(client.curlCode, 0);
  EXPECT_EQ(client.httpStatus, 200);
  // The server listens on a port of its own, which the header names.
  const std::wstring host = L"www.kestrel.test:" + std::to_wstring(ServerPort("GOOD"));
  EXPECT_EQ(client.responseBody, std::string(host.begin(), host.end()));
  // sentHeaders comes from the trace callback, so this checks the bytes actually sent.
  EXPECT_NE(client.sentHeaders.find(L"\r\nHost: " + host + L"\r\n"), std::wstring::npos) << client.sentHeaders;
  EXPECT_EQ(client.verifyQuestions, 0);
}

// The cases show that names match without regard to case, that a wildcard covers exactly one label
// and not the bare parent name, and that the CNONLY server accepts only its one name.
TEST_F(TrustedHttpsTest, HostNamesMatchByTheCertificateRules) {
  struct Case {
    const char* server;
    const wchar_t* hostName;
    bool accepted;
  } cases[] = {
      {"GOOD", L"WWW.Kestrel.TEST", true},       {"GOOD", L"a.wild.kestrel.test", true},
      {"GOOD", L"x.a.wild.kestrel.test", false}, {"GOOD", L"wild.kestrel.test", false},
      {"GOOD", L"other.kestrel.test", false},    {"CNONLY", L"www.kestrel.test", true},
      {"CNONLY", L"other.kestrel.test", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.server << " " << std::string(c.hostName, c.hostName + wcslen(c.hostName)));
    // Stats use lower-case server names.
    const std::string server = c.server == std::string("GOOD") ? "good" : "cnonly";
    const int servedBefore = RequestsServed(server);
    HttpTestClient client;
    client.options.hostName = c.hostName;
    client.verifyAnswer = true;
    const int result = client.Get(ServerUrl(L"https", c.server, L"/hello"));
    // verifyAnswer is true, yet a name mismatch must never turn into a question.
    EXPECT_EQ(client.verifyQuestions, 0);
    if (c.accepted) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(client.responseBody, "hello");
      EXPECT_EQ(RequestsServed(server), servedBefore + 1);
    } else {
      EXPECT_EQ(result, kFailed);
      EXPECT_EQ(client.curlCode, kCurlWrongValidityOrName);
      EXPECT_EQ(client.httpStatus, 0);
      EXPECT_EQ(RequestsServed(server), servedBefore);
    }
  }
}

TEST_F(TrustedHttpsTest, ExpiredCertificateFailsWithoutAskingTheCaller) {
  ExpectExpiredRefusedWithoutAsking();
}

TEST_F(TrustedHttpsTest, BodyWithNulBytesArrivesWholeInTheOutputFile) {
  TempFolder folder;
  const std::wstring file = folder / L"body.bin";
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  client.options.outputFile = file.c_str();
  ASSERT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/nul.bin")), 0);
  std::string expected;
  // The explicit length 17 keeps the NUL bytes in the string; 64 copies make 1088 bytes that must
  // reach the file unchanged.
  for (int i = 0; i < 64; ++i) expected += std::string("head\0\0middle\0tail", 17);
  EXPECT_EQ(ReadBytes(file), expected);
  // With an output file the body goes to the file, not to the callback.
  EXPECT_EQ(client.responseBody, "");
  ASSERT_FALSE(client.progress.empty());
  EXPECT_EQ(client.progress.back(), std::make_pair(unsigned(expected.size()), unsigned(expected.size())));
}

TEST_F(TrustedHttpsTest, NotFoundCompletesWithStatus404) {
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/missing")), 0);
  EXPECT_EQ(client.responses, 1);
  EXPECT_EQ(client.curlCode, 0);
  EXPECT_EQ(client.httpStatus, 404);
  EXPECT_NE(client.responseHeaders.find("Content-Length: 8\r\n"), std::string::npos);
}

// Refusing the first progress report ends the transfer with a write error after that one report.
TEST_F(TrustedHttpsTest, ProgressRefusalOrUnopenableFileAbortsTheTransfer) {
  HttpTestClient refusing;
  refusing.options.hostName = L"www.kestrel.test";
  refusing.progressAnswer = false;
  EXPECT_EQ(refusing.Get(ServerUrl(L"https", "GOOD", L"/nul.bin")), kFailed);
  EXPECT_EQ(refusing.curlCode, kCurlWriteError);
  EXPECT_EQ(refusing.progress.size(), 1u);

  TempFolder folder;
  // The subfolder does not exist, so the file cannot be opened and the body write fails.
  const std::wstring file = folder / L"missing\\body.bin";
  HttpTestClient noFile;
  noFile.options.hostName = L"www.kestrel.test";
  noFile.options.outputFile = file.c_str();
  EXPECT_EQ(noFile.Get(ServerUrl(L"https", "GOOD", L"/hello")), kFailed);
  EXPECT_EQ(noFile.curlCode, kCurlWriteError);
  EXPECT_EQ(noFile.responseBody, "");
}

// whenProgress refuses any report whose received count did not grow over the one before. For
// /stall/headers the first report (100, 0) is already refused, since 0 is not above 0. For
// /stall/body a repeated (100, 10) is refused. The response callback still runs once.
TEST_F(ServersTest, ProgressRefusalDuringAStallEndsWithTheWriteError) {
  // The server goes quiet for a minute after the headers, or after the first
  // ten body bytes; the report made in the silence is refused.
  struct Case {
    const wchar_t* path;
    unsigned received;
  } const cases[] = {{L"/stall/headers", 0}, {L"/stall/body", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + wcslen(c.path)));
    HttpTestClient client;
    client.whenProgress = [&client] {
      const auto& reports = client.progress;
      const unsigned before = reports.size() > 1 ? reports[reports.size() - 2].second : 0;
      client.progressAnswer = reports.back().second > before;
    };
    EXPECT_EQ(client.Get(ServerUrl(L"http", "HTTP", c.path)), kFailed);
    EXPECT_EQ(client.responses, 1);
    EXPECT_EQ(client.curlCode, kCurlWriteError);
    ASSERT_FALSE(client.progress.empty());
    EXPECT_EQ(client.progress.back(), std::make_pair(100u, c.received));
    EXPECT_FALSE(client.progressAnswer);
  }
}

// The second case uses an IPv6 literal with its port; both must echo the given name with the port.
TEST_F(ServersTest, PlainHttpAddressUrlStillSendsTheHostName) {
  const struct {
    std::wstring url;
    int port;
  } cases[] = {
      {ServerUrl(L"http", "HTTP", L"/host"), ServerPort("HTTP")},
      {L"http://[::1]:" + std::to_wstring(ServerPort("HTTP6")) + L"/host", ServerPort("HTTP6")},
  };
  for (const auto& c : cases) {
    HttpTestClient client;
    client.options.hostName = L"www.kestrel.test";
    EXPECT_EQ(client.Get(c.url), 0);
    EXPECT_EQ(client.responseBody, "www.kestrel.test:" + std::to_string(c.port))
        << std::string(c.url.begin(), c.url.end());
  }
}

// The echoed text must show the agent, a Basic header built from the callback's two strings, the
// cookie, and the content type followed by the custom headers in array order.
TEST_F(ServersTest, RequestCarriesHeadersCookieAndCredentialsInOrder) {
  static const wchar_t* const credentials[] = {L"user", L"pass"};
  const TZelHttpHeader headers[] = {{L"X-First", L"1"}, {L"X-Second", L"2"}};
  HttpTestClient client;
  client.options.contentType = L"text/plain";
  client.options.headers = headers;
  client.options.headerCount = 2;
  client.options.cookie = L"session=abc";
  client.options.authMethods = 1;
  client.options.credentialUser = const_cast<const wchar_t**>(credentials);
  client.options.credentialCallback = [](const wchar_t** name, const wchar_t** password, void* user) {
    *name = static_cast<const wchar_t**>(user)[0];
    *password = static_cast<const wchar_t**>(user)[1];
  };
  ASSERT_EQ(ZelHttp_Get(ServerUrl(L"http", "HTTP", L"/headers").c_str(), L"Agent/2", &client.options, nullptr,
                        nullptr), 0);
  const std::string& echoed = client.responseBody;
  EXPECT_NE(echoed.find("User-Agent: Agent/2\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Authorization: Basic dXNlcjpwYXNz\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Cookie: session=abc\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Content-Type: text/plain\nX-First: 1\nX-Second: 2\n"), std::string::npos) << echoed;

  // Only the user name: no credentials at all.
  client.options.credentialCallback = [](const wchar_t** name, const wchar_t**, void*) { *name = L"user"; };
  ASSERT_EQ(client.Get(ServerUrl(L"http", "HTTP", L"/headers")), 0);
  EXPECT_EQ(client.responseBody.find("Authorization"), std::string::npos);
}

// The exception leaves the progress callback during the first report; the call fails and no
// response callback follows.
TEST_F(ServersTest, ExceptionFromACallbackEndsTheCallWithFailure) {
  HttpTestClient client;
  client.whenProgress = [] { throw std::runtime_error("caller failed"); };
  EXPECT_EQ(client.Get(ServerUrl(L"http", "HTTP", L"/nul.bin")), kFailed);
  EXPECT_EQ(client.progress.size(), 1u);
  EXPECT_EQ(client.responses, 0);  // nothing after the transfer is called
}

TEST_F(TrustedHttpsTest, OpenSslStaysSetUpWhileATransferRuns) {
  // The last TLS handle going away must not pull OpenSSL from under libcurl.
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  // Creates and deletes a TLS handle while libcurl is in the middle of a transfer.
  client.whenProgress = [] {
    TZelSsl* ssl = nullptr;
    ASSERT_EQ(TZelSsl_New(&ssl, FALSE), 0);
    TZelSsl_Delete(ssl);
  };
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/nul.bin")), 0);
  EXPECT_EQ(client.httpStatus, 200);
  // A second transfer shows that the state is still usable after that.
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/hello")), 0);
  EXPECT_EQ(client.responseBody, "hello");
}

// A missing file, an empty file and a wrong password must each fail as an invalid argument before
// any request is made: no response callback and no change in the served count. The right password
// then works.
TEST_F(TrustedHttpsTest, UnloadableClientCertificateIsAnInvalidArgument) {
  TempFolder folder;
  const std::wstring missing = folder / L"missing.p12";
  const std::wstring empty = folder.Write(L"empty.p12", "");
  const std::wstring bundle = CertificatePath(L"client.p12");
  struct Case {
    const std::wstring* file;
    const wchar_t* password;
  } cases[] = {{&missing, L"secret"}, {&empty, L"secret"}, {&bundle, L"wrong"}};
  for (const Case& c : cases) {
    HttpTestClient client;
    client.options.hostName = L"www.kestrel.test";
    client.ssl.clientCertificateFile = c.file->c_str();
    client.ssl.passwordUser = const_cast<wchar_t*>(c.password);
    client.ssl.passwordCallback = [](const wchar_t** password, void* user) {
      *password = static_cast<const wchar_t*>(user);
    };
    const int servedBefore = RequestsServed("good");
    EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/hello")), kInvalidArgument);
    EXPECT_EQ(client.responses, 0);
    EXPECT_EQ(RequestsServed("good"), servedBefore);
  }
  HttpTestClient withCertificate;
  withCertificate.options.hostName = L"www.kestrel.test";
  withCertificate.ssl.clientCertificateFile = bundle.c_str();
  withCertificate.ssl.passwordCallback = [](const wchar_t** password, void*) { *password = L"secret"; };
  EXPECT_EQ(withCertificate.Get(ServerUrl(L"https", "GOOD", L"/hello")), 0);
  EXPECT_EQ(withCertificate.responseBody, "hello");
}

// Wide text is sent as UTF-8, so U+00E9 arrives as two bytes. PostBinary with length 0 sends none
// of its buffer. A multipart part without a name is left out.
TEST_F(ServersTest, PostsSendTheirBodies) {
  const std::wstring url = ServerUrl(L"http", "HTTP", L"/echo");
  HttpTestClient text;
  EXPECT_EQ(ZelHttp_Post(url.c_str(), L"caf\u00e9", nullptr, &text.options, nullptr, nullptr), 0);
  EXPECT_EQ(text.responseBody, "caf\xc3\xa9");

  HttpTestClient empty;
  EXPECT_EQ(ZelHttp_PostBinary(url.c_str(), "ignored", 0, nullptr, &empty.options, nullptr, nullptr), 0);
  EXPECT_EQ(empty.httpStatus, 200);
  EXPECT_NE(empty.sentHeaders.find(L"POST /echo"), std::wstring::npos);
  EXPECT_EQ(empty.responseBody, "");

  const TZelHttpMultipartPart parts[] = {
      {L"field", nullptr, nullptr, L"value", nullptr, 0},
      {nullptr, nullptr, nullptr, L"skipped", nullptr, 0},
      {L"upload", L"a.bin", L"application/octet-stream", nullptr, "xy", 2},
  };
  HttpTestClient form;
  EXPECT_EQ(ZelHttp_PostMultipart(url.c_str(), parts, 3, nullptr, &form.options, nullptr, nullptr), 0);
  EXPECT_NE(form.responseBody.find("name=\"field\"\r\n\r\nvalue\r\n"), std::string::npos) << form.responseBody;
  EXPECT_NE(form.responseBody.find("name=\"upload\"; filename=\"a.bin\""), std::string::npos);
  EXPECT_EQ(form.responseBody.find("skipped"), std::string::npos);
}

// Refusing the question ends the call with the peer failure code after one question, and the
// server never reads the request.
TEST_F(UntrustedHttpsTest, RefusedRetryNeverReadsFromTheServer) {
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  client.verifyAnswer = false;
  const int servedBefore = RequestsServed("good");
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/hello")), kFailed);
  EXPECT_EQ(client.curlCode, kCurlPeerFailed);
  EXPECT_EQ(client.verifyQuestions, 1);
  EXPECT_EQ(client.responseBody, "");
  EXPECT_EQ(RequestsServed("good"), servedBefore);
}

// whenAsked checks that the server has read nothing while the question is open; after approval it
// serves exactly one request.
TEST_F(UntrustedHttpsTest, ApprovedRetryFetchesOnce) {
  HttpTestClient client;
  client.options.hostName = L"www.kestrel.test";
  client.verifyAnswer = true;
  const int servedBefore = RequestsServed("good");
  client.whenAsked = [servedBefore] { EXPECT_EQ(RequestsServed("good"), servedBefore); };
  EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/hello")), 0);
  EXPECT_EQ(client.verifyQuestions, 1);
  EXPECT_EQ(client.httpStatus, 200);
  EXPECT_EQ(client.responseBody, "hello");
  EXPECT_EQ(RequestsServed("good"), servedBefore + 1);
}

// Following the table: mode 1 with a callback succeeds without a question, mode 1 without one
// fails, and mode 2 and mode 0 fail. None of them asks.
TEST_F(UntrustedHttpsTest, VerifyModeDecidesWhetherTheCallerIsAsked) {
  struct Case {
    int verifyMode;
    bool withCallback;
    int result;
    int questions;
  } cases[] = {{1, true, 0, 0}, {1, false, kFailed, 0}, {2, false, kFailed, 0}, {0, true, kFailed, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.verifyMode << " callback " << c.withCallback);
    HttpTestClient client;
    client.options.hostName = L"www.kestrel.test";
    client.ssl.verifyMode = c.verifyMode;
    if (!c.withCallback) client.ssl.verifyCallback = nullptr;
    client.verifyAnswer = true;
    EXPECT_EQ(client.Get(ServerUrl(L"https", "GOOD", L"/hello")), c.result);
    EXPECT_EQ(client.verifyQuestions, c.questions);
    EXPECT_EQ(client.responseBody, c.result == 0 ? "hello" : "");
  }
}

TEST_F(UntrustedHttpsTest, ExpiredAndUntrustedFailsWithoutAsking) {
  ExpectExpiredRefusedWithoutAsking();
}

// Each round first sets the server to its good certificate, then switches it from inside the
// question, so the approved retry meets the new certificate and must fail without the request
// being served.
TEST_F(UntrustedHttpsTest, ApprovedTryStillChecksValidityAndHostName) {
  // The server changes its certificate while the caller is asked: the
  // consent covers the unknown root only.
  for (const wchar_t* next : {L"/mode/expired", L"/mode/othername"}) {
    PlainGet(L"/mode/good");
    const int servedBefore = RequestsServed("switch");
    HttpTestClient client;
    client.options.hostName = L"www.kestrel.test";
    client.verifyAnswer = true;
    client.whenAsked = [next] { PlainGet(next); };
    EXPECT_EQ(client.Get(ServerUrl(L"https", "SWITCH", L"/hello")), kFailed);
    EXPECT_EQ(client.verifyQuestions, 1);
    EXPECT_EQ(client.responseBody, "");
    EXPECT_EQ(RequestsServed("switch"), servedBefore);
  }
  // Leaves the switching server on its good certificate for later tests.
  PlainGet(L"/mode/good");
}

}  // namespace
}  // namespace Kestrel::Testing
