#pragma once
#include <optional>
#include <string>

#include "UtilityLibrary/Socket/NameResolve.h"

namespace Kestrel::Net {

// Picks the time server's address: the first IPv4 address of the list, else
// the last IPv6 one.
class NtpNameResolver : public Socket::INameResolveHandler {
 public:
  explicit NtpNameResolver(std::wstring host) : host_(std::move(host)) {}

  int OnResolving(const std::wstring& host) override;
  int OnFailure(const std::wstring& host) override;
  int OnResolve(const std::wstring& host, const TZelIpAddr& address) override;

  const std::wstring& Host() const { return host_; }
  const std::optional<TZelIpAddr>& Address() const { return address_; }

 private:
  std::wstring host_;
  std::optional<TZelIpAddr> address_;
};

}  // namespace Kestrel::Net
