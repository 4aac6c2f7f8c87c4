/* Library set-up: Windows sockets for the exports that use them. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* 1 when Windows sockets 2.2 started, else 0. */
ZEL_EXTERN_C int32_t ZEL_API ZelInitialize(void);
/* Stops Windows sockets; always 1. */
ZEL_EXTERN_C int32_t ZEL_API ZelFinalize(void);
