// The navigation task (see t_nav.h).
#include "source/nav/t_nav.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "source/chartengine/gr_context.h"
#include "source/common/db_types.h"
#include "data/chart_symbols.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_defaults.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_update.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_settings.h"
#include "source/nav/t_nav_travel.h"
#include "source/nav/t_nav_network_service.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_sim.h"
#include "source/nav/t_nav_track.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_gps.h"
#include "source/nav/t_nav_keys.h"
#include "source/navstore/t_nav_twr.h"
#include "source/netif/netif.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Expands to one array with a slot per language, every slot pointing at the same text. The list
// holds 22 copies, so a NUMBER_OF_LANGUAGES below 22 fails to compile, and any slots past 22 are
// left null.
#define NAV_TEXT_RECORD(name, text)                                                                      \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

// Packs the first four characters of the key, so every key passed here must have at least four
// characters; a terminator is not needed.
FOURCHARID fcKey(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

NAV_TEXT_RECORD(Processing_wait, "Processing tracks, waypoints and routes. Please wait...");
NAV_TEXT_RECORD(Format_Wait_Warning, "Formatting. This may take a while. Unit will reboot when complete.");
NAV_TEXT_RECORD(Fix_Required, "GPS Fix required for this operation");
NAV_TEXT_RECORD(No_Waypoints, "No more waypoints can be saved. Out of waypoint memory.");
NAV_TEXT_RECORD(Waypoint_Info, "Waypoint Info");
NAV_TEXT_RECORD(Chart_Info, "Chart Info");
NAV_TEXT_RECORD(View_Snapshot, "View Snapshot");
NAV_TEXT_RECORD(GoTo_Menu, "Go To");
NAV_TEXT_RECORD(Go_To_Point, "Go To Point");
NAV_TEXT_RECORD(Forward_from_Point, "Forward from Point");
NAV_TEXT_RECORD(Reverse_from_Point, "Reverse from Point");
NAV_TEXT_RECORD(Travel_Forward, "Travel Forward");
NAV_TEXT_RECORD(Travel_Reverse, "Travel Reverse");
NAV_TEXT_RECORD(Route0, "Route");
NAV_TEXT_RECORD(Route1, "Route");
NAV_TEXT_RECORD(Route2, "Route");
NAV_TEXT_RECORD(Route3, "Route");
NAV_TEXT_RECORD(Route4, "Route");
NAV_TEXT_RECORD(Route0_Nav, "Route");
NAV_TEXT_RECORD(Route1_Nav, "Route");
NAV_TEXT_RECORD(Route2_Nav, "Route");
NAV_TEXT_RECORD(Route3_Nav, "Route");
NAV_TEXT_RECORD(Route4_Nav, "Route");
NAV_TEXT_RECORD(Format_Nav, "Format Nav Directories");
NAV_TEXT_RECORD(Navigate_Sternix, "Navigate Sternix");
NAV_TEXT_RECORD(Adjust_Direction, "Adjust Direction");
NAV_TEXT_RECORD(Set_New_Heading, "Set New Heading");

// The order here fixes the choice index C that vRouteAction receives: Forward_from_Point is 0,
// Reverse_from_Point 1, Travel_Forward 2 and Travel_Reverse 3. The navigation list keeps only the
// first two, so their indices agree.
const DB_TEXT_RECORD aGoToRouteChoices[] = {Forward_from_Point, Reverse_from_Point, Travel_Forward, Travel_Reverse};
const DB_TEXT_RECORD aGoToRouteNavChoices[] = {Forward_from_Point, Reverse_from_Point};
const DB_TEXT_RECORD aRouteNames[5] = {Route0, Route1, Route2, Route3, Route4};
const DB_TEXT_RECORD aRouteNavNames[5] = {Route0_Nav, Route1_Nav, Route2_Nav, Route3_Nav, Route4_Nav};

// The actions of route slot N, in the order of the choices.
template <U32 N, U32 C>
void vRouteAction(U32) {
  // The list argument is ignored; the slot and the choice are fixed when the template is
  // instantiated.
  T_NAV_vGoToRouteSlot(N, C);
}
template <U32 N, U32 C>
void vRouteMenuAction(void) {
  T_NAV_vGoToRouteSlot(N, C);
}
// Builds, for slot N, the four-entry and two-entry function tables that line up with
// aGoToRouteChoices and aGoToRouteNavChoices.
#define NAV_ROUTE_FUNCTIONS(N)                                                                        \
  const MENU_LIST_FUNC aGoToRouteFunctions##N[4] = {&vRouteAction<N, 0>, &vRouteAction<N, 1>,       \
                                                    &vRouteAction<N, 2>, &vRouteAction<N, 3>};      \
  const MENU_LIST_FUNC aGoToRouteNavFunctions##N[2] = {&vRouteAction<N, 0>, &vRouteAction<N, 1>};
