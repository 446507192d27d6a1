// The link's items in the main menu's "Conjunx" sub menu: "Conjunx
// Status", "Erase Conjunx" and "Start Participating" or "Stop
// Participating". The menu task runs their actions; what changes the
// sharing task's state is posted to it and runs there.
#pragma once

#include "source/base/types.h"

// The items of a head that takes part (or not); the sub menu is named
// first, so that the items never arrive before it.
void T_GATEWAY_NAV_vSetupMenuItems(BOOLEAN bParticipating);
// The four items and the sub menu gone (the link given up).
void T_GATEWAY_NAV_vRemoveMenuItems(void);

// The items' actions (menu task).
// "Erase Conjunx": without the link a bad click; else the first of the two
// erase questions over every view.
void T_GATEWAY_NAV_vEraseConjunx(void);
void T_GATEWAY_NAV_vStartParticipating(void);
void T_GATEWAY_NAV_vStopParticipating(void);

// On the sharing task: the choice of the participation item. Starting is
// refused with a bad click while the other head's run is under way or the
// link is not found; otherwise the data are compared and the setup menu
// asks how to take part. Stopping is "Ignore Conjunx Network".
void T_GATEWAY_NAV_vParticipationChoice(BOOLEAN bStart);
