// Defaults of the upward calls of the menus, keys and readouts.
#include "source/ui/ui_upcalls.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <cmath>

#include "source/lsvc/lsvc.h"

// A default that runs often traces only its first call.
#define TRACE_ONCE(...)                                 \
  do {                                                  \
    static std::atomic<bool> s_bTraced{false};          \
    if (!s_bTraced.exchange(true)) log_me(__VA_ARGS__); \
  } while (0)

// ------------------------------------------------------------ start-up task
L_UPCALL_DEFINE(void, T_STARTUP_vRemoveQuickConfigMenu, (void), ()) {
  // Only traces. No configuration key is written and no redraw is asked for here, and the trace
  // repeats on every call.
  log_me("menu: no start-up task; quick setup not noted as done");
}

// ------------------------------------------------------------ navigation task
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bGPSDetected, (void), ()) { return FALSE; }
// The flag is only shown in the trace. No chart state is kept, so repeated calls with the same
// value trace again.
L_UPCALL_DEFINE(void, U_CHART_GENERIC_vSetPOSMode, (BOOLEAN bOn), (bOn)) {
  log_me("chart: demonstration lake charts %s (no chart view)", bOn ? "on" : "off");
}
// Traces on every key press and starts nothing, so the cursor waypoint is never used as a go-to
// target.
L_UPCALL_DEFINE(void, T_NAV_vGoToWaypointInMenu, (void), ()) { log_me("menu: go-to the cursor waypoint not available"); }
// Every argument is discarded, so a caller can pass a null text or parameter here without effect.
L_UPCALL_DEFINE(void, T_NAV_vSetNavUINote,
                (DB_TEXT_RECORD pText, const char* pcParameter, BOOLEAN bParameterIsWaypointName),
                (pText, pcParameter, bParameterIsWaypointName)) {
  (void)pText;
  (void)pcParameter;
  (void)bParameterIsWaypointName;
}
// The timeout is discarded along with the text, so no timer is started and nothing has to be
// cancelled later.
L_UPCALL_DEFINE(void, T_NAV_vSetNavUINoteWithTimeout,
                (DB_TEXT_RECORD pText, const char* pcParameter, U32 u32Seconds, BOOLEAN bParameterIsWaypointName),
                (pText, pcParameter, u32Seconds, bParameterIsWaypointName)) {
  (void)pText;
  (void)pcParameter;
  (void)u32Seconds;
  (void)bParameterIsWaypointName;
}

// ------------------------------------------------------------ navigation data store
L_UPCALL_DEFINE(void, T_NAV_vCopyWaypoint, (U16 u16Id, WAYPOINT* pWaypoint), (u16Id, pWaypoint)) {
  // TRACE_ONCE keeps its own static flag at each use, so the waypoint, route and track defaults
  // each trace once. The atomic exchange keeps it to one trace even when calls race.
  TRACE_ONCE("menu: no navigation data store; waypoints are empty");
  // A null pointer is never written. An id of 0xFFFF leaves the caller's record untouched. Any
  // other id zeroes the whole record, and its size comes from the pointed-to type, so the zeroing
  // follows any change to WAYPOINT.
  if (pWaypoint != nullptr && u16Id != 0xFFFF) memset(pWaypoint, 0, sizeof *pWaypoint);
}
// Follows the same rule as the waypoint copy: nothing is touched for a null pointer or an index of
// 0xFFFF, and every other index returns an all-zero ROUTE.
L_UPCALL_DEFINE(void, T_NAV_vCopyRoute, (U16 u16Index, ROUTE* pRoute), (u16Index, pRoute)) {
  TRACE_ONCE("menu: no navigation data store; routes are empty");
  if (pRoute != nullptr && u16Index != 0xFFFF) memset(pRoute, 0, sizeof *pRoute);
}
// The header is deliberately left as the caller set it. Callers that need a cleared header must
// clear it before calling.
L_UPCALL_DEFINE(void, T_NAV_vCopySternixHeader, (U32 u32Index, STERNIX_HEADER* pHeader), (u32Index, pHeader)) {
  (void)u32Index;
  (void)pHeader;
  TRACE_ONCE("menu: no navigation data store; no recorded track copied");
}