// Five slots, matching the five route names and the IRT0 to IRT4 keys registered in
// T_NAV_vStartUp.
NAV_ROUTE_FUNCTIONS(0)
NAV_ROUTE_FUNCTIONS(1)
NAV_ROUTE_FUNCTIONS(2)
NAV_ROUTE_FUNCTIONS(3)
NAV_ROUTE_FUNCTIONS(4)
const MENU_LIST_FUNC* const aGoToRouteFunctions[5] = {aGoToRouteFunctions0, aGoToRouteFunctions1,
                                                      aGoToRouteFunctions2, aGoToRouteFunctions3,
                                                      aGoToRouteFunctions4};
// Indexed by route slot; entry n points at that slot's two-choice table.
const MENU_LIST_FUNC* const aGoToRouteNavFunctions[5] = {aGoToRouteNavFunctions0, aGoToRouteNavFunctions1,
                                                         aGoToRouteNavFunctions2, aGoToRouteNavFunctions3,
                                                         aGoToRouteNavFunctions4};
// One confirmation flag per choice, sized to match the four and two choices; all FALSE, so no
// choice asks for confirmation.
const BOOLEAN bConfirm[4] = {FALSE, FALSE, FALSE, FALSE};
const BOOLEAN bConfirmNav[2] = {FALSE, FALSE};

