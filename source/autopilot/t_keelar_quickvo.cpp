// The autopilot's menu items (t_keelar_quickvo.h).
#include "source/autopilot/t_keelar_quickvo.h"

#include "data/icons.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/u_nav_keelar.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_gps.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

// Registers and removes the autopilot's menu entries: quick actions in 13 view and split pairs,
// the record items of the "Accessories" tab, and the "Keelar" sub-menu with its selectors and
// sliders over settings keys. The menu task knows each entry by its text record, so each register
// function takes an entry out by the same record it added it with. Where two entries stand for
// opposite states (record or stop, autopilot or cancel), one is taken out before the other is put
// in. T_KEELAR_vSetupDynamicMenuItems rebuilds the whole set from whether navigation is allowed
// and whether an autopilot was ever found.
NAV_LOCAL_TEXT(g_KEELAR_txtRecordSternix, "Record Sternix");
NAV_LOCAL_TEXT(g_KEELAR_txtStopRecordSternix, "Stop Recording Sternix");

// A view is listed twice where both its left and right split carry the quick items, as with the
// chart plus bird's eye, chart plus chart and chart plus weather views.
const VIEW_AND_SPLIT s_aReqQuickvoViews[KEELAR_QUICKVO_VIEWS] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

namespace {

NAV_LOCAL_TEXT(s_txtStayvoAtVessel, "Stayvo At Vessel");
NAV_LOCAL_TEXT(s_txtMarkStayvo, "Mark Stayvo");
NAV_LOCAL_TEXT(s_txtStayvoAtCursor, "Stayvo At Cursor");
NAV_LOCAL_TEXT(s_txtSaveStayvo, "Save Stayvo");
NAV_LOCAL_TEXT(s_txtRetravo, "Retravo");
NAV_LOCAL_TEXT(s_txtAutoPilot, "AutoPilot");
NAV_LOCAL_TEXT(s_txtCancelAutoPilot, "Cancel AutoPilot");
NAV_LOCAL_TEXT(s_txtAutoPilotAdjust, "AutoPilot Adjust");
NAV_LOCAL_TEXT(s_txtResumeNavigation, "Resume Navigation");
NAV_LOCAL_TEXT(s_txtReverseNavigation, "Reverse Navigation");
NAV_LOCAL_TEXT(s_txtCancelKeelarNavigation, "Cancel Keelar Navigation");
NAV_LOCAL_TEXT(s_txtContourOffset, "Contour Offset");
// The quick item has a record of its own: the menu task knows an item by its
// record, and the "Accessories" tab's item of the same text is another one.
NAV_LOCAL_TEXT(s_txtQuickStopRecord, "Stop Recording Sternix");

// The contour offset (key IPFO) by the unit it is shown in.
const MENU_LIMITS s_aContourOffsetLimits[] = {
    {U_FEET, -300.0f, 300.0f, 1.0f},
    {U_METRES, -91.0f, 91.0f, 1.0f},
    {U_FATHOMS, -50.0f, 50.0f, 1.0f},
    {U_NONE, -10.0f, 10.0f, 1.0f},
};

// The sub-menu "Keelar" of the "Accessories" tab and its items.
NAV_LOCAL_TEXT(s_txtKeelar, "Keelar");
NAV_LOCAL_TEXT(s_txtKeelarNavigation, "Keelar Navigation");
NAV_LOCAL_TEXT(s_txtAutoUploadData, "Auto upload Data");
NAV_LOCAL_TEXT(s_txtPreArrivalAlarm, "Keelar Pre-Arrival Alarm");
NAV_LOCAL_TEXT(s_txtOffCourseAlarm, "Keelar Off Course Alarm");
NAV_LOCAL_TEXT(s_txtAutoPilotMode, "AutoPilot Mode");
NAV_LOCAL_TEXT(s_txtPropAutoOn, "Prop Auto On");
NAV_LOCAL_TEXT(s_txtHeadingLine, "AutoPilot Heading Line");
NAV_LOCAL_TEXT(s_txtArrivalMode, "Arrival Mode");
NAV_LOCAL_TEXT(s_txtRetravoDistance, "Retravo Distance");
NAV_LOCAL_TEXT(s_txtOff, "Off");
NAV_LOCAL_TEXT(s_txtOn, "On");
NAV_LOCAL_TEXT(s_txtLegacy, "Legacy");
NAV_LOCAL_TEXT(s_txtAdvanced, "Advanced");
NAV_LOCAL_TEXT(s_txtStayvo, "Stayvo");

// The one-entry list given to the main sub-menu registration, with a count of 1.
const DB_TEXT_RECORD s_aKeelarMenu[] = {s_txtKeelar};
const DB_TEXT_RECORD s_aOffOn[] = {s_txtOff, s_txtOn};
// Also the value list of "AutoPilot Mode", so Legacy stores 0 and Advanced 1.
const U32 s_aOffOnValues[] = {0, 1};
const DB_TEXT_RECORD s_aModes[] = {s_txtLegacy, s_txtAdvanced};
// "Arrival Mode" values start at 1.
const DB_TEXT_RECORD s_aArrival[] = {s_txtOff, s_txtStayvo, s_txtAutoPilot};
// Paired by index with s_aArrival: Off stores 1, Stayvo 2, AutoPilot 3.
const U32 s_aArrivalValues[] = {1, 2, 3};

// The autopilot's alarm distances (SIAA, SIOC) and its retrace distance
// (SIBT) by the unit they are shown in.
const MENU_LIMITS s_aAlarmLimits[] = {
    {U_METRES, 0.0f, 100.0f, 1.0f},
    {U_FEET, 0.0f, 300.0f, 10.0f},
    {U_NONE, 0.0f, 100.0f, 1.0f},
};
// In each row the step equals the minimum, so the slider moves in whole multiples of the least
// distance: in feet, 528 to 10560 gives 20 positions.
const MENU_LIMITS s_aRetravoLimits[] = {
    {U_KM, 0.16f, 1.6f, 0.16f},
    {U_STAT_MILES, 0.1f, 2.0f, 0.1f},
    {U_NAUT_MILES, 0.086f, 0.86f, 0.086f},
    {U_FEET, 528.0f, 10560.0f, 528.0f},
    {U_NONE, 0.1f, 2.0f, 0.1f},
};

// The key is the first four characters of key; n must not exceed the length of choices or of
// values, as both are passed with that count.
void vKeelarSelector(DB_TEXT_RECORD title, MENU_PRIORITY priority, const char* key, const DB_TEXT_RECORD* choices,
                     const U32* values, U32 n) {
  (void)U_MENU_bRegisterSubMenuSelectorMenu(title, s_txtKeelar, nullptr, priority,
                                            MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), n, choices, values,
                                            M_BASIC);
}
// The left text is passed through as given: the alarm sliders give "Off", the retrace distance
// gives none.
void vKeelarSlider(DB_TEXT_RECORD title, MENU_PRIORITY priority, const char* key, const MENU_LIMITS* limits,
                   DB_TEXT_RECORD left) {
  (void)U_MENU_bRegisterSubMenuSliderMenu(title, s_txtKeelar, nullptr, priority,
                                          MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), limits, left, nullptr,
                                          nullptr, M_BASIC);
}
// Takes the item out of the "Keelar" sub-menu by its text record; the result is discarded, as it
// is in every menu call here.
void vKeelarRemove(DB_TEXT_RECORD title) { (void)U_MENU_bUnregisterSubMenuItem(s_txtKeelar, title); }