// ------------------------------------------------------------ waypoint manager
L_UPCALL_DEFINE(void, T_NAV_GROUP_vShutdown, (void), ()) {}

// ------------------------------------------------------------ radar
L_UPCALL_DEFINE(BOOLEAN, T_RADAR_bIsMyRadarView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit), (eView, eSplit)) {
  (void)eView;
  (void)eSplit;
  // FALSE for every view and split, including UNKNOWN_VIEW and UNKNOWN_SPLIT, so no radar-only
  // branch of a caller is taken.
  return FALSE;
}
// Traces only. CRMT is not toggled, so the stored tuning state stays as it was.
L_UPCALL_DEFINE(void, T_RADAR_vHandleManualTune, (void), ()) { log_me("menu: radar manual tuning not available"); }
// The semaphore signal gives the bad key click. Its result is ignored, because the FALSE return
// already refuses the tuning.
L_UPCALL_DEFINE(BOOLEAN, T_RADAR_bHandleTune, (void), ()) {
  log_me("menu: radar tuning not available");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}

// ------------------------------------------------------------ NMEA 2000 data and gauges
L_UPCALL_DEFINE(void, GUI_vResetReadoutSubMenuStatus, (void), ()) {}
// Always FALSE, which matches a reset state. The reset and update defaults keep no state, so this
// result cannot change.
L_UPCALL_DEFINE(BOOLEAN, GUI_vGetReadoutSubMenuStatus, (void), ()) { return FALSE; }
// The title is set to null rather than left as it was, so a caller always reads a defined value.
// The caller must still handle the null.
L_UPCALL_DEFINE(void, GUI_pGetCurrentItemName, (S32 s32Row, DB_TEXT_RECORD* ppTitle), (s32Row, ppTitle)) {
  (void)s32Row;
  if (ppTitle != nullptr) *ppTitle = nullptr;
}
// Registers no items and only traces, so the readout sub menu stays as the caller built it.
L_UPCALL_DEFINE(void, GUI_vRegisterReadoutSubMenuItems, (S32 s32Row), (s32Row)) {
  (void)s32Row;
  log_me("menu: no NMEA 2000 readouts to select");
}
// Nothing to update, because the registration default added no items.
L_UPCALL_DEFINE(void, GUI_vUpdateReadoutMenuItems, (void), ()) {}
// Availability is never refused, so no data-source item is held back for lack of a source.
L_UPCALL_DEFINE(BOOLEAN, GUI_bIsSourceAvailable, (FOURCHARID fcidSource), (fcidSource)) {
  (void)fcidSource;
  return TRUE;
}
// Together with the registration default below, this leaves the view-selection menu's items
// unchanged between openings.
L_UPCALL_DEFINE(void, GUI_vUnRegisterSelectViewMenu, (void), ()) {}
L_UPCALL_DEFINE(void, GUI_vRegisterSelectViewMenu, (void), ()) {}

