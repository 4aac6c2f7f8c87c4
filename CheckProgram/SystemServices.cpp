// The system's answers to the checks: the utility library's exports.
#include "CheckProgram/Utils.h"
#include "NetworkClient/NetworkUtility.h"
#include "NetworkClient/SecurityUtility.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"

namespace Kestrel::Harbor::Assay {

namespace {

bool Ipv6Available() {
  LibHarbor::NetworkUtility::NicList nics;
  return LibHarbor::NetworkUtility::IsIpv6Available(nics);
}

}  // namespace

Utils::Services Utils::SystemServices() {
  return {ZelUserInfo_IsAdminLoggedOn, ZelUserInfo_IsAdminProcess, Ipv6Available,
          LibHarbor::SecurityUtility::VerifyAuthenticode};
}

}  // namespace Kestrel::Harbor::Assay
