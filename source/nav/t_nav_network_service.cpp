/*
 * Lets units share waypoints over GMSG. A unit that hears of another asks it for its waypoints
 * with a request that expects a status. T_NAV_bHandleStatus then adds or deletes the peer. The
 * answering unit registers the asker as a destination, accepts, sends one slice holding all its
 * slots, and asks back if the asker is not yet its peer. After that, vWaypointCallback pushes each
 * change either to one peer or to every destination, and it drops a destination after repeated
 * failed pushes. The destination table and the failure counts share s_destLock, and no message is
 * sent while that lock is held.
 */
#include "source/nav/t_nav_network_service.h"

#include <string.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "source/common/u_netdest.h"
#include "source/core/h_database.h"

// Member order must match NAVRequestDataType: registerFlag, then source, both unsigned 32-bit.
const G_DATA_TYPE* const s_apNavRequestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NAV_REQUEST_DATA = G_DATA_TYPE_STANDARD(
    "DT_NAV_REQUEST_DATA", G_DF_STRUCT, G_DU_NONE, 1, (S32)sizeof(NAVRequestDataType), 0, s_apNavRequestMembers);
// A waypoint goes as its 28-byte record.
const G_DATA_TYPE* const s_apWaypointElement[] = {&DT_UNSIGNED8, nullptr};
// Describes a waypoint as a fixed array of unsigned bytes whose size is sizeof(WAYPOINT). The
// record therefore travels as raw bytes and not field by field.
const G_DATA_TYPE DT_WAYPOINT_TYPE = G_DATA_TYPE_STANDARD("DT_WAYPOINT_TYPE", G_DF_FIXED_ARRAY, G_DU_NONE, 0,
                                                          (S32)sizeof(WAYPOINT), 4, s_apWaypointElement);
const G_DATA_TYPE* const s_apWaypointArrayElement[] = {&DT_WAYPOINT_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_TYPE =
    G_DATA_TYPE_STANDARD("DT_DYNAMIC_WAYPOINT_ARRAY_TYPE", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0,
                         (S32)sizeof(DYNAMIC_ARRAY), 0, s_apWaypointArrayElement);
// Three signed 32-bit members and then the record array, in the same order as the fields of
// DynamicWaypointArraySlice.
const G_DATA_TYPE* const s_apSliceMembers[] = {&DT_SIGNED32, &DT_SIGNED32, &DT_SIGNED32,
                                               &DT_DYNAMIC_WAYPOINT_ARRAY_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE =
    G_DATA_TYPE_STANDARD("DT_DYNAMIC_WAYPOINT_ARRAY_SLICE", G_DF_STRUCT, G_DU_NONE, 1,
                         (S32)sizeof(DynamicWaypointArraySlice), 0, s_apSliceMembers);

namespace {

// The destination table and the failure counts: used by the navigation
// task and by every thread that changes a waypoint. Leaf lock: nothing else
// is taken while it is held. Failed pushes in a row are counted per
// destination (address and port), so that one unit that answers does not
// keep a vanished one in the table for ever.
std::mutex s_destLock;
// Stays null until T_NAV_vCreateNetworkDestinations runs, and every user checks for null first.
NetworkDestinationsType* networkDestinations = nullptr;
// Entries are created on a unit's first push through operator[], and they are erased on
// registration, release or removal.
std::map<std::pair<U32, U32>, U32> s_sendConsecutiveErrorCount;

// Leaves out the tag, so entries for the same address and port with different tags share one
// failure count.
std::pair<U32, U32> Key(const GMSG_ADDRESS& a) { return {a.uAddr.Socket.u32Address, a.uAddr.Socket.u32Port}; }

// Sharing is allowed only when SEND is fetched, marked valid and TRUE. A failed fetch counts as
// not allowed.
bool bSendAllowed(void) {
  BOOLEAN bSend = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SEND"), &bSend, &bValid) && bValid && bSend;
}

U32 u32Sender(const GMSG_INFO* pInfo) { return pInfo->Header.SrcAddress.uAddr.Socket.u32Address; }

struct DESTINATION {
  GMSG_ADDRESS address;
  U32 tag;
};

// Copies the table under the lock so that callers can send after the lock is released. Returns an
// empty list before the table exists.
std::vector<DESTINATION> Destinations(void) {
  std::vector<DESTINATION> out;
  std::lock_guard<std::mutex> lock(s_destLock);
  if (networkDestinations == nullptr) return out;
  U32 index = 0, tag = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(networkDestinations, &index, &tag)) out.push_back({*a, tag});
  return out;
}

void vRegisterDestination(const GMSG_ADDRESS* pAddress, BOOLEAN bRegister, U32 u32Tag) {
  std::lock_guard<std::mutex> lock(s_destLock);
  // This reset happens for both registering and releasing, so a re-registered unit starts from
  // zero failures.
  s_sendConsecutiveErrorCount.erase(Key(*pAddress));  // a new or released entry starts afresh
  if (networkDestinations != nullptr)
    (void)U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, pAddress, bRegister, u32Tag);
}

// With bReply the request waits for a status, which T_NAV_bHandleStatus handles. Without it
// nothing comes back. A register value of 1 asks for data and 0 stops it.
BOOLEAN bSendRequest(const GMSG_ADDRESS* pTo, U32 u32Register, BOOLEAN bReply) {
  const NAVRequestDataType request = {u32Register, 0};
  return bReply ? U_GMSG_bRequest(M_NAV, pTo, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &request, 0)
                : U_GMSG_bSendMsgNoReply(M_NAV, pTo, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &request, 0);
}

}  // namespace

