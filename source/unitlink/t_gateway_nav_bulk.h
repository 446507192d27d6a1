// The bulk runs of the sharing task: what an import added, what the
// manager and the share dialogs shared or locked, the emptying of the
// link's lists, and the deletion of all shared data. The starts run on the
// caller's task and only hand their change lists over; the sharing task
// starts the run at its next tick (one run at a time) and every step after
// runs on its thread.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// Reply codes of the bulk runs' requests.
enum GWNAV_BULK_CODES : U32 {
  GWN_RSP_BULK_REMOVE_WAYPOINT = 55,
  GWN_RSP_BULK_REMOVE_ROUTE = 56,
  GWN_RSP_BULK_DELETE_WAYPOINT = 57,
  GWN_RSP_BULK_DELETE_ROUTE_MSG = 66,
};

// What an import added (one byte per local slot, 1 added and shared); the
// lists are the store's heap blocks and are taken over (freed here).
void GWNAV_vStartBulkAdd(U16 u16Waypoints, U8* pu8WaypointFlags, U16 u16Routes, U8* pu8RouteFlags);
// The shares and locks of a selection (one byte per slot: 1 now shared,
// 2 now locked, 0 unchanged); the lists (malloc'd) are taken over, freed
// at once when this head takes no part. Called directly by the manager and
// the share dialogs; a test may put a recorder in their place
// (<name>_Install, null puts these back).
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkShare,
                 (U32 u32RouteSize, U8* pu8Routes, U32 u32WaypointSize, U8* pu8Waypoints))
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkRouteShare, (U32 u32Size, U8* pu8Routes))
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vStartBulkWayptShare, (U32 u32Size, U8* pu8Waypoints))
// The link's route and waypoint lists emptied (everything here deleted or
// locked).
void GWNAV_vStartBulkDeleteAll(S32 s32RouteStatistic);
// "Delete all shared": refused while navigating, else asked; the yes
// answer deletes here and, while this head takes part, on the link and the
// other head.
L_UPCALL_DECLARE(void, T_GATEWAY_NAV_vDeleteSharedNavData, (void))
void T_GATEWAY_NAV_vDoDeleteSharedNavData(void);

// On the sharing task: a bulk run handed over and waiting, started when no
// run or change is under way (TRUE when one was taken).
BOOLEAN T_GATEWAY_NAV_bTakeBulkStart(void);
// The bulk runs' exchange, once the link tracks changes (kinds 5 to 7).
void T_GATEWAY_NAV_vBulkExchange(void);
// The step of a timed bulk mode (7, 4, 16); FALSE for other modes.
BOOLEAN T_GATEWAY_NAV_bBulkTick(void);
// Replies of the bulk codes: handled and freed, TRUE; any other FALSE.
BOOLEAN T_GATEWAY_NAV_bHandleBulkReply(MSG_SEND_2_ACCESSORY* pMsg);
// The waiting starts dropped (the link lost), their lists freed.
void T_GATEWAY_NAV_vDropBulkStarts(void);
