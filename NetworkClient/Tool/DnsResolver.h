#pragma once
// A DNS client over UDP: a resolver advances its pending name requests one
// step per Process call and reports to its handler.
#include <winsock2.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NetworkClient/Sockets.h"
#include "NetworkClient/Text.h"
#include "NetworkClient/Tool/NetAddress.h"
#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor {

class DnsResolverHandler {
 public:
  virtual void OnComplete() = 0;
  virtual void OnFailure() = 0;
  // Never called: an expired wait reports OnFailure.
  virtual void OnTimeout() = 0;
  virtual void OnResolve(const std::string& host, const std::string& address) = 0;
  virtual void OnResolving() = 0;
  virtual ~DnsResolverHandler() = default;
};

}  // namespace Kestrel::Harbor::LibHarbor

// Keeps the last address delivered.
class UserResolverHandler : public Kestrel::Harbor::LibHarbor::DnsResolverHandler {
 public:
  void OnComplete() override {}
  void OnFailure() override;
  void OnTimeout() override;
  void OnResolve(const std::string& host, const std::string& address) override;
  void OnResolving() override;
  Kestrel::Harbor::tstring GetAddress() const { return address_; }

 private:
  Kestrel::Harbor::tstring address_;
};

namespace Kestrel::Harbor::LibHarbor {

// Results of the step operations, in the utility library's result codes.
constexpr int kStepDone = ZEL_OK;
constexpr int kStepInProgress = ZEL_PENDING;
constexpr int kStepFailed = ZEL_E_FAILED;

// The first readable socket of the set (ascending handle order) within the
// time-out; INVALID_SOCKET on time-out, error or an empty set.
SOCKET WaitForReadableSocket(const std::vector<SOCKET>& sockets, unsigned long timeoutMilliseconds);

// One query in flight.
struct DnsQuery {
  std::string name;
  SocketHandle socket;
  std::uint16_t id = 0;
  std::string encodedName;
  std::vector<std::string> answers;
};

// One name to resolve through a server, or through the system resolver when
// it has no server address.
class DnsNameRequest {
 public:
  static constexpr int kServerIpv4 = 0;
  static constexpr int kServerIpv6 = 1;

  DnsNameRequest(const tstring& host, int serverKind, std::optional<NetAddress> server);
  // One step: kStepInProgress, kStepDone or kStepFailed.
  int Step();
  bool HasServer() const { return server_.has_value(); }
  const tstring& GetHost() const { return host_; }
  const std::vector<std::string>& GetAnswers() const { return answers_; }

 private:
  bool Send();
  bool Receive();
  int ResolveBySystem();

  int serverKind_;
  std::vector<DnsQuery> queries_;
  tstring host_;
  std::optional<NetAddress> server_;
  int state_ = 0;
  int currentQuery_ = -1;
  std::vector<std::string> answers_;
};

class DnsResolver {
 public:
  DnsResolver(std::optional<NetAddress> server, DnsResolverHandler& handler)
      : handler_(handler), server_(std::move(server)) {}
  virtual ~DnsResolver() = default;
  virtual int Process() = 0;

 protected:
  DnsResolverHandler& handler_;
  std::optional<NetAddress> server_;
};

class DnsNameResolver : public DnsResolver {
 public:
  // Copies the server address; the caller keeps its own.
  DnsNameResolver(const NetAddress* server, DnsResolverHandler& handler);
  // Adds a request for the host with its own copy of the server address;
  // false when that copy cannot be made.
  bool AddRequest(const tstring& host, int serverKind);
  // 0 when no request is pending after this step, kStepInProgress otherwise.
  int Process() override;

 private:
  std::list<DnsNameRequest> requests_;
};

namespace NameResolution {

// Asks one DNS server (numeric address text) for the host; the last address
// of its answer, or empty text.
tstring Resolve_SpecifiedDnsServer(const tstring& server, const tstring& host);

}  // namespace NameResolution
}  // namespace Kestrel::Harbor::LibHarbor
