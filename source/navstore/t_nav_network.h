// Waypoints of other units on the network: up to three peers, each owning
// one of waypoint tables 1 to 3, keyed by IPv4 address (network byte
// order). Received runs of a peer's waypoints are applied here; every
// change of this unit's table 0 is reported through one callback, one by
// one or, after a bulk change, as one whole-table report.
//
// Threads: everything runs under RES_NAV_DATA; the callback is called with
// it held and must not wait for a task that needs it.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

enum NAV_NETWORK_OP : S32 {
  NAV_NETWORK_OP_ADD = 0,
  NAV_NETWORK_OP_EDIT = 1,
  NAV_NETWORK_OP_DELETE = 2,
};

// Owner's address (0 for this unit), first slot, count, first record (null
// for a deletion), operation.
typedef void (*NAV_WAYPOINT_CALLBACK)(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData,
                                      NAV_NETWORK_OP eOp);

constexpr U32 NAV_LOOPBACK_ADDRESS = 0x7F000001u;

// This unit's address (of "eth0", else "eth0:avahi", or the one given) and
// the callback; FALSE without an address.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfnCallback);
BOOLEAN T_NAV_NETWORK_bInitWithAddress(U32 u32OwnAddress, NAV_WAYPOINT_CALLBACK pfnCallback);
// Table of an address: 0 for this unit, 0 and 127.0.0.1; 1-3 for a peer; -1.
S32 T_NAV_NETWORK_nGetPeer(U32 u32IpAddress);
// The peer's table, a free one (cleared) for a new peer, -1 when all three are taken.
S32 T_NAV_NETWORK_nAddPeer(U32 u32IpAddress);
// Frees the peer's entry and clears its table; -1 for no peer.
S32 T_NAV_NETWORK_nDeletePeer(U32 u32IpAddress);
// Applies a received run to the sender's table; FALSE for an unknown
// sender or operation. A run from this unit's own address changes nothing.
BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32IpAddress, U16 u16Start, U16 u16Count, const WAYPOINT* pWaypoints,
                                       NAV_NETWORK_OP eOp);
// A received slice as the network carries it: refused (FALSE, nothing
// changed) for a negative start or count, start + count above 3000, or an
// add or edit carrying fewer records than its count.
BOOLEAN T_NAV_NETWORK_bSetWaypointSlice(U32 u32IpAddress, S32 s32Op, S32 s32Start, S32 s32Count,
                                        const WAYPOINT* pWaypoints, S32 s32Records);
// Copies count records of the address's table from the first slot.
BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32IpAddress, U16 u16Start, U16 u16Count, WAYPOINT* pOut);
S32 T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32IpAddress);

// Reports of changes of the table of the id's table bits (count slots from
// the id's slot); held back while a bulk change is under way.
void T_NAV_NETWORK_vAddWaypoint(U16 u16Id, U16 u16Count);
void T_NAV_NETWORK_vEditWaypoint(U16 u16Id, U16 u16Count);
void T_NAV_NETWORK_vDeleteWaypoint(U16 u16Id, U16 u16Count);
// After a bulk change with held-back reports: one edit of all 3000 slots.
void T_NAV_NETWORK_vMultiWaypointTransfer(void);
// Begin or end a bulk change; its end reports the whole table, rescans
// duplicates and rebuilds both declutter tables.
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bBulk);
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void);

// A local id for a waypoint: the id itself when local, an identical local
// waypoint, else a new local copy (MakeLocal: a temporary one).
U16 T_NAV_TWR_u16CopyLocal(U16 u16Id);
U16 T_NAV_TWR_u16MakeLocal(U16 u16Id);