// A quick action item of the 13 views.
struct QUICK {
  DB_TEXT_RECORD title;
  MENU_PRIORITY priority;
  // The function run when the item is picked from a quick menu.
  MENU_ACTION_FUNC action;
};
// Each record is passed whole to vQuick, which uses its title both to add and to remove the item,
// so title, priority and action stay together.
const QUICK s_StayvoNow{s_txtStayvoAtVessel, MENU_KLQUICKVO_STAYVO, &T_KEELAR_vStartStayvo};
const QUICK s_MarkStayvo{s_txtMarkStayvo, MENU_KLQUICKVO_MARK_STAYVO, &T_KEELAR_vMarkStayvo};
const QUICK s_StayvoHere{s_txtStayvoAtCursor, MENU_KLQUICKVO_STAYVO_HERE, &T_KEELAR_vStayvoHere};
const QUICK s_SaveStayvo{s_txtSaveStayvo, MENU_KLQUICKVO_SAVE_STAYVO, &T_KEELAR_vSaveStayvo};
const QUICK s_Retravo{s_txtRetravo, MENU_KLQUICKVO_RETRAVO, &T_KEELAR_vStartRetravo};
const QUICK s_AutoPilot{s_txtAutoPilot, MENU_KLQUICKVO_AUTOPILOT, &T_KEELAR_vStartAutoPilot};
const QUICK s_CancelAutoPilot{s_txtCancelAutoPilot, MENU_KLQUICKVO_CANCEL_AP, &T_KEELAR_vCancelAutoPilot};
const QUICK s_AutoPilotAdjust{s_txtAutoPilotAdjust, MENU_KLQUICKVO_OFFSET_AP,
                              &U_NAV_KEELAR_vDisplayAutopilotAdjustMenu};
