/*
 * Runs one NTP worker. Kernel resolves each Server entry and tries its addresses in turn, each on
 * a separate attempt thread, so that a slow fetch can be abandoned after m_param.timeout. Attempt
 * and the attempt thread share the attempt flags and the attemptEnded_ event under lock_. Abort
 * also takes lock_, cancels the current synchronizer and wakes the wait. A fetched time goes to
 * Win, which claims ntpWon under workerResultMutex and, when setClock is on, also sets the local
 * clock.
 */
#include "ScriptEngine/ExecuteNtpThread.h"

#include "NetworkClient/NameResolution.h"
#include "NetworkClient/Uri.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

using LibHarbor::TimeSynchronizer;
namespace NameResolution = LibHarbor::NameResolution;
namespace TimeUtility = LibHarbor::TimeUtility;

namespace {

// Null means the real TimeSynchronizer::Fetch. It is atomic because ReplaceNtpFetch may swap it
// while attempt threads are reading it.
std::atomic<NtpFetchFunction> ntpFetch{nullptr};

}  // namespace

NtpFetchFunction ReplaceNtpFetch(NtpFetchFunction function) { return ntpFetch.exchange(function); }

// A single success or abort means the element did not fail; an abort includes a worker that found
// no clock change needed. An empty list counts as failed.
bool NtpWorkersFailed(const std::vector<int>& statuses) {
  for (int status : statuses)
    if (status == EXECUTE_THREAD_SUCCESS || status == EXECUTE_THREAD_ABORTED) return false;
  return true;
}

// Written as !(a < b), so a NaN difference also asks for a change. For example, with diff 2 a
// difference of 3.0 gives true and 1.5 gives false.
bool ClockChangeNeeded(long double difference, int32_t diff) { return !(difference < static_cast<long double>(diff)); }

ExecuteNtpThread::ExecuteNtpThread(const ExecuteNtpThreadParam& param)
    : attemptEnded_(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_param(param) {
  ResetWonFlag(ntpWon);
}

ExecuteNtpThread::~ExecuteNtpThread() { Join(); }

void ExecuteNtpThread::Abort() {
  std::lock_guard<std::mutex> guard(lock_);
  aborted_ = true;
  // Cancel reaches the synchronizer of the attempt in progress, because Attempt installs each new
  // synchronizer under this same lock.
  if (m_param.synchronizer) m_param.synchronizer->Cancel();
  if (attemptEnded_) SetEvent(attemptEnded_.get());
}

int ExecuteNtpThread::Kernel() {
  if (m_param.servers.empty()) return EXECUTE_THREAD_ABORTED;
  if (!attemptEnded_) return EXECUTE_THREAD_FAILED;
  for (const tstring& server : m_param.servers) {
    if (IsAborted()) return EXECUTE_THREAD_ABORTED;
    LibHarbor::Uri uri;
    uri.SetHost(server);
    NameResolution::AddressList addresses =
        NameResolution::HostResolve(uri, m_param.dhcpv6, m_param.dnsServersPath, m_param.hostsPath);
    // When resolution yields nothing, the server text itself becomes the one address tried.
    if (addresses.empty()) addresses.push_back(server);

    bool fetched = false;
    for (const tstring& address : addresses) {
      // An empty address stands for the server as written. The first address that fetches a time
      // stops the inner loop.
      if ((fetched = Attempt(address.empty() ? server : address))) break;
    }
    if (!fetched) continue;
    const int status = Win();
    // EXECUTE_THREAD_NULL from Win means the clock could not be set, so the worker moves on to the
    // next server.
    if (status != EXECUTE_THREAD_NULL) return status;
  }
  return IsAborted() ? EXECUTE_THREAD_ABORTED : EXECUTE_THREAD_FAILED;
}

bool ExecuteNtpThread::IsAborted() {
  std::lock_guard<std::mutex> guard(lock_);
  return aborted_;
}

// What an attempt thread is given; it owns it once it runs.
struct ExecuteNtpThread::AttemptStart {
  ExecuteNtpThread* worker;
  std::shared_ptr<TimeSynchronizer> synchronizer;
  tstring address;
};

unsigned __stdcall ExecuteNtpThread::AttemptProcedure(void* argument) {
  // Takes ownership of the start record that Attempt released, so the record is freed however the
  // thread ends. Its shared_ptr keeps the synchronizer alive even after the worker has installed a
  // newer one.
  const std::unique_ptr<AttemptStart> start(static_cast<AttemptStart*>(argument));
  ExecuteNtpThread& worker = *start->worker;
  // An attempt that threw has failed, and the worker hears so at once.
  const bool fetched = RunCatchingAll(_T("ExecuteNtpThread::FetchThread"), false,
                                      [&] { return worker.FetchThread(*start->synchronizer, start->address); });
  worker.EndAttempt(fetched);
  return 0;
}

bool ExecuteNtpThread::Attempt(const tstring& address) {
  std::shared_ptr<TimeSynchronizer> synchronizer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (aborted_) return false;
    m_param.currentAddress = address;
    synchronizer = m_param.synchronizer = std::make_shared<TimeSynchronizer>();
    // Fresh flags and an unset event for this attempt. From here on, Abort cancels the new
    // synchronizer.
    attemptFinished_ = attemptFetched_ = attemptCancelled_ = false;
    ResetEvent(attemptEnded_.get());
  }
  auto start = std::make_unique<AttemptStart>(AttemptStart{this, synchronizer, address});
  const KernelHandle attempt(CreateThreadHandle(&ExecuteNtpThread::AttemptProcedure, start.get(), 0, nullptr));
  if (!attempt) {
    XmlTrace(_T("ExecuteNtpThread::Kernel"), L"スレッドの作成に失敗", address);
    return false;
  }
  start.release();  // the attempt thread's now
  // A relative wait: a clock set meanwhile neither stretches nor skips it.
  WaitForSingleObject(attemptEnded_.get(), m_param.timeout);
  bool fetched;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Only a result that the attempt thread posted before this check counts. A timed-out attempt
    // is cancelled and marked, so its later EndAttempt changes nothing.
    fetched = attemptFinished_ && attemptFetched_;
    if (!attemptFinished_) {
      synchronizer->Cancel();
      attemptCancelled_ = true;
    }
  }
  // Waits for the attempt thread even after a time-out, because that thread still uses this worker
  // and fetchedTime_.
  WaitForSingleObject(attempt.get(), INFINITE);
  return fetched;
}