// ------------------------------------------------------------ readouts
L_UPCALL_DEFINE(void, T_ALARM_vCheckTimer, (void), ()) {}
// The index is ignored. The limit only guards the single terminator write.
L_UPCALL_DEFINE(void, T_NAV_vCopyWaypointName, (U16 u16Index, char* pcName, U32 u32Limit),
                (u16Index, pcName, u32Limit)) {
  (void)u16Index;
  // With a limit of 0 not even the terminator fits, so nothing is written. With a limit of 1 or
  // more, pcName[0] becomes the end of an empty string.
  if (pcName != nullptr && u32Limit > 0) pcName[0] = '\0';
}
// FALSE, so readouts never take their man-overboard form.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMOBInProgress, (void), ()) { return FALSE; }
// No chart owns the cursor in any view or side.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyChartCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSide), (eView, eSide)) {
  (void)eView;
  (void)eSide;
  return FALSE;
}
// Only pcText is written. The icon byte behind pu8WayPtIcon keeps whatever value the caller gave
// it.
L_UPCALL_DEFINE(void, T_NAV_INFOBOX_vGetKeelarActiveStr, (char* pcText, U8* pu8WayPtIcon, BOOLEAN bFinal),
                (pcText, pu8WayPtIcon, bFinal)) {
  (void)pu8WayPtIcon;
  (void)bFinal;
  if (pcText != nullptr) pcText[0] = '\0';
}
// The readouts never take the radar colours.
L_UPCALL_DEFINE(BOOLEAN, T_RADAR_bIsMyRadarInfoView, (void), ()) { return FALSE; }
// These three autopilot queries all report an inactive autopilot, so none of its readouts or rows
// apply.
L_UPCALL_DEFINE(BOOLEAN, T_KEELAR_bIsNavigationPaused, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsKeelarNavigationEnabled, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(BOOLEAN, T_KEELAR_bIsStayvoActive, (void), ()) { return FALSE; }
// The motor commands only trace. No motor state changes, and each press traces again.
L_UPCALL_DEFINE(void, U_KEELAR_vStowMotor, (void), ()) { log_me("U_KEELAR_vStowMotor: no autopilot link"); }
L_UPCALL_DEFINE(void, U_KEELAR_vDeployMotor, (void), ()) { log_me("U_KEELAR_vDeployMotor: no autopilot link"); }
L_UPCALL_DEFINE(void, U_KEELAR_vPauseMotor, (void), ()) { log_me("U_KEELAR_vPauseMotor: no autopilot link"); }
// No sonar history window owns the cursor.
L_UPCALL_DEFINE(BOOLEAN, T_N_HISTORY_bIsMyCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSide), (eView, eSide)) {
  (void)eView;
  (void)eSide;
  return FALSE;
}
// Window heights are not re-checked, whichever Y offset is given.
L_UPCALL_DEFINE(void, T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings,
                (LAYER_ID eView, SPLIT_WINDOW_TYPE eSide, U32 u32YOffset), (eView, eSide, u32YOffset)) {
  (void)eView;
  (void)eSide;
  (void)u32YOffset;
}
// 0 is returned for every index, including 0xFFFF.
L_UPCALL_DEFINE(U8, T_NAV_u8GetWaypointIcon, (U16 u16Index), (u16Index)) {
  (void)u16Index;
  return 0;
}
// No null check on length: only the first byte is written, which fits any buffer of at least one
// byte.
L_UPCALL_DEFINE(void, T_KEELAR_vGetStayvoWaypointName, (char* pcName), (pcName)) {
  if (pcName != nullptr) pcName[0] = '\0';
}
// KEELAR_ITEM_NONE (0) is the same answer as when nothing is active.
L_UPCALL_DEFINE(KEELAR_ITEM_KIND, T_KEELAR_eActiveItemKind, (void), ()) { return KEELAR_ITEM_NONE; }
// Nothing is drawn into the bitmap. A height of 0 means no column of radar boxes takes up space.
L_UPCALL_DEFINE(U32, T_RADAR_vDrawReadoutInfoBox, (BITMAP * pBitmap, S32 s32XPos, S32 s32YPos),
                (pBitmap, s32XPos, s32YPos)) {
  (void)pBitmap;
  (void)s32XPos;
  (void)s32YPos;
  return 0;
}
// No flag is kept, so the radar view's own drawing is never suppressed.
L_UPCALL_DEFINE(void, T_RADAR_vSetReadoutBoxDrawing, (void), ()) {}
// Either out pointer may be null, and each one given is set to 0, the value meaning nothing is
// drawn.
L_UPCALL_DEFINE(BOOLEAN, T_N_HISTORY_bDrawDiZoomWindow,
                (BITMAP * pBitmap, const WINDOW_SPECIFICATION* psWindowSpec, S32* ps32DiZoomFactor,
                 S32* ps32TopOffset),
                (pBitmap, psWindowSpec, ps32DiZoomFactor, ps32TopOffset)) {
  (void)pBitmap;
  (void)psWindowSpec;
  if (ps32DiZoomFactor != nullptr) *ps32DiZoomFactor = 0;
  if (ps32TopOffset != nullptr) *ps32TopOffset = 0;
  // FALSE matches the zeroed outputs: no inset is open.
  return FALSE;
}
