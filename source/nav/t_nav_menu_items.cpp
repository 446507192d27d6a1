// Cursor-to, lake list and AIS menu items (see t_nav_menu_items.h).
#include "source/nav/t_nav_menu_items.h"

#include <atomic>

#include "source/common/db_types.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_views.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

NAV_LOCAL_TEXT(NAV_txtLakeList, "Lake List");
NAV_LOCAL_TEXT(NAV_txtBaseLayer, "Base Layer");
NAV_LOCAL_TEXT(NAV_txtOverlay, "Overlay");
NAV_LOCAL_TEXT(NAV_txtOverlayTransparency, "Overlay Transparency");
NAV_LOCAL_TEXT(NAV_txtWaypointsItem, "Waypoints");
NAV_LOCAL_TEXT(NAV_txtRoutesItem, "Routes");
NAV_LOCAL_TEXT(NAV_txtSetMapOffset, "Set Map Offset");
NAV_LOCAL_TEXT(NAV_txtClearMapOffset, "Clear Map Offset");

namespace {

NAV_LOCAL_TEXT(Cursor_To, "Cursor To");
NAV_LOCAL_TEXT(Cursor_To_Waypoint, "Cursor To Waypoint");
NAV_LOCAL_TEXT(Select_Lake_To_Move_Cursor_To, "Select Lake to Move Cursor To");
NAV_LOCAL_TEXT(Lake_List_Empty, "Lake List Empty");
NAV_LOCAL_TEXT(AIS, "AIS");
NAV_LOCAL_TEXT(Tracking_Target, "Tracking Target");
NAV_LOCAL_TEXT(CPA_Limits, "CPA Limits");
NAV_LOCAL_TEXT(Target_List, "Target List");
NAV_LOCAL_TEXT(Target_Course_Line, "Target Course Line");
NAV_LOCAL_TEXT(MMSI_Label, "MMSI Label");
NAV_LOCAL_TEXT(Off, "Off");
NAV_LOCAL_TEXT(On, "On");
NAV_LOCAL_TEXT(Hidden, "Hidden");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Sixty_Minutes, "60:00");

// Each label pairs with s_aV01 by index: Off/Hidden with 0 and On/Visible with 1.
const DB_TEXT_RECORD s_aOffOn[] = {Off, On};
const DB_TEXT_RECORD s_aHiddenVisible[] = {Hidden, Visible};
const U32 s_aV01[] = {0, 1};
// The course-line slider runs from 0 to 3600 in steps of 10, with end labels Off and 60:00.
const MENU_LIMITS s_CourseLine = {U_NONE, 0.0f, 3600.0f, 10.0f};

// Set once AIS setup has finished; nothing here clears it.
std::atomic<BOOLEAN> s_bAISMenusRegistered{FALSE};

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

bool bTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

}  // namespace

void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {
  // The menu is wanted while waypoints exist, or tracks exist on a unit that has had Keelar
  // connected. IPNE picks its label and handler, and one hot menu is registered per chart view.
  const bool bSomething =
      T_NAV_bWaypointsExist() || (U_NAV_KEELAR_bIsKeelarConnectedBefore() && T_NAV_TWR_bSternixExist());
  if (bSomething && !s_bCursorToWaypointMenuCreated) {
    const bool bIpne = bTrue(FCID("IPNE"));
    s_pCursorToWaypointMenuName = bIpne ? Cursor_To : Cursor_To_Waypoint;
    const MENU_ACTION_FUNC pfn = bIpne ? &T_NAV_vSelectTWRPointToCursorTo : &T_NAV_vSelectWaypointToCursorTo;
    for (const VIEW_AND_SPLIT& v : s_aChartViews) {
      (void)U_MENU_bRegisterHotActionMenu(s_pCursorToWaypointMenuName, nullptr, MENU_CURSOR_WAYPOINT, pfn, FALSE,
                                          M_BASIC, v.eView, v.eSplit);
    }
    s_bCursorToWaypointMenuCreated = TRUE;
  } else if (!bSomething && s_bCursorToWaypointMenuCreated) {
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  }
}

BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void) { return s_bCursorToWaypointMenuCreated; }

