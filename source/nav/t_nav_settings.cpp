// Reactions to settings changes.
#include "source/nav/t_nav_settings.h"

#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_keys.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_gps.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_views.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_route_menus.h"
#include "source/pilotbook/t_html.h"
#include "source/nav/t_nav_sim.h"
#include "source/nav/t_nav_text.h"
#include "source/nav/t_nav_track.h"
#include "source/nav/t_nav_travel.h"

namespace {

// The ping masks from the last ELPM and ENPM notices. T_NAV_u32LocalPingMask and
// T_NAV_u32NetworkPingMask return them as they stand; each is 0 until its first notice.
U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;
// The SNHL setting as last seen, returned by T_NAV_bHeadingLine and stored as TRUE or FALSE.
BOOLEAN s_bHeadingLine = FALSE;
// The state passed to the previous vSystemState call. Comparing the new state with it makes the
// track clear and rebuild happen only when playback is entered or left, not on every CCST notice.
S32 nLastState = 0;

// Set by T_NAV_vSetPilotBookOpenedFromChart or T_NAV_vKeepCursorOnNextViewChange. The next CVEW
// notice clears it and keeps the cursor instead of making it inactive. CVAS only reads it, so the
// flag survives a split change.
bool s_bOpenPilotBook = false;

NAV_LOCAL_TEXT(Overlay_Transparency_Premium, "Overlay Transparency");
NAV_LOCAL_TEXT(Premium, "Premium");
NAV_LOCAL_TEXT(Chart_Aerial_Overlay, "Chart Aerial Overlay");
NAV_LOCAL_TEXT(Premium_3D, "Premium 3D");
NAV_LOCAL_TEXT(n3D_Aerial_Overlay, "3D Aerial Overlay");
NAV_LOCAL_TEXT(Vertical_Exaggeration, "Exaggeration");
NAV_LOCAL_TEXT(Hidden, "Hidden");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Land, "Land");
NAV_LOCAL_TEXT(Land_and_Water, "Land+Water");
// The choices of the two aerial-overlay selectors. aOverlayValues holds the value stored for the
// entry at the same index (Land stores 1). vPremium passes the count 3, so both arrays must keep
// that length.
const DB_TEXT_RECORD aOverlayList[] = {Hidden, Land, Land_and_Water};
const U32 aOverlayValues[] = {0, 1, 2};
// The Hidden/Visible choices of the SP3E selector, stored as 0 and 1; registered with a count of
// 2.
const DB_TEXT_RECORD aHiddenVisibleList[] = {Hidden, Visible};
const U32 aBooleanValues[] = {0, 1};
const MENU_LIMITS aTransparencyLimits = {U_NONE, 0.0f, 100.0f, 10.0f};
const MENU_LIMITS aVerticalExaggerationLimits = {U_NONE, 1.0f, 8.0f, 1.0f};
// The two panes that show the 3D chart. The exaggeration slider is registered in exactly these and
// removed from exactly these.
const VIEW_AND_SPLIT s_a3DChartViews[] = {{BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                          {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};

// Gives true only when the fetch succeeds, the value is marked valid and it is set. A missing or
// invalid key counts as false.
bool bTrue(FOURCHARID key) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b, &bValid) && bValid && b;
}
// Gives dflt when the key cannot be fetched.
U32 u32Or(FOURCHARID key, U32 dflt) {
  U32 v = dflt;
  return H_DATABASE_bFetchU32(key, &v) ? v : dflt;
}

// Holds RES_NAV_DATA for one scope: it locks on construction and unlocks on destruction, so an
// early exit still releases the mutex. Copying is deleted, so one lock cannot be released twice.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

// A new drift limit centres the drift circle at the boat.
void vDriftCentre(void) {
  // Both ILAT and ILON must fetch and be valid. Otherwise Fix_Required is shown and IDLT/IDLN keep
  // their old centre. y (latitude) goes to IDLT and x to IDLN.
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) {
    T_NAV_vSetNavUIError(Fix_Required);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("IDLT"), y, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("IDLN"), x, P_NORMAL);
}

// Adds the Reverse entry to the active-route menu once, on the first non-negative CCRT. While
// s_bCurrentActiveRouteMenuCreated is TRUE, later notices do nothing. A negative value never
// registers it.
void vRouteTravelled(S32 ccrt) {
  if (s_bCurrentActiveRouteMenuCreated || ccrt < 0)
    return;
  NAV_vRegisterInViews(Reverse, MENU_CURRENT_ACTIVE_ROUTE, &T_NAV_vReverseRoute,
                       FALSE);
  s_bCurrentActiveRouteMenuCreated = TRUE;
}

