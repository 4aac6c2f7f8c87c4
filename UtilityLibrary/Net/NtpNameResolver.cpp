/*
 * Stops the lookup at the first address delivered and keeps that address. A failure also stops the
 * lookup and leaves Address empty.
 */
#include "UtilityLibrary/Net/NtpNameResolver.h"

namespace Kestrel::Net {

int NtpNameResolver::OnResolving(const std::wstring&) { return Socket::kResolveContinue; }

int NtpNameResolver::OnFailure(const std::wstring&) { return Socket::kResolveStop; }

int NtpNameResolver::OnResolve(const std::wstring&, const TZelIpAddr& address) {
  address_ = address;
  return Socket::kResolveStop;
}

}  // namespace Kestrel::Net
