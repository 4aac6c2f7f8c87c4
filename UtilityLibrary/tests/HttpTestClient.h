/*
 * Drives one ZelHttp request whose callbacks write into the same object. The constructor points
 * every response, trace, progress and verify callback at a static member and passes this as the
 * user pointer, and each member casts it back and records what it saw. The public answer fields
 * and hooks let a test steer a transfer while it runs. PlainGet and RequestsServed build on this
 * to read the test server's /stats page.
 */
#pragma once
// A request of the HTTP exports whose callbacks record what they saw.
#include <functional>
#include <string>
#include <vector>

#include "UtilityLibrary/Interface/ZelHttp.h"
#include "UtilityLibrary/tests/TestFixtures.h"

namespace Kestrel::Testing {

class HttpTestClient {
 public:
  HttpTestClient() {
    options.responseCallback = &HttpTestClient::OnResponse;
    options.responseUser = this;
    options.traceCallback = &HttpTestClient::OnTrace;
    options.traceUser = this;
    options.progressCallback = &HttpTestClient::OnProgress;
    options.progressUser = this;
    // The verify mode asks the caller, so OnVerify runs and counts each question.
    ssl.verifyMode = ZEL_SSL_VERIFY_ASK_CALLER;
    ssl.verifyCallback = &HttpTestClient::OnVerify;
    ssl.verifyUser = this;
  }
  // Copying is removed because the options hold this as their user pointer.
  HttpTestClient(const HttpTestClient&) = delete;
  HttpTestClient& operator=(const HttpTestClient&) = delete;

  // Passes the stored options and SSL options with a fixed user agent, so changes made to them
  // before the call take effect.
  int Get(const std::wstring& url) { return ZelHttp_Get(url.c_str(), L"KestrelTest/1.0", &options, nullptr, &ssl); }

  TZelHttpOption options{};
  TZelHttpSslOption ssl{};

  // What the callbacks saw.
  int responses = 0;
  // Stays -1 until OnResponse runs, so a test can tell that no response arrived.
  int curlCode = -1;
  long httpStatus = -1;
  std::string responseHeaders, responseBody;
  std::wstring sentHeaders;
  // Pairs of (content length, bytes received), one for each progress report, in order.
  std::vector<std::pair<unsigned, unsigned>> progress;
  int verifyQuestions = 0;

  // How the callbacks answer.
  bool progressAnswer = true;
  std::function<void()> whenProgress;
  bool verifyAnswer = false;
  std::function<void()> whenAsked;

 private:
  static void OnResponse(int code, long status, long, const char* headers, const char* body, void* user) {
    auto* self = static_cast<HttpTestClient*>(user);
    ++self->responses;
    self->curlCode = code;
    self->httpStatus = status;
    self->responseHeaders = headers;
    self->responseBody = body;
  }
  static void OnTrace(const wchar_t* headers, const wchar_t*, void* user) {
    static_cast<HttpTestClient*>(user)->sentHeaders = headers;
  }
  // whenProgress runs after the new report is stored, so it can read that report and change
  // progressAnswer before it is returned.
  static unsigned char OnProgress(unsigned contentLength, unsigned received, void* user) {
    auto* self = static_cast<HttpTestClient*>(user);
    self->progress.emplace_back(contentLength, received);
    if (self->whenProgress) self->whenProgress();
    return self->progressAnswer;
  }
  static unsigned char OnVerify(void* user) {
    auto* self = static_cast<HttpTestClient*>(user);
    ++self->verifyQuestions;
    if (self->whenAsked) self->whenAsked();
    return self->verifyAnswer;
  }
};

// Body of a plain GET on the test's HTTP server.
inline std::string PlainGet(const wchar_t* path) {
  HttpTestClient client;
  client.Get(ServerUrl(L"http", "HTTP", path));
  return client.responseBody;
}

// Requests that the named test server has read so far.
inline int RequestsServed(const std::string& server) {
  // Stats lines look like name=count. The leading "\n" lets the first line match the same "\n" +
  // name + "=" pattern as the rest and keeps "good" from matching the end of "xgood=". atoi starts
  // just past the name and those two characters; a missing name counts 0.
  const std::string stats = "\n" + PlainGet(L"/stats");
  const auto at = stats.find("\n" + server + "=");
  return at == std::string::npos ? 0 : std::atoi(stats.c_str() + at + server.size() + 2);
}

}  // namespace Kestrel::Testing