void vSystemState(S32 state) {
  // now keeps the notice's state when CCST cannot be fetched. The simulator is reinitialised on
  // every notice in simulation or point-of-sale, not only on entering that state.
  S32 now = state;
  (void)H_DATABASE_bFetchS32(FCID("CCST"), &now);
  if (now == STATE_SIMULATION || now == STATE_POINT_OF_SALE)
    T_NAV_vInitSimulation();
  // Every playback notice ends navigation and sets IPFI to 2. The current track is emptied only on
  // entering playback, under the navigation data lock.
  if (state == STATE_PLAYBACK) {
    T_NAV_vEndNavigation(FALSE, nullptr);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_NORMAL, D_UNKNOWN,
                                          nullptr, DB_NO_TIMEOUT);
    if (nLastState != STATE_PLAYBACK) {
      NavLock lock;
      T_NAV_vEmptyCurrentTrack();
      log_me("NAV: playback: current track cleared");
    }
  } else if (nLastState == STATE_PLAYBACK) {
    NavLock lock;
    T_NAV_vRebuildCurrentTrack();
    log_me("NAV: playback left: current track reloaded");
  }
  nLastState = state;
}

// A new view: the chart panes start at their own zoom and offsets.
void vResetChartKeys(void) {
  // Each view change resets these chart keys. The S32 zoom and offset keys go to 0, the float keys
  // to 0.0, and OMLC/OLLC to -380.0.
  for (const char *k : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"}) {
    (void)H_DATABASE_bUpdateValueS32(NAV_Key(k), 0, P_NORMAL);
  }
  for (const char *k : {"KSMC", "KSLC", "OLPC", "OMPC"})
    (void)H_DATABASE_bUpdateValueFloat(NAV_Key(k), 0.0f, P_NORMAL);
  for (const char *k : {"OMLC", "OLLC"})
    (void)H_DATABASE_bUpdateValueFloat(NAV_Key(k), -380.0f, P_NORMAL);
}

// The chart + pilot-book view: the chart on the left, the pilot book's
// pages on the right, the chart readouts over it.
void vPilotBook(BOOLEAN bAvailable) {
  // Registering puts the chart in the left split and the HTML pilot book in the right, both tied
  // to SVCH/SZCH, and adds the info layer over the whole view.
  if (bAvailable) {
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCH"), TRUE, nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZCH"));
    (void)U_VIEW_bRegisterLayerSplit(&T_HTML_vDrawHtmlView, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCH"), TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW,
                                     FCID("SZCH"));
    (void)U_VIEW_bRegisterLayer(&T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_CHART_PILOT_BOOK_LAYER,
                                CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    return;
  }
  // When removing while that view is on screen, CVEW is switched to the chart view before the
  // layers go.
  if (U_VIEW_eCurrentView() == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) {
    (void)H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  }
  (void)U_VIEW_bUnRegisterLayer(INFO_CHART_PILOT_BOOK_LAYER);
  (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
}

// The last-waypoint entry is registered only while it is not yet created and CLWC can be fetched.
// The cursor-to-waypoint registration is refreshed on every CLWC notice.
void vLastWaypointChanged(MESSAGE_NEW_DATA* pMsg) {
  U32 clwc = 0;
  if (!s_bLastWaypointMenuCreated && H_DATABASE_bFetchU32(FCID("CLWC"), &clwc)) T_NAV_vRegisterLastWaypointMenu();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  (void)pMsg;  // the manager has every notice from T_NAV_vHandleNewData
}

// The preview of a recorded track being moved or copied follows the
// direction (IPID, degrees) and distance (IPIO, metres).
void vMoveCopyOffset(void) {
  // A key that cannot be fetched counts as 0, so an IPID notice with no IPIO stored gives a
  // zero-distance move.
  F32 dir = 0.0f, dist = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("IPID"), &dir)) dir = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("IPIO"), &dist)) dist = 0.0f;
  // Without a source track the preview is left as it was.
  const STERNIX* source = T_NAV_pGetSternix(T_NAV_u32MoveCopySternixId());
  if (source == nullptr) return;
  STERNIX* preview = T_NAV_pMoveCopySternix();
  // The polar range is in nautical miles.
  const POLAR polar{dist / 1852.0, dir < 0.0f ? dir + 360.0 : (double)dir};
  // At most NAV_STERNIX_POINTS points are copied, so a larger header count cannot run past the
  // arrays. A point whose conversion is not usable is copied unmoved. Only the first n preview
  // points are written. The range is IPIO divided by 1852 metres per nautical mile; a negative
  // direction is taken into 0–360, so -90 becomes 270.
  const U32 n = source->tHeader.nCount <= NAV_STERNIX_POINTS ? source->tHeader.nCount : NAV_STERNIX_POINTS;
  for (U32 i = 0; i < n; ++i) {
    POINT out = source->aTrackPoints[i];
    if (!NV_bUsable(nv_PolarToGeographic(source->aTrackPoints[i], polar, &out))) out = source->aTrackPoints[i];
    preview->aTrackPoints[i] = out;
  }
}

