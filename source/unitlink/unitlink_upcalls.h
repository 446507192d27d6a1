// Calls of the unit-link subsystem into later subsystems. Each default does
// the least its callers need (source/lsvc/l_upcall.h) until the subsystem
// installs its own.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/lsvc/l_upcall.h"

// ------------------------------------------------------------ dialogs
// The title box of a full-screen page, holding the text.
// Default: a plain framed box near the top with the text in it.
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vDrawTitleBox, (BITMAP* pBitmap, const char* pcTitle))