// Each entry ties a network message id to its handler and data type; the all-zero entry ends the
// table.
const GMSG_MAP_INFO s_NAV_MsgMapInfo[] = {
    {GMSG_ID_NAV_REQUEST_DATA, &T_NAV_bHandleNewDataRequest, &DT_NAV_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NAV_RECEIVE_DATA, &T_NAV_bHandleRecieveWaypointArraySlice, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, nullptr,
     nullptr},
    {GMSG_ID_STATUS, &T_NAV_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// The navigation line pattern of the chart engine (slot 49, 8 × 8).
const UCHAR s_aNavPattern[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};

// Starts TRUE, so the first waypoint-timer tick runs the visible-group check once.
std::atomic<BOOLEAN> s_bUpdateHideStatus{TRUE};
TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
std::atomic<TIMER_INFO*> s_clkAutoZoom{nullptr};
// Set once the mailbox and network destinations are registered, so vNetworkSetUp becomes a no-op
// on later calls.
BOOLEAN bRegistered = FALSE;
// Starts with no track held and no marker waypoint.
ST_NAV_STERNIX_DATA s_tNavSternixData = {nullptr, FALSE, NAV_NONE_ID, NAV_NONE_ID, STERNIX_TYPE_NONE, FALSE, {0, 0}};
std::atomic<BOOLEAN> s_b_GPSDetected{FALSE};
std::atomic<BOOLEAN> s_bProcessingData{FALSE};

// The zero entry ends the list; NAV_vServeDuringImport walks it up to that zero.
const SEMA s_aWaitList[] = {SEMA_MBOX_NAV, SEMA_TIMER_NAV, SEMA_TIMER_WAYPOINT_TIMER, SEMA_KEYBOARD_LONG_GOTO,
                            SEMA_GPS_DETECTED, SEMA_NAVI_AUTOZOOM_RESTORE, 0};

void vRegister(const char* key) {
  (void)H_DATABASE_bRegisterForDataWithConditions(fcKey(key), M_NAV, TRUE, FALSE, FALSE);
}
void vRegisterEveryUpdate(const char* key) {
  (void)H_DATABASE_bRegisterForDataWithConditions(fcKey(key), M_NAV, TRUE, FALSE, TRUE);
}
void vBool(const char* key, BOOLEAN value) {
  (void)H_DATABASE_bUpdateEverythingBoolean(fcKey(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// False both when CCST cannot be fetched and when it holds any state other than simulation or
// point of sale.
bool bIsSimulationState(void) {
  U32 u32State = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &u32State) &&
         (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE);
}

void vNetworkSetUp(void) {
  // Called on every pass of the task loop. It does nothing until the address is ready, and only
  // once after that.
  if (bRegistered || !T_ETHERNET_bIsAddressReady()) return;
  (void)U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, NAV_SERVICE_PORT);
  T_NAV_vCreateNetworkDestinations();
  // The unit's own address (TESSIX_UNIT_ADDRESS on the host) keys entry 0.
  U32 u32Own = 0;
  // Falls back to initialising without an address when the unit address is unknown or the keyed
  // initialisation fails.
  if (!GMSG_bUnitAddress(&u32Own) || !T_NAV_NETWORK_bInitWithAddress(u32Own, &vWaypointCallback))
    (void)T_NAV_NETWORK_bInit(&vWaypointCallback);
  bRegistered = TRUE;
  log_me("NAV: registered for the navigation data service");
}

// The boat's position, both keys valid.
bool bBoatPosition(POINT* pPoint) {
  // ILAT supplies y and ILON supplies x. pPoint is left untouched whenever false is returned.
  S32 s32Y = 0, s32X = 0;
  BOOLEAN bValidY = FALSE, bValidX = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &s32Y, &bValidY) || !H_DATABASE_bFetchS32(FCID("ILON"), &s32X, &bValidX) ||
      !bValidY || !bValidX) {
    return false;
  }
  *pPoint = POINT{s32X, s32Y};
  return true;
}

// Forgets the marker waypoint where track navigation starts.
void vForgetMarker(void) {
  ST_NAV_STERNIX_DATA& d = s_tNavSternixData;
  // Only a waypoint still in temporary status is deleted; a marker the user has saved is kept. The
  // id is cleared either way.
  if (d.u16wpt != NAV_NONE_ID) {
    const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(d.u16wpt);
    if (pWaypoint != nullptr && pWaypoint->u8Status() == WP_STATUS_TEMPORARY) {
      (void)T_NAV_bDeleteWaypoint(d.u16wpt, FALSE);
    }
  }
  d.u16wpt = NAV_NONE_ID;
  d.bValidBoatPos = FALSE;
}

void vReleaseTrack(void) {
  // Nulling after the free lets the release be called again, as vSternixCommand does in several
  // cases.
  if (s_tNavSternixData.pSternix != nullptr) H_MEMORY_vFree(s_tNavSternixData.pSternix);
  s_tNavSternixData.pSternix = nullptr;
}

// The marker at the position, or the refusal: Fix_Required when there is
// no position, No_Waypoints when the store is full. On a refusal the held
// track is released.
bool bTakeMarker(const POINT* pPosition, const STERNIX_NAV_START_MSG* pStart) {
  // The callers ignore the result; the refusal reaches the user only through T_NAV_vSetNavUIError.
  // pStart must not be null, and every caller checks this before calling.
  if (pPosition == nullptr) {
    T_NAV_vSetNavUIError(Fix_Required);
    vReleaseTrack();
    return false;
  }
  // Reuses a waypoint already at the position or creates one; NAV_NONE_ID means none could be had.
  const U16 u16Marker = T_NAV_KEELAR_u16GetOrCreateWaypointIdAtPos(pPosition);
  if (u16Marker == NAV_NONE_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    vReleaseTrack();
    return false;
  }
  s_tNavSternixData.bToStart = pStart->bToStart;
  s_tNavSternixData.u16wpt = u16Marker;
  s_tNavSternixData.u32ClosestTP = pStart->nClosestTP;
  return true;
}

void vTakeTrack(STERNIX* pSternix, STERNIX_TYPE eType) {
  // A header with a zero lower-left x or a zero upper-right y is taken as lacking bounds, and the
  // bounds are computed from the points.
  if (pSternix->tHeader.ptLowerLeft.x == 0 || pSternix->tHeader.ptUpperRight.y == 0) {
    T_NAV_KEELAR_vCalculateLLURPoints(pSternix);
  }
  s_tNavSternixData.pSternix = pSternix;
  s_tNavSternixData.eSternixType = eType;
}

// A track from the autopilot holding more points than a record has room
// for is refused (and freed) before anything reads its points.
bool bRefuseOversized(NAV_KEELAR_DATA_MSG* pMsg) {
  // Only these two subcommands carry a whole track.
  if (pMsg->eKlSubCmd != NAV_KL_STERNIX_NAV_STARTED && pMsg->eKlSubCmd != NAV_KL_STERNIX_REC_SYNC) return false;
  STERNIX_NAV_START_MSG* pStart = (STERNIX_NAV_START_MSG*)pMsg->pData;
  // A count equal to NAV_STERNIX_POINTS is kept; one point more is refused.
  if (pStart == nullptr || pStart->pSternix == nullptr || pStart->pSternix->tHeader.nCount <= NAV_STERNIX_POINTS) {
    return false;
  }
  log_me("NAV: recorded track of %u points refused (at most %u)", (unsigned)pStart->pSternix->tHeader.nCount,
         (unsigned)NAV_STERNIX_POINTS);
  H_MEMORY_vFree(pStart->pSternix);
  H_MEMORY_vFree(pStart);
  // Nulled so nothing later reads the freed data; vSternixCommand returns before it takes the
  // lock.
  pMsg->pData = nullptr;
  return true;
}

void vSternixCommand(NAV_KEELAR_DATA_MSG* pMsg) {
  if (bRefuseOversized(pMsg)) return;
  STERNIX_NAV_START_MSG* pStart = (STERNIX_NAV_START_MSG*)pMsg->pData;
  ST_NAV_STERNIX_DATA& d = s_tNavSternixData;
  // Every case ends in break so that the unlock below always runs. A return added inside the
  // switch would leave RES_NAV_DATA held.
  L_MUTEX_LockWait(RES_NAV_DATA);
  switch (pMsg->eKlSubCmd) {
    case NAV_KL_STERNIX_NAV_STARTED: {
      if (pStart == nullptr || pStart->pSternix == nullptr) break;
      // The old track and marker go first, because vForgetMarker reads d.u16wpt and vTakeTrack
      // overwrites the pointer without freeing it.
      vReleaseTrack();
      vForgetMarker();
      vTakeTrack(pStart->pSternix, pStart->eSternixType);
      if (pStart->eSternixType == STERNIX_TYPE_REGULAR) {
        POINT ptMarker = d.pSternix->tHeader.ptOriginPt;
        // An origin with either coordinate zero counts as absent, and the boat position is used
        // instead. If neither exists, bTakeMarker gets null, reports Fix_Required and releases the
        // track just taken.
        const bool bOrigin = ptMarker.x != 0 && ptMarker.y != 0;
        const bool bPosition = bOrigin || bBoatPosition(&ptMarker);
        (void)bTakeMarker(bPosition ? &ptMarker : nullptr, pStart);
      } else if (pStart->eSternixType == STERNIX_TYPE_FTC) {
        d.pSternix->tHeader.u32Style = 1;
        d.pSternix->tHeader.u32Color = 19;
      }
      // Only the message wrapper is freed; the track itself now belongs to s_tNavSternixData.
      H_MEMORY_vFree(pStart);
      pMsg->pData = nullptr;
      break;
    }
    case NAV_KL_STERNIX_NAV_REVERSED: {
      // Reversing needs a track already held; the new marker is put where the boat is now.
      if (pStart == nullptr || d.pSternix == nullptr) break;
      vForgetMarker();
      POINT ptBoat;
      (void)bTakeMarker(bBoatPosition(&ptBoat) ? &ptBoat : nullptr, pStart);
      H_MEMORY_vFree(pStart);
      pMsg->pData = nullptr;
      break;
    }
    case NAV_KL_STERNIX_NAV_ENDED:
      vReleaseTrack();
      vForgetMarker();
      break;
    case NAV_KL_STERNIX_REC_STARTED: {
      vReleaseTrack();
      vForgetMarker();
      // The start point is a copy of the sender's, freed here.
      const POINT pt = pMsg->pData != nullptr ? *(const POINT*)pMsg->pData : POINT{0, 0};
      if (pMsg->pData != nullptr) H_MEMORY_vFree(pMsg->pData);
      pMsg->pData = nullptr;
      // Allocation does not wait. On failure nothing is held, since the old track was already
      // released.
      STERNIX* pSternix = (STERNIX*)H_MEMORY_pvMallocNoWait(sizeof(STERNIX));
      if (pSternix == nullptr) break;
      memset(pSternix, 0, sizeof *pSternix);
      d.pSternix = pSternix;
      d.u32ClosestTP = NAV_NONE_ID;
      d.eSternixType = STERNIX_TYPE_RECORDING;
      // The first point seeds the bounding box, so each added point only widens it.
      pSternix->aTrackPoints[0] = pt;
      pSternix->tHeader.nCount = 1;
      pSternix->tHeader.ptLowerLeft = pt;
      pSternix->tHeader.ptUpperRight = pt;
      (void)H_DATABASE_bFetchU32(FCID("IDTM"), &pSternix->tHeader.u32DateTime);
      pSternix->tHeader.u32Color = 17;
      pSternix->tHeader.u32Style = 1;
      break;
    }
    case NAV_KL_STERNIX_REC_ADD_POINT:
      if (d.pSternix != nullptr && d.eSternixType == STERNIX_TYPE_RECORDING && pMsg->pData != nullptr &&
          d.pSternix->tHeader.nCount < NAV_STERNIX_POINTS) {
        const POINT pt = *(const POINT*)pMsg->pData;
        STERNIX_HEADER& h = d.pSternix->tHeader;
        d.pSternix->aTrackPoints[h.nCount++] = pt;
        // For example, a start of (10, 20) followed by an added point (5, 30) gives a lower-left
        // of (5, 20) and an upper-right of (10, 30).
        if (pt.x < h.ptLowerLeft.x) h.ptLowerLeft.x = pt.x;
        if (pt.y < h.ptLowerLeft.y) h.ptLowerLeft.y = pt.y;
        if (pt.x > h.ptUpperRight.x) h.ptUpperRight.x = pt.x;
        if (pt.y > h.ptUpperRight.y) h.ptUpperRight.y = pt.y;
      }
      if (pMsg->pData != nullptr) H_MEMORY_vFree(pMsg->pData);
      pMsg->pData = nullptr;
      break;
    case NAV_KL_STERNIX_REC_ENDED:
      if (d.pSternix != nullptr) T_NAV_KEELAR_vClearNavSternixInfo();
      break;
    case NAV_KL_STERNIX_REC_SYNC:
      // A sync replaces whatever track is held with the sender's, clearing the current navigation
      // track state first.
      if (pStart == nullptr || pStart->pSternix == nullptr) break;
      T_NAV_KEELAR_vClearNavSternixInfo();
      vTakeTrack(pStart->pSternix, pStart->eSternixType);
      d.u32ClosestTP = NAV_NONE_ID;
      d.pSternix->tHeader.u32Style = 1;
      d.pSternix->tHeader.u32Color = 17;
      H_MEMORY_vFree(pStart);
      pMsg->pData = nullptr;
      break;
    default:
      break;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void vHeadingMenu(NAV_KEELAR_DATA_MSG* pMsg) {
  // Only the offset-menu subcommand, and only when it carries no payload.
  if (pMsg->eKlSubCmd != NAV_KL_MENU_SHOW_AP_OFFSET || pMsg->pData != nullptr) return;
  U_MENU_vClearMenus();
  F32 fBearing = 0.0f;
  (void)H_DATABASE_bFetchFloat(FCID("IBRG"), &fBearing);
  (void)H_DATABASE_bUpdateValueU32(FCID("IPAO"), fBearing > 0.0f ? (U32)fBearing : 0u, P_NORMAL);
  (void)U_MENU_bRegisterFloatingMenu(Navigate_Sternix, nullptr, &T_NAV_KEELAR_vOnNewAPHeadingMenuExit, TRUE, "");
  (void)U_MENU_bRegisterFloatingMenuAngleAdjustItem(Navigate_Sternix, Adjust_Direction, nullptr,
                                                    &T_NAV_KEELAR_vOnSetNewAPHeading, MENU_STERNIX_NAV_TO_START,
                                                    FCID("IPAO"), 0, 360, 1, TRUE, Set_New_Heading, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Sternix);
  // Set only after the floating menu is active.
  s_bDisplayAPNewHeadingLine = TRUE;
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void vRunSystem(void) {
  (void)U_MENU_bRegisterInfoMenu(Waypoint_Info);
  (void)U_MENU_bRegisterInfoActionMenu(Chart_Info, Waypoint_Info, MENU_CHART_INFO, &T_NAV_vHandleInfo, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(View_Snapshot, Waypoint_Info, MENU_SNAPSHOT_INFO, &T_NAV_vViewSnapshot, FALSE,
                                       M_BASIC);
  (void)U_MENU_bRegisterInfoMenu(GoTo_Menu);
  (void)U_MENU_bRegisterInfoActionMenu(Go_To_Point, GoTo_Menu, MENU_GO_TO_WAYPOINT, &T_NAV_vGoToWaypointInMenu, FALSE,
                                       M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Forward_from_Point, GoTo_Menu, MENU_FORWARD_FROM_POINT,
                                       &vRouteMenuAction<0, 0>, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Reverse_from_Point, GoTo_Menu, MENU_REVERSE_FROM_POINT,
                                       &vRouteMenuAction<0, 1>, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Travel_Forward, GoTo_Menu, MENU_TRAVEL_FORWARD, &vRouteMenuAction<0, 2>, FALSE,
                                       M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Travel_Reverse, GoTo_Menu, MENU_TRAVEL_REVERSE, &vRouteMenuAction<0, 3>, FALSE,
                                       M_BASIC);
  // For each slot n, both list menus share the priority and the IRTn key. For example, n = 2 uses
  // key IRT2, priority MENU_GOTO_ROUTE0 + 2 and aGoToRouteFunctions2, so choice 1 calls
  // T_NAV_vGoToRouteSlot(2, 1).
  for (U32 n = 0; n < 5; ++n) {
    const char key[5] = {'I', 'R', 'T', (char)('0' + n), '\0'};
    const MENU_PRIORITY priority = (MENU_PRIORITY)(MENU_GOTO_ROUTE0 + n);
    (void)U_MENU_bRegisterInfoActionListMenu(aRouteNames[n], GoTo_Menu, priority, aGoToRouteChoices,
                                             aGoToRouteFunctions[n], 4, M_BASIC, fcKey(key), bConfirm);
    (void)U_MENU_bRegisterInfoActionListMenu(aRouteNavNames[n], GoTo_Menu, priority, aGoToRouteNavChoices,
                                             aGoToRouteNavFunctions[n], 2, M_BASIC, fcKey(key), bConfirmNav);
  }
  // Simulation is set up before the timers start and before the current track is rebuilt.
  if (bIsSimulationState()) T_NAV_vInitSimulation();
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State) && u32State == STATE_DIAGNOSTIC && T_NAV_bStartUpdateTimer())
    log_me("NAV: diagnostic state, one-second update started");
  T_NAV_vStartNoteTimer();
  // The rebuild touches the shared track data, hence the lock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRebuildCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_TWR_vInitialScan();
  (void)L_TIMER_Start(s_pUpdateHideStatusTimer, 500, 5000, SEMA_TIMER_WAYPOINT_TIMER);
  (void)U_MENU_bRegisterMainActionMenu(Format_Nav, g_MENU_txtSetupTab, MENU_WIPE_NAV_ALL, &T_NAV_vWipeNav, FALSE,
                                       M_ADVANCED);
}

void vResetPosition(void) {
  // Settings are always reset. Tracks, waypoints and routes are wiped and the simulation restarted
  // only in a simulation state.
  T_NAV_vSetDefaultSettings(TRUE);
  if (!bIsSimulationState()) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vEmptyCurrentTrack();
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vInitSimulation();
  T_NAV_vRestartSimulationSquare();
}

void vOneSecond(void) {
  // Until the update has started, only the note tick runs.
  if (!T_NAV_bUpdateStarted()) {
    // No GPS yet: only the notes are timed.
    T_NAV_ALARM_vNoteTick();
    return;
  }
  T_NAV_vHandleUpdateNAVUITimer();
  T_NAV_vHandleUpdateTimer();
  T_NAV_KEELAR_vOffsetCountdown();
}

}  // namespace

void T_NAV_vNetworkSetUp(void) { vNetworkSetUp(); }

// Distance travelled and start time are reset in T_NAV_vStartUp; the distance starts at -1 there.
F32 s_fDistTraveled = -1.0f;
U32 s_u32NavStartTime = 0;
int s_nOffsetSternixTimeout = 0;

const NAV_INFO_MENU_TEXTS* T_NAV_pInfoMenuTexts(void) {
  // Built on the first call and shared by every later caller.
  static const NAV_INFO_MENU_TEXTS s_texts = {GoTo_Menu,      Go_To_Point,    Forward_from_Point, Reverse_from_Point,
                                              Travel_Forward, Travel_Reverse, aRouteNames,        aRouteNavNames,
                                              Waypoint_Info,  Chart_Info,     View_Snapshot};
  return &s_texts;
}

BOOLEAN T_NAV_bGPSDetectedFlag(void) { return s_b_GPSDetected.load(); }
void T_NAV_vSetGPSDetected(BOOLEAN bDetected) { s_b_GPSDetected.store(bDetected); }
void NAV_vActivateUpdateHideStatus(void) { s_bUpdateHideStatus.store(TRUE); }
BOOLEAN T_NAV_bIsBusyNotice(void) { return s_bProcessingData.load(); }
void T_NAV_vSetBusyNotice(BOOLEAN bBusy) { s_bProcessingData.store(bBusy); }
TIMER_INFO* T_NAV_pAutoZoomTimer(void) { return s_clkAutoZoom.load(); }
ST_NAV_STERNIX_DATA* T_NAV_pSternixData(void) { return &s_tNavSternixData; }

void T_NAV_vStartBusy(void) {
  // The flag is set before the layer goes up, so T_NAV_bIsBusyNotice is already TRUE when the
  // notice is drawn.
  s_bProcessingData.store(TRUE);
  (void)U_VIEW_bRegisterLayer(&T_NAV_vBusyNoticeDisplay, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  // Blocks the caller after requesting the expedited redraw, before its processing goes on.
  L_CLOCK_Sleep(1000);
}

void T_NAV_vStopBusy(void) {
  // Clears the flag and removes the layer that T_NAV_vStartBusy registered.
  s_bProcessingData.store(FALSE);
  (void)U_VIEW_bUnRegisterLayer(NOTE_LAYER);
}

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  // Draws the text in the language current at draw time.
  U_DIALOG_vDrawDialog(pBitmap, Processing_wait[nCurrentLanguage()], std_11x14_font_def_ptr.load(), 2, 400, nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  // The same dialog as the busy notice, but with the format warning and a width of 533 instead of
  // 400.
  U_DIALOG_vDrawDialog(pBitmap, Format_Wait_Warning[nCurrentLanguage()], std_11x14_font_def_ptr.load(), 2, 533,
                       nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_NAV_vStartUp(void) {
  (void)L_MBOX_DefineSema(M_NAV, SEMA_MBOX_NAV);
  s_clkAutoZoom.store(L_TIMER_Allocate());
  // A TRUE result from publishing the mailbox id under TNAV is treated as fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Nav Task Mailbox");
  }
  s_fDistTraveled = -1.0f;
  s_u32NavStartTime = 0;
  s_bUpdateHideStatus.store(TRUE);
  // This timer is started later in vRunSystem.
  s_pUpdateHideStatusTimer = L_TIMER_Allocate();
  if (s_pUpdateHideStatusTimer == nullptr) FATAL_ERROR("Could allocate waypoint management hide status timer");
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IDST"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("IETM"), 0, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);

  vRegister("IPNE");
  // The track pointer and marker id are set before any key registration can bring a message that
  // reads them.
  s_tNavSternixData.pSternix = nullptr;
  s_tNavSternixData.u16wpt = NAV_NONE_ID;
  vRegister("SCLO");
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IPOT"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, 1);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IPID"), 0.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IPIO"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);

  // FALSE here, against TRUE when the position is reset.
  T_NAV_vSetDefaultSettings(FALSE);
  T_NAV_ALARM_vInit();

  vRegister("IERD");
  // May do nothing if the address is not ready yet; T_NAV_vTask retries on every pass.
  vNetworkSetUp();

  for (const char* key : {"CVEW", "CNDA", "CVAS", "SCCP", "SNTN", "CCST", "IPEN", "IPPB", "SPCO"}) vRegister(key);
  vBool("CCNC", FALSE);
  vBool("SCTV", TRUE);
  vBool("IARO", FALSE);
  vBool("IARA", TRUE);
  vBool("IAZR", TRUE);
  vBool("KZHD", FALSE);
  vRegister("SNLF");
  BOOLEAN bSnlf = FALSE, bValid = FALSE;
  // The waypoint state table is rebuilt only when SNLF is both valid and TRUE.
  if (H_DATABASE_bFetchBoolean(FCID("SNLF"), &bSnlf, &bValid) && bValid && bSnlf) T_NAV_EDIT_vUpdateWyptStateTable();
  vRegister("SNHL");

  // Track, waypoint and route storage is set up under the data lock, as in vResetPosition.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vEmptyCurrentTrack();
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);

  vRegisterEveryUpdate("CLWC");
  vRegisterEveryUpdate("CLRT");
  (void)H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  vRegisterEveryUpdate("CCRT");
  // These are the per-slot keys the route list menus in vRunSystem are keyed by.
  for (const char* key : {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"}) vRegisterEveryUpdate(key);

  // The navigation pattern, then the port, tide and current icons the
  // chart task draws over its images, each only after the one before.
  if (gr_InitPattern(s_aNavPattern, 49, 8, 8, 8) != GR_STATUS_SUCCESS) return;
  // A failure at any step returns from start-up, and the icon tables after it are not loaded.
  if (gr_InitBitmap(nullptr, Icon_Table_Port, 10, 26, 26, 338, Icon_Table_Port_Count) != GR_STATUS_SUCCESS) return;
  if (gr_InitBitmap(nullptr, Icon_Table_Tide, 11, 20, 20, 200, Icon_Table_Tide_Count) != GR_STATUS_SUCCESS) return;
  (void)gr_InitBitmap(nullptr, Icon_Table_Current, 12, 20, 20, 200, Icon_Table_Current_Count);
}

void T_NAV_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  // Commands not listed are ignored.
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_NAV_GROUP_vShutdown();
      (void)T_NAV_vUnregisterForAllNetworkData();
      break;
    case CMD_ID_NEW_DATA:
      T_NAV_vHandleNewData((MESSAGE_NEW_DATA*)pMsg);
      break;
    case CMD_ID_RESET_POS:
      vResetPosition();
      break;
    case CMD_ID_KEY_CHANGE:
      T_NAV_vHandleKeys((MSG_KEY_CHANGE*)pMsg);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_NAV_KEELAR: {
      NAV_KEELAR_DATA_MSG* pKeelar = (NAV_KEELAR_DATA_MSG*)pMsg;
      // Subcommands are routed by the keelar command kind; other kinds are ignored.
      if (pKeelar->eKlCmd == NAV_KEELAR_FTC) {
        T_NAV_KEELAR_vExecuteFTCCmd(pKeelar);
      } else if (pKeelar->eKlCmd == NAV_KEELAR_STERNIX) {
        vSternixCommand(pKeelar);
      } else if (pKeelar->eKlCmd == NAV_KEELAR_MENU) {
        vHeadingMenu(pKeelar);
      }
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      (void)U_GMSG_bHandleReceive((MSG_GMSG_RECEIVE*)pMsg);
      break;
    case CMD_ID_GMSG_DISCONNECT:
    // Both commands are read as a disconnect message to get the peer address removed.
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_NAV_vRemoveNetworkDestination(&((MSG_GMSG_DISCONNECT*)pMsg)->Address);
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_NAV_vHandleServerConnection((const NETWORK_REGISTER_4DATA_MESSAGE*)pMsg);
      break;
    default:
      break;
  }
}

namespace {

// TRUE while a card import has the task serve in between its files.
bool s_bServingDuringImport = false;
// The navigation task's id once it runs (0 before).
std::atomic<TASK> s_NavTask{0};

// During a card import the task holds every key as a dialog box would:
// MARK is carried out at once, where the boat is when it is pressed; the
// other keys do nothing under the loading message.
void vHandleMessageDuringImport(GENERIC_MESSAGE* pMsg) {
  // Messages other than key changes are handled as usual during the import.
  if (pMsg->Cmd != CMD_ID_KEY_CHANGE) {
    T_NAV_vHandleMessage(pMsg);
    return;
  }
  MSG_KEY_CHANGE* pKey = (MSG_KEY_CHANGE*)pMsg;
  // Only MARK going down is acted on; its release and every other key get the bad click.
  if (pKey->key == KEY_MASK_MARK && pKey->state == KEY_DOWN) {
    log_me("NAV: MARK during the card import");
    T_NAV_vHandleKeys(pKey);
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void vServe(S32 fired) {
  if (fired == SEMA_MBOX_NAV) {
    // Drains every queued message on one signal. Each message goes to H_MEMORY_vDumpMail after
    // handling, so handlers must not keep the pointer.
    while (void* p = L_MBOX_Receive(M_NAV)) {
      if (s_bServingDuringImport) {
        vHandleMessageDuringImport((GENERIC_MESSAGE*)p);
      } else {
        T_NAV_vHandleMessage((GENERIC_MESSAGE*)p);
      }
      H_MEMORY_vDumpMail(p);
    }
  } else if (fired == SEMA_TIMER_NAV) {
    vOneSecond();
  } else if (fired == SEMA_TIMER_WAYPOINT_TIMER) {
    // exchange reads and clears the flag in one step, so a request made after it stays set for the
    // next tick.
    if (s_bUpdateHideStatus.exchange(FALSE)) T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  } else if (fired == SEMA_KEYBOARD_LONG_GOTO) {
    // A long GOTO starts man-overboard only when no MOB waypoint exists yet.
    if (T_NAV_u16MOBWaypoint() == NAV_NONE_ID) T_NAV_vStartMOB();
  } else if (fired == SEMA_GPS_DETECTED) {
    T_NAV_vHandleGPSDetected();
  } else if (fired == SEMA_NAVI_AUTOZOOM_RESTORE) {
    // IAZR is restored only once the auto-zoom timer has been allocated.
    if (s_clkAutoZoom.load() != nullptr) (void)H_DATABASE_bUpdateValueBoolean(FCID("IAZR"), TRUE, P_NORMAL);
  }
}

}  // namespace

void NAV_vServeDuringImport(void) {
  // Refuses nested calls, calls before the task has started and calls from any other task.
  if (s_bServingDuringImport || s_NavTask.load() == 0 || L_TASK_GetMyID() != s_NavTask.load()) return;
  s_bServingDuringImport = true;
  // Whatever is signalled now, without waiting (nor giving up the task's
  // turn when nothing is).
  for (int n = 0; n < 16; ++n) {
    bool bAny = false;
    // Stops at the first semaphore in the list whose waiting-task id reads -lsSEMA_DONE.
    for (const SEMA* p = s_aWaitList; *p != 0 && !bAny; ++p) bAny = L_SEMA_GetWaitingTaskID(*p) == -lsSEMA_DONE;
    if (!bAny) break;
    // A zero-tick wait takes the signalled semaphore without blocking; a result of zero or less
    // ends the loop.
    const S32 fired = L_SEMA_WaitMultipleTicks(s_aWaitList, 0);
    if (fired <= 0) break;
    vServe(fired);
  }
  s_bServingDuringImport = false;
}

void T_NAV_vTask(void) {
  // Stored before start-up so NAV_vServeDuringImport recognises this task from the start.
  s_NavTask.store(L_TASK_GetMyID());
  T_NAV_vStartUp();
  for (;;) {
    // Retries the network registration on each pass until the address is ready.
    vNetworkSetUp();
    vServe(L_SEMA_WaitMultiple(s_aWaitList));
  }
}