// Frees any earlier table, so calling it again empties the table and all counts.
void T_NAV_vCreateNetworkDestinations(void) {
  std::lock_guard<std::mutex> lock(s_destLock);
  if (networkDestinations != nullptr) U_NETWORKDEST_pvFree(networkDestinations);
  networkDestinations = U_NETWORKDEST_pvNew();
  s_sendConsecutiveErrorCount.clear();
}

void T_NAV_vRemoveNetworkDestination(const GMSG_ADDRESS* pAddress) {
  vRegisterDestination(pAddress, FALSE, NETWORKDEST_ANY_USER_DATA);
}

U32 T_NAV_u32NetworkDestinationCount(void) { return (U32)Destinations().size(); }

// Gives 0 for an address that has never failed or was reset.
U32 T_NAV_u32SendConsecutiveErrorCount(const GMSG_ADDRESS* pAddress) {
  std::lock_guard<std::mutex> lock(s_destLock);
  const auto found = s_sendConsecutiveErrorCount.find(Key(*pAddress));
  return found == s_sendConsecutiveErrorCount.end() ? 0 : found->second;
}

// Returns TRUE on every path, including an undecodable message. Refusing (SEND off or registerFlag
// 0) deletes the peer and replies REFUSED. Otherwise the sender is registered and gets ACCEPTED,
// then the full table. For example, a highest index of 5 gives one ADD slice with start 0, count 5
// and five records. If the allocation or the fetch fails, no dump is sent, but the ask-back still
// runs.
BOOLEAN T_NAV_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const NAVRequestDataType* pRequest = (const NAVRequestDataType*)pInfo->pStructMsg;
  if (pRequest == nullptr || pInfo->bDecodeFailed) {
    log_me("NAV: navigation data request from %08X not understood", (unsigned)u32Sender(pInfo));
    return TRUE;
  }
  const GMSG_ADDRESS sender = pInfo->Header.SrcAddress;
  const U32 u32Ip = sender.uAddr.Socket.u32Address;
  if (!bSendAllowed() || pRequest->registerFlag == 0) {
    if (bSendAllowed()) vRegisterDestination(&sender, FALSE, pRequest->source);
    (void)T_NAV_NETWORK_nDeletePeer(u32Ip);
    (void)U_GMSG_bReplyWithStatus(mbox, pInfo, NAV_STATUS_REFUSED);
    log_me("NAV: navigation data request %u from %08X refused or released", (unsigned)pRequest->registerFlag,
           (unsigned)u32Ip);
    return TRUE;
  }
  vRegisterDestination(&sender, TRUE, pRequest->source);
  (void)U_GMSG_bReplyWithStatus(mbox, pInfo, NAV_STATUS_ACCEPTED);
  const S32 n = T_NAV_NETWORK_nGetMaxWaypointIndex(0);
  if (n > 0) {
    WAYPOINT* pBlock = (WAYPOINT*)H_MEMORY_pvMalloc((size_t)n * sizeof(WAYPOINT));
    if (pBlock != nullptr) {
      if (T_NAV_NETWORK_bFetchWaypointData(0, 0, (U16)n, pBlock)) {
        const DynamicWaypointArraySlice slice = {NAV_NETWORK_OP_ADD, 0, n, {n, pBlock}};
        const BOOLEAN ok =
            U_GMSG_bSendMsgNoReply(mbox, &sender, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &slice, 0);
        log_me("NAV: %d waypoint slots sent to %08X: %d", (int)n, (unsigned)u32Ip, ok);
      }
      H_MEMORY_vFree(pBlock);
    }
  }
  // Asks back only if the sender is unknown (-1), so the two units end up sharing in both
  // directions.
  if (T_NAV_NETWORK_nGetPeer(u32Ip) == -1) (void)bSendRequest(&sender, 1, TRUE);
  return TRUE;
}