void T_NAV_vRegisterLakeList(void) {
  // The Lake List item follows the record count: registered when there are records, removed when
  // there are none.
  if (U_CHART_GENERIC_nLakeListGetNumberOfRecords() != 0) {
    (void)U_MENU_bRegisterMainActionMenu(NAV_txtLakeList, g_MENU_txtChartTab, MENU_CHART_LOCATIONS,
                                         &T_NAV_vSelectLakeListToCursorTo, FALSE, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(NAV_txtLakeList, g_MENU_txtChartTab);
  }
}

void T_NAV_vSelectLakeListToCursorTo(void) {
  // A failed setup shows Lake List Empty with the bad click.
  if (T_NAV_EDIT_bSelectLakeListSetup(&T_NAV_vCursorToLakeList, nullptr, Select_Lake_To_Move_Cursor_To)) {
    vClick(TRUE);
    return;
  }
  T_NAV_vSetNavUIError(Lake_List_Empty);
  vClick(FALSE);
}

void T_NAV_vCursorToLakeList(U32 nIndex) {
  U_MENU_vClearMenus();
  S32 lat = 0, lon = 0;
  F32 heading = 0.0f, hdc = 0.0f;
  // Requires the boat's ILAT, ILON and IHDG. IHDC, when readable, overrides the heading written to
  // ICHD.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &heading)) {
    vClick(FALSE);
    return;
  }
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) heading = hdc;
  T_NAV_vRemoveSnapshotThumbnail();
  if (!bTrue(FCID("ICAC"))) T_NAV_vMakeCursorActive();
  POINT pt{0, 0};
  S32 scale = 0;
  T_NAV_vCopyLakeListPoint(nIndex, &pt, &scale);
  S32 scon = 0, scot = 0;
  BOOLEAN bValid = FALSE;
  // The map offset is removed only when SCON is valid, and an unreadable SCOT counts as 0.
  // Example: point (1000, 2000) with SCON 10 and SCOT 20 becomes (990, 1980).
  if (H_DATABASE_bFetchS32(FCID("SCON"), &scon, &bValid) && bValid) {
    if (!H_DATABASE_bFetchS32(FCID("SCOT"), &scot)) scot = 0;
    pt.x -= scon;
    pt.y -= scot;
  }
  // Only a positive stored scale is applied, to SNCL for the left chart of a split and to SNCS
  // otherwise.
  if (scale > 0) {
    const bool bLeft = T_NAV_bIsMyChartPlusChartLeftView(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit());
    (void)H_DATABASE_bUpdateValueS32(bLeft ? FCID("SNCL") : FCID("SNCS"), scale, P_NORMAL);
  }
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  T_NAV_vPublishCursor(&pt);
  vClick(TRUE);
}

// Only removes the Waypoints and Routes items from the navigation tab; it registers nothing.
void T_NAV_vRegisterWaypointAndRouteMenuItems(void) {
  (void)U_MENU_bUnregisterMainMenuItem(NAV_txtWaypointsItem, g_MENU_txtNavTab);
  (void)U_MENU_bUnregisterMainMenuItem(NAV_txtRoutesItem, g_MENU_txtNavTab);
}

void NAV_vSetupAISMenuItems(void) {
  static DB_TEXT_RECORD s_aSubNames[1] = {AIS};
  static DB_TEXT_RECORD s_aSubChoices[1] = {AIS};
  (void)U_MENU_bRegisterMainSubMenu(AIS, g_STARTUP_txtAccessoriesTab, MENU_AIS, s_aSubChoices, s_aSubNames, nullptr,
                                    1, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSelectorMenu(Tracking_Target, AIS, nullptr, MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2,
                                            s_aOffOn, s_aV01, M_BASIC);
  (void)U_MENU_bRegisterSubMenuActionMenu(CPA_Limits, AIS, nullptr, MENU_AIS_CPA_LIMIT, &T_NAV_vAisCPALimit, FALSE,
                                          M_BASIC);
  (void)U_MENU_bRegisterSubMenuActionMenu(Target_List, AIS, nullptr, MENU_AIS_TARGET_LIST, &T_NAV_vAisTargetList,
                                          FALSE, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(Target_Course_Line, AIS, nullptr, MENU_AIS_COURSE_LINE, FCID("STCL"),
                                          &s_CourseLine, Off, Sixty_Minutes, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSelectorMenu(MMSI_Label, AIS, nullptr, MENU_AIS_LABEL_OPTION, FCID("SLBL"), 2,
                                            s_aHiddenVisible, s_aV01, M_BASIC);
  T_CHART_INFO_vAddNearestTargetVessel();
  T_RADAR_vSetAisConnected(TRUE);
  // Set last, after the menus, the nearest-vessel info entry and the radar AIS state are in place.
  s_bAISMenusRegistered.store(TRUE);
}

BOOLEAN T_NAV_bAISMenusRegistered(void) { return s_bAISMenusRegistered.load(); }

void T_NAV_vAisCPALimit(void) {
  T_NAV_EDIT_vAisLimitsSetUp();
  vClick(TRUE);
}

// The click follows the setup result: good when it returns TRUE, bad otherwise.
void T_NAV_vAisTargetList(void) { vClick(T_NAV_vAisTargetListSetup()); }
