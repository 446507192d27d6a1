// Man overboard: a held go-to key (or the wireless remote, or the other
// control head) stores a "MOB" waypoint at the boat, makes it the target and
// navigates back to it until "Cancel MOB Navigation".
//
// Threads: start and cancel run on the navigation task, the linked unit's
// start and stop on the unit-link task; RES_NAV_DATA (mutex 9) serialises
// them against each other and the one-second update.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

void T_NAV_vStartMOB(void);
void T_NAV_vInitiateMOB(U16 u16MOBIndex);
void T_NAV_vStartMOBNavigation(void);
void T_NAV_vCancelMOB(void);
void T_NAV_vStopMOB(void);
// Installed as T_NAV_bIsMOBInProgress.
BOOLEAN NAV_MOB_bIsMOBInProgress(void);
U16 T_NAV_u16GetMOBWaypoint(void);
// The waypoint index, 0xFFFF when man overboard is not active.
U16 T_NAV_u16MOBWaypoint(void);
void T_NAV_vSetMOBWaypoint(U16 u16Id);
// The waypoint name: "MOB" and, with a valid IDTM, local MMDDHHMM.
void T_NAV_vCreateMOBName(char *pcName, U32 u32Size);