// Stores only when the peer lookup gives a positive table; 0 and -1 are ignored. The store checks
// the counts against the records it was given.
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const DynamicWaypointArraySlice* pSlice = (const DynamicWaypointArraySlice*)pInfo->pStructMsg;
  const U32 u32Ip = u32Sender(pInfo);
  if (pSlice == nullptr || pInfo->bDecodeFailed) {
    log_me("NAV: waypoint slice from %08X not understood", (unsigned)u32Ip);
    return TRUE;
  }
  const S32 peer = T_NAV_NETWORK_nGetPeer(u32Ip);
  if (peer <= 0) {
    log_me("NAV: waypoint slice from %08X ignored: not a peer", (unsigned)u32Ip);
    return TRUE;
  }
  // The slice's counts are checked against the records it carries before
  // anything is stored.
  const BOOLEAN ok = T_NAV_NETWORK_bSetWaypointSlice(
      u32Ip, pSlice->s32NetworkOperation, pSlice->s32StartIndex, pSlice->s32Count,
      (const WAYPOINT*)pSlice->dwtDynamicArray.pData, pSlice->dwtDynamicArray.nMembers);
  log_me("NAV: waypoint slice op %d start %d count %d from %08X into table %d: %d", (int)pSlice->s32NetworkOperation,
         (int)pSlice->s32StartIndex, (int)pSlice->s32Count, (unsigned)u32Ip, (int)peer, ok);
  return TRUE;
}

// Acts only on statuses for the request message. ACCEPTED adds the peer, and REFUSED or a timeout
// deletes it. Any other status is ignored.
BOOLEAN T_NAV_bHandleStatus(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const GMSG_STATUS* pStatus = (const GMSG_STATUS*)pInfo->pStructMsg;
  if (pStatus == nullptr || pInfo->bDecodeFailed || pStatus->u32MsgId != GMSG_ID_NAV_REQUEST_DATA) return TRUE;
  const U32 u32Ip = u32Sender(pInfo);
  if (pStatus->u32MsgStatus == NAV_STATUS_ACCEPTED) {
    const S32 table = T_NAV_NETWORK_nAddPeer(u32Ip);
    log_me("NAV: unit %08X shares its waypoints: table %d", (unsigned)u32Ip, (int)table);
  } else if (pStatus->u32MsgStatus == NAV_STATUS_REFUSED || pStatus->u32MsgStatus == GMSG_STATUS_TIMED_OUT) {
    (void)T_NAV_NETWORK_nDeletePeer(u32Ip);
    log_me("NAV: unit %08X does not share its waypoints (status %08X)", (unsigned)u32Ip,
           (unsigned)pStatus->u32MsgStatus);
  }
  return TRUE;
}

