/* Exported C interface of Ambry.dll: every family of exports. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* One header per family of exports. */
#include "UtilityLibrary/Interface/ZelSetup.h"
#include "UtilityLibrary/Interface/ZelHttp.h"
#include "UtilityLibrary/Interface/ZelCertificate.h"
#include "UtilityLibrary/Interface/ZelSsl.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Interface/ZelNic.h"
#include "UtilityLibrary/Interface/ZelTime.h"
#include "UtilityLibrary/Interface/ZelMd5.h"
#include "UtilityLibrary/Interface/ZelCrypto.h"
#include "UtilityLibrary/Interface/ZelBase64.h"
#include "UtilityLibrary/Interface/ZelCabArchiver.h"
#include "UtilityLibrary/Interface/ZelWin32.h"
#include "UtilityLibrary/Interface/ZelReboot.h"
