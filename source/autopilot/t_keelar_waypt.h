// Waypoints on the autopilot link: the autopilot's queries of the unit's
// waypoints about a spot and the lists that follow, one waypoint by its id,
// the waypoints it stores, uploads, updates, deletes and goes to.
//
// Threads: everything runs on the autopilot link task; the query and the
// list hold the navigation-data lock (mutex 9) while they read the tables.
#pragma once

#include "source/autopilot/gmsg_keelar.h"
#include "source/base/types.h"
#include "source/core/t_gmsg.h"

// One waypoint a query found: its id, whole degrees and whole feet from
// the query's centre.
struct KL_WAYPT_ENTRY {
  U16 u16Index;
  U16 u16Bearing;
  U16 u16Distance;
  U16 u16extra;
};

// The query slots the autopilot's request token names (0-6; any other
// number slot 0).
constexpr U32 KEELAR_QUERY_SLOTS = 7;

// The query into the slot: the waypoints (kind 1, or kind 2 of the unit's
// own table) of the type mask (bit 0 the hold icon, bit 1 any other) within
// the range of the centre, sorted as asked (2 by name, 3 newest first, any
// other by distance). The count; 0 for a centre that does not convert.
// Takes mutex 9.
U32 T_KEELAR_u32QueryWaypoints(U32 u32Slot, const GMSG_KEELAR_QUERY* pQuery);
// The entries of a slot's last query (for the list that follows).
const KL_WAYPT_ENTRY* T_KEELAR_pQueryEntries(U32 u32Slot, U32* pu32Count);

// The comparators of the query's sort (qsort over KL_WAYPT_ENTRY); name
// and time read the waypoint table (mutex 9 held).
int T_KEELAR_nCompareWayptsByDist(const void* pA, const void* pB);
int T_KEELAR_nCompareWayptsByName(const void* pA, const void* pB);
int T_KEELAR_nCompareWayptsByTime(const void* pA, const void* pB);

// A waypoint the autopilot sends is stored (bNew, a store: the unit's own
// depth; an upload: the record's), or found at exactly its position.
// FALSE when its position does not convert or the store is full. During an
// automatic upload a stored one is listed and a refused one counted.
BOOLEAN T_KEELAR_bSaveGmsgWaypoint(const GMSG_KELR_U_WAYPOINT* pGmsg, BOOLEAN bNew);

// The message handlers (rows of the link's handler table).
BOOLEAN T_KEELAR_bGmsgQueryWaypoints(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgGetWaypoints(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgGetWaypointData(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgStoreWaypoint(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgUploadWaypoint(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgUpdateWaypoint(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgDeleteWaypoint(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgGoToWaypoint(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
