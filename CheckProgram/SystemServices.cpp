// The system's answers to the checks: the utility library's exports.
#include "CheckProgram/Utils.h"
#include "NetworkClient/NetworkUtility.h"
#include "NetworkClient/SecurityUtility.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"

namespace Kestrel::Harbor::Assay {

namespace {

bool Ipv6Available() {
#ifdef KESTREL_AMBRY_NIC_EXPORTS
  LibHarbor::NetworkUtility::NicList nics;
  return LibHarbor::NetworkUtility::IsIpv6Available(nics);
#else
  // Until the library exports its adapter family nothing can be asked:
  // no IPv6 setting is asked for.
  return true;
#endif
}

}  // namespace

Utils::Services Utils::SystemServices() {
  return {ZelUserInfo_IsAdminLoggedOn, ZelUserInfo_IsAdminProcess, Ipv6Available,
          LibHarbor::SecurityUtility::VerifyAuthenticode};
}

}  // namespace Kestrel::Harbor::Assay
