// Waypoints of networked units (see t_nav_network.h).
#include "source/navstore/t_nav_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Entry 0 holds this unit's own address once an init succeeds, and entries from 1 up hold peer
// addresses indexed by waypoint table. A 0 entry marks a free table.
U32 s_NavPeers[NAV_WAYPOINT_TABLES];
NAV_WAYPOINT_CALLBACK s_pfWaypointCallback = nullptr;
// Counts the reports held back while a bulk change is under way.
// T_NAV_NETWORK_vMultiWaypointTransfer only tests it against zero, so any non-zero count ends in a
// single whole-table report.
S32 s_s32BulkTransfer = 0;
BOOLEAN s_bMultiWaypointAddDelete = FALSE;

// Holds RES_NAV_DATA from construction to the end of the enclosing scope, so every return path
// unlocks. It is not copyable, so the unlock cannot run twice.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

bool bIsOwn(U32 a) {
  return a == 0 || a == NAV_LOOPBACK_ADDRESS || a == htonl(NAV_LOOPBACK_ADDRESS) ||
         (s_NavPeers[0] != 0 && a == s_NavPeers[0]);
}

// The IPv4 address of an interface (network byte order), 0 when none.
U32 u32InterfaceAddress(const char* pcName) {
  struct ifaddrs* list = nullptr;
  // A failed getifaddrs leaves nothing to free and reads as "no address".
  if (getifaddrs(&list) != 0) return 0;
  U32 found = 0;
  // The loop stops at the first IPv4 entry carrying the name, and the list is released on every
  // path before returning.
  for (struct ifaddrs* i = list; i != nullptr && found == 0; i = i->ifa_next)
    if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET && strcmp(i->ifa_name, pcName) == 0)
      found = reinterpret_cast<const struct sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
  freeifaddrs(list);
  return found;
}

// While a bulk change is on, reports are only counted, and the callback fires later through the
// bulk transfer. A run reaching past NAV_WAYPOINTS is dropped silently. The sum is taken in U32 so
// a U16 start near 65535 cannot wrap below the limit.
void vReport(U32 address, U16 start, U16 count, WAYPOINT* records, NAV_NETWORK_OP op) {
  if (s_bMultiWaypointAddDelete) {
    ++s_s32BulkTransfer;
    return;
  }
  if (s_pfWaypointCallback != nullptr && (U32)start + count <= NAV_WAYPOINTS)
    s_pfWaypointCallback(address, start, count, records, op);
}

}  // namespace

BOOLEAN T_NAV_NETWORK_bInitWithAddress(U32 u32OwnAddress, NAV_WAYPOINT_CALLBACK pfnCallback) {
  // Zero is refused because a 0 entry means "free", and bIsOwn already treats 0 as own.
  if (u32OwnAddress == 0) return FALSE;
  NavLock lock;
  s_NavPeers[0] = u32OwnAddress;
  s_pfWaypointCallback = pfnCallback;
  return TRUE;
}

BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfnCallback) {
  // The "eth0:avahi" name is tried only when "eth0" has no IPv4 address.
  U32 own = u32InterfaceAddress("eth0");
  if (own == 0) own = u32InterfaceAddress("eth0:avahi");
  return T_NAV_NETWORK_bInitWithAddress(own, pfnCallback);
}

// Takes no lock; the callers in this file hold RES_NAV_DATA. Own addresses return 0 before the
// loop, so a free 0 entry is never matched as a peer.
S32 T_NAV_NETWORK_nGetPeer(U32 u32IpAddress) {
  if (bIsOwn(u32IpAddress)) return 0;
  for (S32 t = 1; t < (S32)NAV_WAYPOINT_TABLES; ++t)
    if (s_NavPeers[t] == u32IpAddress) return t;
  return -1;
}

S32 T_NAV_NETWORK_nAddPeer(U32 u32IpAddress) {
  NavLock lock;
  // A known peer, or this unit's address, keeps its table, so adding the same address twice never
  // takes a second one.
  const S32 known = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  if (known >= 0) return known;
  for (S32 t = 1; t < (S32)NAV_WAYPOINT_TABLES; ++t)
    if (s_NavPeers[t] == 0) {
      s_NavPeers[t] = u32IpAddress;
      // A new peer starts with an empty table, not the previous owner's waypoints.
      T_NAV_TWR_vInitWaypointTable((U16)t);
      return t;
    }
  return -1;
}