// A nonzero address sends to that unit alone, on NAV_SERVICE_PORT, and only if it is a positive
// peer. Address 0 sends to every destination. With null data the slice carries no records but
// keeps the index and count.
void vWaypointCallback(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData, NAV_NETWORK_OP eOp) {
  if (!bSendAllowed()) return;
  // Runs with RES_NAV_DATA held: the peer lookup below takes it again on
  // this thread only through the store's own recursive lock.
  if (u32IpAddress != 0 && T_NAV_NETWORK_nGetPeer(u32IpAddress) <= 0) return;
  const S32 records = pWaypointData != nullptr ? u16Count : 0;
  // The records pointer is passed only when there are records. A slice with a count but no data,
  // as for a deletion, goes out with an empty array.
  const DynamicWaypointArraySlice slice = {eOp, u16Index, u16Count, {records, records > 0 ? pWaypointData : nullptr}};
  if (u32IpAddress != 0) {
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, u32IpAddress, NAV_SERVICE_PORT);
    (void)U_GMSG_bSendMsgNoReply(M_NAV, &to, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &slice, 0);
    return;
  }
  for (const DESTINATION& d : Destinations()) {
    const BOOLEAN ok =
        U_GMSG_bSendMsgNoReply(M_NAV, &d.address, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &slice, 0);
    BOOLEAN bRemove = FALSE;
    {
      std::lock_guard<std::mutex> lock(s_destLock);
      U32& errors = s_sendConsecutiveErrorCount[Key(d.address)];
      if (ok) {
        errors = 0;
      } else {
        // The post-increment compares the old count. After 11 straight failures the count is 11,
        // so the 12th failure tests 11 > 10, which is true, and removes the destination. A success
        // in between resets it to 0.
        bRemove = errors++ > NAV_SEND_ERRORS_BEFORE_REMOVAL;
        if (bRemove) {
          s_sendConsecutiveErrorCount.erase(Key(d.address));
          if (networkDestinations != nullptr)
            (void)U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &d.address, FALSE,
                                                            NETWORKDEST_ANY_USER_DATA);
        }
      }
    }
    // The disconnect is done after s_destLock is released, so the message layer is never called
    // while that lock is held.
    if (bRemove) {
      (void)U_GMSG_bDisconnect(M_NAV, &d.address);
      log_me("NAV: waypoint pushes to %08X keep failing: destination removed",
             (unsigned)d.address.uAddr.Socket.u32Address);
    }
  }
}

// Stops and deletes only destinations that are positive peers. The recreated table then drops all
// entries and counts.
BOOLEAN T_NAV_vUnregisterForAllNetworkData(void) {
  for (const DESTINATION& d : Destinations()) {
    const U32 u32Ip = d.address.uAddr.Socket.u32Address;
    if (T_NAV_NETWORK_nGetPeer(u32Ip) <= 0) continue;
    (void)bSendRequest(&d.address, 0, TRUE);
    (void)T_NAV_NETWORK_nDeletePeer(u32Ip);
  }
  T_NAV_vCreateNetworkDestinations();
  return TRUE;
}

void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  // Not registering together with address 0 means releasing every unit.
  if (!pMsg->bRegister && pMsg->ip == 0) {
    (void)T_NAV_vUnregisterForAllNetworkData();
    return;
  }
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, pMsg->ip, pMsg->port);
  const S32 peer = T_NAV_NETWORK_nGetPeer(pMsg->ip);
  if (!pMsg->bRegister) {
    // Sends the stop without waiting for a reply, because the unit is already lost.
    if (peer != -1) (void)bSendRequest(&to, 0, FALSE);
  } else if (bSendAllowed() && peer == -1) {
    const BOOLEAN ok = bSendRequest(&to, 1, TRUE);
    log_me("NAV: navigation data of %08X requested: %d", (unsigned)pMsg->ip, ok);
  }
}
