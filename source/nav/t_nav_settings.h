// Reactions of the navigation task to the settings and state keys it
// watches (CMD_ID_NEW_DATA). Runs on the navigation task.
#pragma once

#include "source/common/db_types.h"
#include "source/base/types.h"

void T_NAV_vHandleNewData(MESSAGE_NEW_DATA *pMsg);
// The sonar sources of this unit and of the network (ELPM, ENPM) and the
// heading-line setting (SNHL), as last seen.
U32 T_NAV_u32LocalPingMask(void);
U32 T_NAV_u32NetworkPingMask(void);
BOOLEAN T_NAV_bHeadingLine(void);
// The pilot book was opened from the chart: the next view change keeps the
// cursor.
void T_NAV_vSetPilotBookOpenedFromChart(BOOLEAN bOpened);
// The next view change keeps the cursor (a cursor placed for the view that
// is about to be shown).
void T_NAV_vKeepCursorOnNextViewChange(void);