S32 T_NAV_NETWORK_nDeletePeer(U32 u32IpAddress) {
  NavLock lock;
  if (bIsOwn(u32IpAddress)) return -1;
  const S32 t = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  // A result of 0 means an own address, which was already refused above, so only tables 1 and up
  // are freed.
  if (t <= 0) return -1;
  s_NavPeers[t] = 0;
  T_NAV_TWR_vInitWaypointTable((U16)t);
  return t;
}

BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32IpAddress, U16 u16Start, U16 u16Count, const WAYPOINT* pWaypoints,
                                       NAV_NETWORK_OP eOp) {
  NavLock lock;
  // A run of more than one record is applied as a bulk change, so the per-waypoint reports, the
  // duplicate scan and the decluttering happen once, at the end.
  const bool bulk = u16Count > 1;
  if (bulk) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  const S32 table = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  BOOLEAN result = TRUE;
  if (table < 0) {
    result = FALSE;
  } else if (eOp != NAV_NETWORK_OP_ADD && eOp != NAV_NETWORK_OP_EDIT && eOp != NAV_NETWORK_OP_DELETE) {
    result = FALSE;
  } else if (table > 0) {
    // Record i goes to slot start + i, and slots at or beyond NAV_WAYPOINTS are cut off. For
    // example, start NAV_WAYPOINTS-2 with count 5 applies only the first two records.
    for (U32 i = 0; i < u16Count && (U32)u16Start + i < NAV_WAYPOINTS; ++i) {
      const U16 slot = (U16)(u16Start + i);
      if (eOp == NAV_NETWORK_OP_DELETE) {
        (void)T_NAV_TWR_bDeleteNetworkWaypoint(slot, (U16)table);
        continue;
      }
      // Only deletions work without records, so add and edit stop at a null pointer.
      if (pWaypoints == nullptr) break;
      const U8 status = pWaypoints[i].u8Status();
      // Add and edit store any record in a used status. An edit whose record is free clears the
      // slot, while an add of a free record, or of any other status, is ignored.
      if (status == WP_STATUS_PERMANENT || status == WP_STATUS_TEMPORARY || status == WP_STATUS_MOB) {
        (void)T_NAV_TWR_nAddNetworkWaypoint(slot, &pWaypoints[i], (U16)table);
      } else if (eOp == NAV_NETWORK_OP_EDIT && status == WP_STATUS_FREE) {
        (void)T_NAV_TWR_bDeleteNetworkWaypoint(slot, (U16)table);
      }
    }
  }
  // This runs on the failure paths too, so a refused run never leaves the bulk flag set. Ending
  // the bulk change locks RES_NAV_DATA again while this function holds it.
  if (bulk) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  T_NAV_GROUP_vRefreshDirectory();
  return result;
}

BOOLEAN T_NAV_NETWORK_bSetWaypointSlice(U32 u32IpAddress, S32 s32Op, S32 s32Start, S32 s32Count,
                                        const WAYPOINT* pWaypoints, S32 s32Records) {
  // The sum is taken in S64, so a start near the S32 maximum plus any count cannot overflow past
  // the check.
  if (s32Start < 0 || s32Count < 0 || s32Records < 0 || (S64)s32Start + s32Count > (S64)NAV_WAYPOINTS) {
    log_me("NAV: a waypoint slice from %08x with start %d and count %d refused", (unsigned)u32IpAddress,
           (int)s32Start, (int)s32Count);
    return FALSE;
  }
  // Deletions carry no records and skip this check. An add or edit of count 5 with only 3 records
  // is refused before anything changes.
  if (s32Op != NAV_NETWORK_OP_DELETE && (s32Records < s32Count || (s32Count > 0 && pWaypoints == nullptr))) {
    log_me("NAV: a waypoint slice from %08x with %d records for %d slots refused", (unsigned)u32IpAddress,
           (int)s32Records, (int)s32Count);
    return FALSE;
  }
  return T_NAV_NETWORK_bSetWaypointData(u32IpAddress, (U16)s32Start, (U16)s32Count, pWaypoints,
                                        (NAV_NETWORK_OP)s32Op);
}

BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32IpAddress, U16 u16Start, U16 u16Count, WAYPOINT* pOut) {
  NavLock lock;
  const S32 table = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  // pOut must have room for count records. Address 0 or loopback reads this unit's own table 0.
  if (table < 0 || pOut == nullptr || (U32)u16Start + u16Count > NAV_WAYPOINTS) return FALSE;
  for (U16 i = 0; i < u16Count; ++i) pOut[i] = *T_NAV_TWR_pGetNetworkWaypoint((U16)(u16Start + i), (U16)table);
  return TRUE;
}

