// The navigation data service for other units: a unit asks another for its
// waypoints (GMSG_ID_NAV_REQUEST_DATA), gets a status and one slice of all
// its slots, and from then on every change of the other unit's own table
// as a slice (GMSG_ID_NAV_RECEIVE_DATA). The peer table and its waypoint
// table copies are the store's (source/navstore/t_nav_network.h).
//
// Threads: the handlers, the server connection and the release run on the
// navigation task; vWaypointCallback runs on whichever thread changed a
// waypoint, with RES_NAV_DATA held, and so never waits for a task that
// needs it. The destination table and the failure counts are guarded by a
// lock of their own that is never held while RES_NAV_DATA is taken.
#pragma once

#include "source/common/g_datatype.h"
#include "source/common/g_msg.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"
#include "source/navstore/t_nav_network.h"

constexpr U32 NAV_SERVICE_PORT = 50816;
constexpr U32 NAV_MSG_CLASS = 0x1A;
constexpr U32 GMSG_ID_NAV_REQUEST_DATA = GMSG_u32Id(NAV_MSG_CLASS, 1);
constexpr U32 GMSG_ID_NAV_RECEIVE_DATA = GMSG_u32Id(NAV_MSG_CLASS, 2);
constexpr U32 NAV_STATUS_ACCEPTED = GMSG_u32Id(NAV_MSG_CLASS, 0);
constexpr U32 NAV_STATUS_REFUSED = GMSG_ID_NAV_REQUEST_DATA;
// At its twelfth failed push in a row a destination goes.
constexpr U32 NAV_SEND_ERRORS_BEFORE_REMOVAL = 10;

struct NAVRequestDataType {
  U32 registerFlag;  // 1: send me your waypoints and their changes; 0: stop
  U32 source;        // the asker's tag for its destination entry
};

struct DynamicWaypointArraySlice {
  S32 s32NetworkOperation;      // NAV_NETWORK_OP
  S32 s32StartIndex;            // first slot, in the owner's table
  S32 s32Count;                 // consecutive slots concerned
  DYNAMIC_ARRAY dwtDynamicArray;  // the records (28-byte blocks), none for a deletion
};

extern const G_DATA_TYPE DT_NAV_REQUEST_DATA, DT_WAYPOINT_TYPE, DT_DYNAMIC_WAYPOINT_ARRAY_TYPE,
    DT_DYNAMIC_WAYPOINT_ARRAY_SLICE;

// Network set-up: an empty destination table and the failure count at 0.
void T_NAV_vCreateNetworkDestinations(void);
// A destination that the message layer lost (any tag).
void T_NAV_vRemoveNetworkDestination(const GMSG_ADDRESS* pAddress);
// Entries of the destination table in use (for traces and tests).
U32 T_NAV_u32NetworkDestinationCount(void);
// Failed pushes in a row to that destination.
U32 T_NAV_u32SendConsecutiveErrorCount(const GMSG_ADDRESS* pAddress);

BOOLEAN T_NAV_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);

// The peer table's waypoint-change callback.
void vWaypointCallback(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData,
                       NAV_NETWORK_OP eOp);

// Releases every peer and empties the destination table; always TRUE.
BOOLEAN T_NAV_vUnregisterForAllNetworkData(void);
// The unit network found (bRegister TRUE) or lost another unit's service.
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