const QUICK s_ResumeNav{s_txtResumeNavigation, MENU_KLQUICKVO_RESUME_NAV, &T_KEELAR_vResumeNavigation};
const QUICK s_ReverseNav{s_txtReverseNavigation, MENU_KLQUICKVO_REVERSE, &T_KEELAR_vReverseNavigation};

// The same item is added to or removed from each of the 13 pairs in turn, so one call leaves it in
// all of them or in none.
void vQuick(const QUICK& q, BOOLEAN bRemove) {
  for (const VIEW_AND_SPLIT& v : s_aReqQuickvoViews) {
    if (bRemove) {
      (void)U_MENU_bUnregisterHotMenuItem(q.title, v.eView, v.eSplit);
    } else {
      (void)U_MENU_bRegisterHotActionMenu(q.title, nullptr, q.priority, q.action, FALSE, M_BASIC, v.eView, v.eSplit);
    }
  }
}

// Removes under USED_BY_ALL and the full window, the pair used by the items registered once for
// all views, not the per-view quick items.
void vRemoveEverywhere(DB_TEXT_RECORD title) {
  (void)U_MENU_bUnregisterHotMenuItem(title, USED_BY_ALL, SPLIT_FULL_WINDOW);
}

}  // namespace

// bRemove takes out both items; otherwise the opposite item is unregistered before this one is
// registered, so the tab shows one of the two at a time. bStartNotStop is ignored when bRemove is
// set.
void T_KEELAR_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop) {
  if (bRemove) {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab);
  } else if (bStartNotStop) {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bRegisterMainActionMenu(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab, MENU_KEELAR_RECORD,
                                         &T_KEELAR_vStartRecord, FALSE, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bRegisterMainActionMenu(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab,
                                         MENU_KEELAR_STOP_RECORD, &T_KEELAR_vStopRecord, FALSE, M_BASIC);
  }
}

void T_KEELAR_vRegister_StayvoNow_Quickvo(BOOLEAN bRemove) { vQuick(s_StayvoNow, bRemove); }
void T_KEELAR_vRegister_StayvoHere_Quickvo(BOOLEAN bRemove) { vQuick(s_StayvoHere, bRemove); }
void T_KEELAR_vRegister_MarkStayvo_Quickvo(BOOLEAN bRemove) { vQuick(s_MarkStayvo, bRemove); }
void T_KEELAR_vRegister_SaveStayvo_Quickvo(BOOLEAN bRemove) { vQuick(s_SaveStayvo, bRemove); }
void T_KEELAR_vRegister_ResumeNav_Quickvo(BOOLEAN bRemove) { vQuick(s_ResumeNav, bRemove); }
void T_KEELAR_vRegister_Retravo_Quickvo(BOOLEAN bRemove) { vQuick(s_Retravo, bRemove); }
void T_KEELAR_vRegister_ReverseNav_Quickvo(BOOLEAN bRemove) { vQuick(s_ReverseNav, bRemove); }

