#pragma once
#include <winsock2.h>  // before windows.h

#include <cstdint>
#include <memory>

#include "UtilityLibrary/Interface/ZelNetAddr.h"

namespace Kestrel::Net {

constexpr uint16_t kNtpPort = 123;

enum class NtpStep { Pending, Done, Failed };

// One non-blocking SNTP exchange with one server, advanced by Step().
class NtpRequest {
 public:
  explicit NtpRequest(const TZelIpAddr& server, uint16_t port = kNtpPort);
  virtual ~NtpRequest();
  NtpRequest(const NtpRequest&) = delete;
  NtpRequest& operator=(const NtpRequest&) = delete;

  // One step of the exchange; never waits. Pending until the reply has been
  // read, then Done; Failed after a socket error. Datagrams that are not a
  // valid reply of the server to this request are skipped.
  NtpStep Step();

  // The reply's transmit time as local time; false before a reply was read.
  bool GetTime(SYSTEMTIME& out) const;

  // 0 nothing done, 1-2 sending, 3-4 waiting, 5 complete, 6 failed.
  int State() const { return state_; }

 private:
  struct impl;
  std::shared_ptr<impl> impl_;
  int state_ = 0;
};

}  // namespace Kestrel::Net