bool ExecuteNtpThread::FetchThread(TimeSynchronizer& synchronizer, const tstring& address) {
  // Cleared so that a failed fetch leaves no time behind from an earlier address.
  fetchedTime_ = SYSTEMTIME{};
  const NtpFetchFunction fetch = ntpFetch.load();
  if (fetch) return fetch(synchronizer, address.c_str(), fetchedTime_);
  // Fetch succeeds exactly when its last result is ZEL_OK.
  return synchronizer.Fetch(address.c_str(), fetchedTime_, nullptr);
}

void ExecuteNtpThread::EndAttempt(bool fetched) {
  std::lock_guard<std::mutex> guard(lock_);
  // Once the worker has given up on this attempt, its decision and the event's state stay as they
  // are.
  if (attemptCancelled_) return;
  attemptFinished_ = true;
  attemptFetched_ = fetched;
  SetEvent(attemptEnded_.get());
}

int ExecuteNtpThread::Win() {
  const TCHAR* const where = _T("ExecuteNtpThread::Kernel");
  WinnerLock lock;
  if (!lock.Locked()) {
    XmlTrace(where, L"workerResultMutexを取得できない");
    return EXECUTE_THREAD_FAILED;
  }
  // The element aborts its unfinished workers under this lock too: once
  // aborted, a worker neither wins nor sets the clock.
  if (IsAborted() || ntpWon) return EXECUTE_THREAD_ABORTED;
  resultTime_ = fetchedTime_;
  if (!m_param.setClock) {
    ntpWon = won_ = true;
    return EXECUTE_THREAD_SUCCESS;
  }
  // When no change is needed, ntpWon stays unset and the worker ends aborted; NtpWorkersFailed
  // still counts that as not failed.
  if (!ClockChangeNeeded(TimeUtility::GetClockDifference(fetchedTime_), m_param.diff)) return EXECUTE_THREAD_ABORTED;
  if (TimeUtility::SetLocalClock(fetchedTime_)) {
    ntpWon = won_ = true;
    return EXECUTE_THREAD_SUCCESS;
  }
  XmlTrace(where, L"時刻の設定に失敗", m_param.currentAddress);
  return EXECUTE_THREAD_NULL;
}

}  // namespace Kestrel::Harbor::LibSettingXml