// Registered once for all views, with a text record of its own, so removing it here leaves the
// tab's "Stop Recording Sternix" item in place.
void T_KEELAR_vRegister_StopRecord_Quickvo(BOOLEAN bRemove) {
  if (bRemove) {
    vRemoveEverywhere(s_txtQuickStopRecord);
  } else {
    (void)U_MENU_bRegisterHotActionMenu(s_txtQuickStopRecord, nullptr, MENU_KLQUICKVO_STOP_RECORD,
                                        &T_KEELAR_vStopRecord, FALSE, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  }
}

// Unlike the other quick items, this one is registered with an icon and with TRUE where the others
// pass FALSE; bActive is the reverse sense of the bRemove flags.
void T_KEELAR_vRegister_Cancel_Nav(BOOLEAN bActive) {
  if (bActive) {
    (void)U_MENU_bRegisterHotActionMenu(s_txtCancelKeelarNavigation, &CancelNav_icon, MENU_CANCEL_NAV,
                                        &T_KEELAR_vCancelNavigation, TRUE, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  } else {
    vRemoveEverywhere(s_txtCancelKeelarNavigation);
  }
}

// Per view pair: bRemove takes out all three items; active swaps "AutoPilot" for "Cancel
// AutoPilot" and "AutoPilot Adjust"; inactive swaps back. The lambdas capture the pair of the
// current loop pass.
void T_KEELAR_vRegister_AutoPilot_Quickvo(BOOLEAN bRemove, BOOLEAN bActive) {
  for (const VIEW_AND_SPLIT& v : s_aReqQuickvoViews) {
    const auto remove = [&v](const QUICK& q) { (void)U_MENU_bUnregisterHotMenuItem(q.title, v.eView, v.eSplit); };
    const auto add = [&v](const QUICK& q) {
      (void)U_MENU_bRegisterHotActionMenu(q.title, nullptr, q.priority, q.action, FALSE, M_BASIC, v.eView, v.eSplit);
    };
    if (bRemove) {
      remove(s_AutoPilot);
      remove(s_CancelAutoPilot);
      remove(s_AutoPilotAdjust);
    } else if (bActive) {
      remove(s_AutoPilot);
      add(s_CancelAutoPilot);
      add(s_AutoPilotAdjust);
    } else {
      remove(s_CancelAutoPilot);
      remove(s_AutoPilotAdjust);
      add(s_AutoPilot);
    }
  }
}

// With bRemove FALSE and bActive FALSE the call changes nothing. Removal also takes out "Reverse
// Navigation" and "Cancel Keelar Navigation", which activation registers.
void T_KEELAR_vRegister_FTContour_Quickvo(BOOLEAN bRemove, BOOLEAN bActive) {
  if (bRemove) {
    // The open hot menu list of the offset is dealt with before the item itself is unregistered
    // from each view.
    T_MENU_vRemoveHotMenuListIfActive(s_txtContourOffset);
    for (const VIEW_AND_SPLIT& v : s_aReqQuickvoViews)
      (void)U_MENU_bUnregisterHotMenuItem(s_txtContourOffset, v.eView, v.eSplit);
    T_KEELAR_vRegister_ReverseNav_Quickvo(TRUE);
    T_KEELAR_vRegister_Cancel_Nav(FALSE);
  } else if (bActive) {
    // The offset slider, an immediate slider over key IPFO, is added only when
    // KEELAR_bContourInitiator holds; reverse and cancel are added either way.
    if (KEELAR_bContourInitiator()) {
      for (const VIEW_AND_SPLIT& v : s_aReqQuickvoViews)
        (void)U_MENU_bRegisterHotImmediateSliderMenu(s_txtContourOffset, &ContourOffset_icon,
                                                     MENU_KLQUICKVO_OFFSET_FTC, FCID("IPFO"), s_aContourOffsetLimits,
                                                     nullptr, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    }
    T_KEELAR_vRegister_ReverseNav_Quickvo(FALSE);
    T_KEELAR_vRegister_Cancel_Nav(TRUE);
  }
}

// Each call registers the sub-menu, its tab entry and the SINE selector again; the SIAU selector
// is present only while connected, and a call while disconnected removes it.
void T_KEELAR_vRegister_Keelar_SubMenu(BOOLEAN bConnected) {
  (void)U_MENU_bRegisterSubMenu(s_txtKeelar, NO_PRIORITY, nullptr, M_BASIC);
  (void)U_MENU_bRegisterMainSubMenu(s_txtKeelar, g_STARTUP_txtAccessoriesTab, MENU_KEELAR, s_aKeelarMenu,
                                    s_aKeelarMenu, nullptr, 1, M_BASIC);
  vKeelarSelector(s_txtKeelarNavigation, MENU_KEELAR_NAVIGATION, "SINE", s_aOffOn, s_aOffOnValues, 2);
  if (bConnected) {
    vKeelarSelector(s_txtAutoUploadData, MENU_KEELAR_AUTO_UPLOAD, "SIAU", s_aOffOn, s_aOffOnValues, 2);
  } else {
    vKeelarRemove(s_txtAutoUploadData);
  }
}

// Only the SINE selector and the tab entry are removed here; the items added by
// T_KEELAR_vSetupDynamicMenuItems are removed by that function's not-allowed branch.
void T_KEELAR_vRemove_Keelar_SubMenu(void) {
  vKeelarRemove(s_txtKeelarNavigation);
  (void)U_MENU_bUnregisterMainMenuItem(s_txtKeelar, g_STARTUP_txtAccessoriesTab);
}

void T_KEELAR_vSetupDynamicMenuItems(void) {
  // Read once and used both for the navigation items and for the record menu below.
  const bool allowed = KEELAR_bNavAllowed();
  if (allowed) {
    T_KEELAR_vRegister_Retravo_Quickvo(FALSE);
    T_KEELAR_vRegister_AutoPilot_Quickvo(FALSE, FALSE);
    T_KEELAR_vRegister_StayvoNow_Quickvo(FALSE);
    // The autopilot's own alarms take the place of the navigation's.
    T_NAV_vRegisterArrivalAlarms(TRUE);
    vKeelarSlider(s_txtPreArrivalAlarm, MENU_KLALARM_STERNIX_END, "SIAA", s_aAlarmLimits, s_txtOff);
    vKeelarSlider(s_txtOffCourseAlarm, MENU_KLALARM_OFF_COURSE, "SIOC", s_aAlarmLimits, s_txtOff);
    vKeelarSelector(s_txtAutoPilotMode, MENU_KEELAR_AUTOPILOT_MODE, "SATO", s_aModes, s_aOffOnValues, 2);
    vKeelarSelector(s_txtPropAutoOn, MENU_KEELAR_AUTO_PROP, "SIAP", s_aOffOn, s_aOffOnValues, 2);
    vKeelarSelector(s_txtHeadingLine, MENU_KEELAR_HEADING_LINE, "SIHL", s_aOffOn, s_aOffOnValues, 2);
    vKeelarSelector(s_txtArrivalMode, MENU_KEELAR_NAVCOMPLETE, "SINC", s_aArrival, s_aArrivalValues, 3);
    vKeelarSlider(s_txtRetravoDistance, MENU_KEELAR_RETRAVO, "SIBT", s_aRetravoLimits, nullptr);
    T_NAV_vRegisterContinuousNavMode(TRUE);
  } else {
    // With navigation not allowed, the alarm and other setting items leave the sub-menu, the quick
    // items go from every view, and the IPAH setting is written 0.
    vKeelarRemove(s_txtPreArrivalAlarm);
    vKeelarRemove(s_txtOffCourseAlarm);
    T_NAV_vRegisterArrivalAlarms(FALSE);
    T_KEELAR_vRegister_StayvoNow_Quickvo(TRUE);
    T_KEELAR_vRegister_Retravo_Quickvo(TRUE);
    T_KEELAR_vRegister_AutoPilot_Quickvo(TRUE, FALSE);
    for (DB_TEXT_RECORD t : {s_txtAutoPilotMode, s_txtPropAutoOn, s_txtHeadingLine, s_txtArrivalMode,
                             s_txtRetravoDistance})
      vKeelarRemove(t);
    T_NAV_vRegisterContinuousNavMode(FALSE);
    (void)H_DATABASE_bUpdateValueU32(FCID("IPAH"), 0, P_NORMAL);
  }
  const bool everFound = KEELAR_bPreviouslyFound();
  // Record items only when an autopilot was ever found and either a GPS was detected or navigation
  // is allowed; found with no GPS and not allowed removes them.
  if (everFound && (T_NAV_bGPSDetectedFlag() != FALSE || allowed)) {
    T_KEELAR_vRegister_Record_Menu(FALSE, TRUE);
  } else {
    T_KEELAR_vRegister_Record_Menu(TRUE, FALSE);
  }
  // Mark Stayvo stays while an autopilot was ever found, whatever the navigation permission.
  T_KEELAR_vRegister_MarkStayvo_Quickvo(everFound ? FALSE : TRUE);
  // This item and the four after it are removed on every rebuild; of the quick items, this
  // function puts back only the ones registered above.
  T_KEELAR_vRegister_StayvoHere_Quickvo(TRUE);
  T_KEELAR_vRegister_SaveStayvo_Quickvo(TRUE);
  T_KEELAR_vRegister_ResumeNav_Quickvo(TRUE);
  T_KEELAR_vRegister_StopRecord_Quickvo(TRUE);
  // Also takes out Reverse Navigation a second time and Cancel Keelar Navigation, both of which
  // activation of the contour registers.
  T_KEELAR_vRegister_FTContour_Quickvo(TRUE, FALSE);
  log_me("KEELAR: menu items rebuilt, navigation %s", allowed ? "allowed" : "not allowed");
}
