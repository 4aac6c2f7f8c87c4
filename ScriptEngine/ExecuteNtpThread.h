#pragma once
// One worker of an Ntp element: its Server entries in order, every address
// of each on an attempt thread of its own that is given up after a time-out.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "NetworkClient/Handles.h"
#include "NetworkClient/Text.h"
#include "NetworkClient/TimeSynchronizer.h"
#include "ScriptEngine/ExecuteThread.h"

namespace Kestrel::Harbor::LibSettingXml {

// The end monitor's time-out of an Ntp element: (timeout + 60000) x the most
// servers of one worker, saturated below INFINITE.
DWORD NtpManagerTimeout(uint32_t timeout, size_t servers);

// True when the element failed: no worker ended with a time or with no
// change needed. A worker still running when the monitor gave up fetched
// nothing.
bool NtpWorkersFailed(const std::vector<int>& statuses);
// The clock is set when it is off by at least the threshold.
bool ClockChangeNeeded(long double difference, int32_t diff);

// The fetch of one address attempt: TimeSynchronizer::Fetch with the
// program's imports unless replaced. Tests replace it to run attempts
// without a time server; null restores it. Returns the one before.
using NtpFetchFunction = bool (*)(LibHarbor::TimeSynchronizer& synchronizer, const wchar_t* address, SYSTEMTIME& time);
NtpFetchFunction ReplaceNtpFetch(NtpFetchFunction function);

struct ExecuteNtpThreadParam {
  // The attempt in progress; each attempt replaces it.
  std::shared_ptr<LibHarbor::TimeSynchronizer> synchronizer;
  bool setClock = false;
  std::vector<tstring> servers;
  tstring currentAddress;
  bool dhcpv6 = false;
  tstring dnsServersPath;
  tstring hostsPath;
  int32_t diff = 0;
  uint32_t timeout = 0;
};

class ExecuteNtpThread : public ExecuteThread {
 public:
  // Resets ntpWon.
  explicit ExecuteNtpThread(const ExecuteNtpThreadParam& param);
  ~ExecuteNtpThread() override;

  int Kernel() override;
  void Abort() override;

  // The fetched time of the winner (local time); read once it has ended,
  // or under workerResultMutex once it has won.
  const SYSTEMTIME& ResultTime() const { return resultTime_; }
  // This worker won the race; set under workerResultMutex, so that the
  // element sees a win before the status says so.
  bool HasWon() const { return won_; }

 private:
  struct AttemptStart;
  static unsigned __stdcall AttemptProcedure(void* start);

  // One address; true when a time was fetched into fetchedTime_.
  bool Attempt(const tstring& address);
  // On the attempt thread: true when a time was fetched into fetchedTime_.
  bool FetchThread(LibHarbor::TimeSynchronizer& synchronizer, const tstring& address);
  // Tells the waiting worker that its attempt ended, unless it gave up on it.
  void EndAttempt(bool fetched);
  // Winning with a fetched time, decided under workerResultMutex: a status,
  // or EXECUTE_THREAD_NULL when the clock could not be set and the next
  // server is to be tried. An aborted worker never wins.
  int Win();
  bool IsAborted();

  std::mutex lock_;
  // Set by the attempt thread (or by Abort) to end the worker's wait.
  KernelHandle attemptEnded_;
  bool attemptFinished_ = false;
  bool attemptFetched_ = false;
  bool attemptCancelled_ = false;
  bool aborted_ = false;
  std::atomic<bool> won_{false};
  ExecuteNtpThreadParam m_param;
  SYSTEMTIME fetchedTime_{};
  SYSTEMTIME resultTime_{};
};

}  // namespace Kestrel::Harbor::LibSettingXml