// Turning on rebuilds the waypoint state table before the menus are registered again. Turning off
// registers the menus first, then resets the table. Menu items are touched only when a GPS is
// detected.
void vSavedWaypointsFlag(BOOLEAN bOn) {
  if (bOn) {
    T_NAV_EDIT_vUpdateWyptStateTable();
    if (T_NAV_bGPSDetectedFlag()) T_NAV_vRegisterWaypointAndRouteMenuItems();
  } else {
    if (T_NAV_bGPSDetectedFlag()) T_NAV_vRegisterWaypointAndRouteMenuItems();
    T_NAV_EDIT_vResetWyptStateTable();
  }
}

// The cursor-to-waypoint menu is dropped and its registration redone. The last-waypoint entry is
// re-registered when CLWC can be fetched. The cursor waypoint and cursor track are set to
// NAV_NONE_ID and then back, so each update is a change from none to the id.
void vAutopilotNavigation(void) {
  if (s_pCursorToWaypointMenuName != nullptr) T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  s_pCursorToWaypointMenuName = nullptr;
  s_bCursorToWaypointMenuCreated = FALSE;
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vUnregister_Last_Waypoint_Menu();
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("CLWC"), &v)) T_NAV_vRegisterLastWaypointMenu();
  if (H_DATABASE_bFetchU32(FCID("ICWP"), &v) && v != NAV_NONE_ID) {
    T_NAV_vUpdateCursorWaypoint(NAV_NONE_ID);
    T_NAV_vUpdateCursorWaypoint(v);
  }
  if (H_DATABASE_bFetchU32(FCID("ICIT"), &v) && v != NAV_NONE_ID) {
    T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
    T_NAV_vUpdateCursorSternix(v);
  }
}

// The transparency slider is in every chart view only while SPCO is non-zero and IPEN is set. Both
// the SPCO and the IPEN notices call this, so a change of either adds or removes it.
void vOverlaySlider(void) {
  if (u32Or(FCID("SPCO"), 0) != 0 && bTrue(FCID("IPEN"))) {
    for (const VIEW_AND_SPLIT& v : s_aChartViews) {
      (void)U_MENU_bRegisterHotSliderMenu(Overlay_Transparency_Premium, nullptr, MENU_PREMIUM_OVERLAY_TRANSPARENCY,
                                          FCID("SPOT"), &aTransparencyLimits, nullptr, nullptr, nullptr, M_BASIC,
                                          v.eView, v.eSplit);
    }
  } else {
    for (const VIEW_AND_SPLIT& v : s_aChartViews) {
      (void)U_MENU_bUnregisterHotMenuItem(Overlay_Transparency_Premium, v.eView, v.eSplit);
    }
  }
}