S32 T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32IpAddress) {
  // Like nGetPeer, this takes no lock of its own.
  const S32 table = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  return table < 0 ? -1 : T_NAV_TWR_nGetMaxUsedWaypointIndex((U16)table);
}

void T_NAV_NETWORK_vAddWaypoint(U16 u16Id, U16 u16Count) {
  NavLock lock;
  // The low 12 bits of the id are the slot. Every add is reported with address 0, as a change of
  // this unit.
  vReport(0, u16Id & 0x0FFF, u16Count, T_NAV_TWR_pGetWaypoint(u16Id & 0x0FFF), NAV_NETWORK_OP_ADD);
}

void T_NAV_NETWORK_vEditWaypoint(U16 u16Id, U16 u16Count) {
  NavLock lock;
  // The table bits of the id pick the owner's address for the report; table 0 is reported as
  // address 0.
  const U16 table = NAV_u16WaypointTable(u16Id);
  vReport(table == 0 ? 0 : s_NavPeers[table], u16Id & 0x0FFF, u16Count, T_NAV_TWR_pGetWaypoint(u16Id),
          NAV_NETWORK_OP_EDIT);
}

void T_NAV_NETWORK_vDeleteWaypoint(U16 u16Id, U16 u16Count) {
  NavLock lock;
  const U16 table = NAV_u16WaypointTable(u16Id);
  vReport(table == 0 ? 0 : s_NavPeers[table], u16Id & 0x0FFF, u16Count, nullptr, NAV_NETWORK_OP_DELETE);
}

void T_NAV_NETWORK_vMultiWaypointTransfer(void) {
  NavLock lock;
  // Without held-back reports, ending a bulk change sends nothing.
  if (s_s32BulkTransfer == 0) return;
  s_s32BulkTransfer = 0;
  // If a bulk change has started again, the count is set back to one and the report waits for that
  // change's end.
  if (s_bMultiWaypointAddDelete) {
    ++s_s32BulkTransfer;
    return;
  }
  if (s_pfWaypointCallback != nullptr)
    s_pfWaypointCallback(0, 0, NAV_WAYPOINTS, T_NAV_TWR_pGetWaypoint(0), NAV_NETWORK_OP_EDIT);
}

void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bBulk) {
  NavLock lock;
  // The flag is cleared before the transfer; while it is set, vReport would only count and
  // vMultiWaypointTransfer would defer again.
  s_bMultiWaypointAddDelete = bBulk;
  T_NAV_TWR_vSetBulkChange(bBulk);
  if (bBulk) return;
  T_NAV_NETWORK_vMultiWaypointTransfer();
  // The duplicate scan and declutter rebuild run only at the end of a bulk change, after the
  // held-back report has gone out.
  T_NAV_TWR_vScanForDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

// Read without RES_NAV_DATA.
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void) { return s_bMultiWaypointAddDelete; }

namespace {

// Ids whose table bits are 0 are already local and come back unchanged. An id with no waypoint
// gives NAV_NONE_ID.
U16 u16Local(U16 u16Id, bool bTemporary) {
  if (NAV_u16WaypointTable(u16Id) == 0) return u16Id;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  if (w == nullptr) return NAV_NONE_ID;
  const U16 hash = T_NAV_TWR_u16HashWaypoint(w);
  const U16* table = T_NAV_TWR_pu16GetWaypointsHash();
  // The hash filters first, then icon, depth, time, position and the full name array are compared
  // byte for byte. Status is not compared, so a match may differ in permanence.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* l = T_NAV_TWR_pGetWaypoint(s);
    if (table[s] == hash && l->u8Icon == w->u8Icon && l->u16Depth == w->u16Depth &&
        l->u32DateTime == w->u32DateTime && l->pt.x == w->pt.x && l->pt.y == w->pt.y &&
        memcmp(l->sName, w->sName, sizeof l->sName) == 0)
      return s;
  }
  // The peer's record is left as it is; only the copy is marked temporary before it is added to
  // the local table.
  WAYPOINT copy = *w;
  if (bTemporary) copy.vSetStatus(WP_STATUS_TEMPORARY);
  return T_NAV_TWR_nAddWaypoint(&copy, FALSE);
}

}  // namespace

// Finds or makes a local copy that keeps the peer's status.
U16 T_NAV_TWR_u16CopyLocal(U16 u16Id) { return u16Local(u16Id, false); }
// Finds a local match, or else adds a temporary copy.
U16 T_NAV_TWR_u16MakeLocal(U16 u16Id) { return u16Local(u16Id, true); }