// vOverlaySlider runs first, so the slider follows IPEN in both directions. On: the tab, three
// selectors (SPCO, SP3E, SP3O) with counts matching their arrays, and the exaggeration slider in
// the 3D panes. Off: the same items are removed, with the tab last.
void vPremium(BOOLEAN bOn) {
  vOverlaySlider();
  if (bOn) {
    (void)U_MENU_bRegisterTab(Premium, PREMIUM_TAB_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(Chart_Aerial_Overlay, Premium, MENU_PREMIUM_2D_AERIAL_OVERLAY,
                                           FCID("SPCO"), 3, aOverlayList, aOverlayValues, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(Premium_3D, Premium, MENU_PREMIUM_3D_ENABLED, FCID("SP3E"), 2,
                                           aHiddenVisibleList, aBooleanValues, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(n3D_Aerial_Overlay, Premium, MENU_PREMIUM_3D_AERIAL_OVERLAY, FCID("SP3O"),
                                           3, aOverlayList, aOverlayValues, M_BASIC);
    for (const VIEW_AND_SPLIT& v : s_a3DChartViews) {
      (void)U_MENU_bRegisterHotSliderMenu(Vertical_Exaggeration, nullptr, MENU_PREMIUM_VERTICAL_EXAGGERATION,
                                          FCID("SPVT"), &aVerticalExaggerationLimits, nullptr, nullptr, nullptr,
                                          M_BASIC, v.eView, v.eSplit);
    }
    return;
  }
  for (DB_TEXT_RECORD item : {Chart_Aerial_Overlay, Premium_3D, n3D_Aerial_Overlay}) {
    (void)U_MENU_bUnregisterMainMenuItem(item, Premium);
  }
  for (const VIEW_AND_SPLIT& v : s_a3DChartViews) {
    (void)U_MENU_bUnregisterHotMenuItem(Vertical_Exaggeration, v.eView, v.eSplit);
  }
  (void)U_MENU_bUnregisterTab(Premium);
}

// The autopilot's own contour offset is shown as the user's while no lake
// contour is picked here.
void vAutopilotOffset(F32 value) {
  // IPOT is written only when no lake contour is picked and a contour-following structure exists;
  // otherwise the autopilot value is dropped.
  const NAV_CONTOUR_PICK* pick = T_NAV_KEELAR_pPick();
  if (pick->s_pContourAddr == nullptr && T_NAV_KEELAR_pFTCData()->pKeelarStructAddr != nullptr) {
    (void)H_DATABASE_bUpdateValueFloat(FCID("IPOT"), value, P_NORMAL);
  }
}

// The user's contour offset: sent once the user stops changing it (the key
// times out), three ticks after the contour was recomputed.
void vUserOffset(const MESSAGE_NEW_DATA* pMsg) {
  // A valid IPOT notice means the value is still being changed, so it only cancels a pending send
  // (-1). The invalid notice after the key times out applies the last value.
  if (pMsg->bValid) {
    s_nOffsetSternixTimeout = -1;
    return;
  }
  FTCDATA_STRUCT* ftc = T_NAV_KEELAR_pFTCData();
  if (T_NAV_KEELAR_pPick()->s_pContourAddr != nullptr || ftc->pKeelarStructAddr == nullptr) return;
  // The offset is converted from internal units to metres. An offset equal to the one already
  // applied does nothing.
  const float offset = (float)dConvertFromInternal(pMsg->dbValue.fVal, D_DISTANCE, U_METRES);
  if (offset == ftc->fCtrOffsetInMeters) return;
  BOOLEAN ok = FALSE;
  {
    // The contour is recomputed under RES_LIMNORA_XJIMAGE with the stored sign applied, so 5 m
    // with nOffsetSign -1 asks for -5.
    L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
    ok = T_NAV_KEELAR_bFollowContour(ftc->pKeelarStructAddr, NAV_KL_FTC_OFFSET, offset * (float)ftc->nOffsetSign);
    L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
  }
  // On success the unsigned offset is kept and s_nOffsetSternixTimeout is set to 3. On failure
  // IPFO gets back the offset last applied, converted to internal units.
  if (ok) {
    ftc->fCtrOffsetInMeters = offset;
    s_nOffsetSternixTimeout = 3;
  } else {
    (void)H_DATABASE_bUpdateValueFloat(
        FCID("IPFO"), (F32)dConvertToInternal(ftc->fCtrOffsetInMeters, D_DISTANCE, U_METRES), P_NORMAL);
  }
}

// A new lake level: the depths of the followed contour change.
void vLakeLevel(F32 value) {
  // Nothing happens without a contour-following structure. The minimum-depth check runs under the
  // image lock.
  FTCDATA_STRUCT* ftc = T_NAV_KEELAR_pFTCData();
  if (ftc->pKeelarStructAddr == nullptr) return;
  L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
  T_NAV_KEELAR_vCheckForMinDepth(ftc->pKeelarStructAddr);
  L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
  // The label is the picked depth plus the level in feet, floored at 0; the int cast truncates
  // toward zero. A pick depth of 10 with a level of -12 shows "0 feet", and with +3 it shows "13
  // feet".
  const int feet = (int)dConvertFromInternal(value, D_DEPTH, U_FEET);
  const int depth = ftc->nPickDepthActual + feet > 0 ? ftc->nPickDepthActual + feet : 0;
  char label[32];
  snprintf(label, sizeof label, "%d feet", depth);
  U_KEELAR_vUpdateContourStr(label);
}

} // namespace

// Any non-zero BOOLEAN counts as opened. FALSE clears the flag, so the next view change makes the
// cursor inactive again.
void T_NAV_vSetPilotBookOpenedFromChart(BOOLEAN bOpened) { s_bOpenPilotBook = bOpened != FALSE; }
void T_NAV_vKeepCursorOnNextViewChange(void) { s_bOpenPilotBook = true; }

U32 T_NAV_u32LocalPingMask(void) { return s_u32LocalPingMask; }
U32 T_NAV_u32NetworkPingMask(void) { return s_u32NetworkPingMask; }
BOOLEAN T_NAV_bHeadingLine(void) { return s_bHeadingLine; }

// A null notice is ignored. Every other notice goes to the group handler first, then to its key's
// case. v is a local copy of the value, and each case reads the member its key carries.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA *pMsg) {
  if (pMsg == nullptr)
    return;
  T_NAV_GROUP_vHandleNewData(pMsg);
  const DB_DATA_TYPE v = pMsg->dbValue;
  switch (pMsg->FourCharId) {
  case FCID("ELPM"):
    s_u32LocalPingMask = v.u32Val;
    break;
  case FCID("ENPM"):
    s_u32NetworkPingMask = v.u32Val;
    break;
  case FCID("IPPB"):
    vPilotBook(v.u32Val != 0 ? TRUE : FALSE);
    break;
  // YST1 alone enables the 2D sonar displays. YST2 and YST3 both pass their raw value along with
  // the on/off flag.
  case FCID("YST1"):
    T_NAV_vEnableSonar2DDisplays(v.u32Val != 0 ? TRUE : FALSE);
    break;
  case FCID("YST2"):
  case FCID("YST3"):
    T_NAV_vEnableSonarAdvancedDisplays(v.u32Val != 0 ? TRUE : FALSE, v.u32Val);
    break;
  // ISEN gates both sonar kinds: each is shown only while ISEN and its own YST key are non-zero. A
  // YST key that cannot be fetched counts as 0.
  case FCID("ISEN"): {
    const U32 yst1 = u32Or(FCID("YST1"), 0), yst2 = u32Or(FCID("YST2"), 0);
    T_NAV_vEnableSonar2DDisplays(v.u32Val != 0 && yst1 != 0 ? TRUE : FALSE);
    T_NAV_vEnableSonarAdvancedDisplays(v.u32Val != 0 && yst2 != 0 ? TRUE : FALSE, yst2);
    break;
  }
  case FCID("CLWC"):
    vLastWaypointChanged(pMsg);
    break;
  case FCID("IPID"):
  case FCID("IPIO"):
    vMoveCopyOffset();
    break;
  case FCID("IERD"):
    T_NAV_vNetworkSetUp();
    break;
  case FCID("SNLF"):
    vSavedWaypointsFlag(v.u32Val != 0 ? TRUE : FALSE);
    break;
  case FCID("IPNE"):
    vAutopilotNavigation();
    break;
  case FCID("SPCO"):
    vOverlaySlider();
    break;
  case FCID("IPEN"):
    vPremium(v.u32Val != 0 ? TRUE : FALSE);
    break;
  case FCID("IPFO"):
    vAutopilotOffset(v.fVal);
    break;
  case FCID("IPOT"):
    vUserOffset(pMsg);
    break;
  case FCID("SCLO"):
    vLakeLevel(v.fVal);
    break;
  case FCID("CLRT"):
    T_NAV_vRegisterLastSavedRouteMenu();
    break;
  case FCID("CNDA"):
    vDriftCentre();
    break;
  case FCID("SNHL"):
    s_bHeadingLine = v.u32Val != 0 ? TRUE : FALSE;
    break;
  // SNTN re-renders every chart, then signals a redraw.
  case FCID("SNTN"):
    T_CHART_vReRenderAll();
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    break;
  // The Reverse entry is checked first, then the slot refresh. A negative value also reaches the
  // refresh.
  case FCID("CCRT"):
    vRouteTravelled(v.s32Val);
    T_NAV_vRefreshTravelledRouteSlot(v.s32Val);
    break;
  case FCID("CCST"):
    vSystemState(v.s32Val);
    break;
  // Key registrations follow the new view with the split unknown. The cursor becomes inactive
  // unless the flag was set, and the flag is consumed here. The chart zoom and offset keys are
  // reset.
  case FCID("CVEW"):
    T_NAV_vCheckKeyRegistration((LAYER_ID)v.s32Val, UNKNOWN_SPLIT);
    if (s_bOpenPilotBook) {
      s_bOpenPilotBook = false;
    } else {
      T_NAV_vMakeCursorInactive();
    }
    vResetChartKeys();
    break;
  // A split change redoes key registrations for the split. It reads the flag without clearing it
  // and does not reset the chart keys.
  case FCID("CVAS"):
    T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, (SPLIT_WINDOW_TYPE)v.s32Val);
    if (!s_bOpenPilotBook) T_NAV_vMakeCursorInactive();
    break;
  default:
    break;
  }
}
