// The downriggers in the menus: the quick menus of the two downrigger views
// (stop, park and activate all, park or activate one), the "OrdvanLink" sub
// menu on the Accessories tab, the zone-alarm slider, and the raising and
// clearing of the depth alarm. The menu actions run in the menu task: they
// change the pending work and the records' flags under the lock, since the
// downrigger task clears them.
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/sonar/s_depthalarm.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace downrigger {
namespace {

ACC_TEXT_RECORD(s_txtStopAll, "Stop All");
ACC_TEXT_RECORD(s_txtParkAll, "Park All");
ACC_TEXT_RECORD(s_txtActivateAll, "Activate All");
ACC_TEXT_RECORD(s_txtParkSingle, "Park Single");
ACC_TEXT_RECORD(s_txtActivateSingle, "Activate Single");
ACC_TEXT_RECORD(s_txtOrdvanLink, "OrdvanLink");
ACC_TEXT_RECORD(s_txtDownriggerSetup, "Downrigger Setup");
ACC_TEXT_RECORD(s_txtModeDisplay, "Mode Display");
ACC_TEXT_RECORD(s_txtPosControl, "/Control POS Downriggers");
ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(s_txtOn, "On");
ACC_TEXT_RECORD(s_txtZoneAlarmMenu, "Downrigger Zone Alarm");
ACC_TEXT_RECORD(s_txtDepthAlarm, "Downrigger Depth Alarm");
ACC_TEXT_RECORD(s_txt1, "1");
ACC_TEXT_RECORD(s_txt2, "2");
ACC_TEXT_RECORD(s_txt3, "3");
ACC_TEXT_RECORD(s_txt4, "4");
ACC_TEXT_RECORD(s_txt5, "5");
ACC_TEXT_RECORD(s_txt6, "6");

// List labels for the single park and activate menus; only the first count entries are shown.
const DB_TEXT_RECORD aDownriggerChoices[DR_MAX_DOWNRIGGERS] = {s_txt1, s_txt2, s_txt3, s_txt4, s_txt5, s_txt6};
const DB_TEXT_RECORD OnOffControlStrings[] = {s_txtOff, s_txtOn};
// Values paired by index with Off and On for the selector menus.
const U32 OnOffControlValues[] = {0, 1};
const DB_TEXT_RECORD aDownriggerMenuName[] = {s_txtOrdvanLink};
// Each entry runs the command for one downrigger by list position; the list argument is ignored.
const MENU_LIST_FUNC aParkList[DR_MAX_DOWNRIGGERS] = {
    [](U32) { T_DOWNRIGGER_vPark1MenuCmd(); }, [](U32) { T_DOWNRIGGER_vPark2MenuCmd(); },
    [](U32) { T_DOWNRIGGER_vPark3MenuCmd(); }, [](U32) { T_DOWNRIGGER_vPark4MenuCmd(); },
    [](U32) { T_DOWNRIGGER_vPark5MenuCmd(); }, [](U32) { T_DOWNRIGGER_vPark6MenuCmd(); }};
const MENU_LIST_FUNC aActivateList[DR_MAX_DOWNRIGGERS] = {
    [](U32) { T_DOWNRIGGER_vActivate1MenuCmd(); }, [](U32) { T_DOWNRIGGER_vActivate2MenuCmd(); },
    [](U32) { T_DOWNRIGGER_vActivate3MenuCmd(); }, [](U32) { T_DOWNRIGGER_vActivate4MenuCmd(); },
    [](U32) { T_DOWNRIGGER_vActivate5MenuCmd(); }, [](U32) { T_DOWNRIGGER_vActivate6MenuCmd(); }};
// No entry of either single-downrigger list asks for confirmation.
const BOOLEAN s_abNoConfirm[DR_MAX_DOWNRIGGERS] = {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE};

// The zone alarm's distance above the bottom.
const MENU_LIMITS s_zoneLimits[] = {{U_FEET, 0.0f, 100.0f, 1.0f},
                                    {U_METRES, 0.0f, 30.0f, 0.5f},
                                    {U_FATHOMS, 0.0f, 50.0f, 0.1f},
                                    {U_NONE, 0.0f, 30.0f, 0.5f}};

// A view and split window where the quick menus are registered.
struct QUICK_PLACE {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE side;
};
// The full window of the downrigger view and the left window of the chart-plus-downrigger view.
const QUICK_PLACE s_aQuickPlaces[] = {{DOWNRIGGER_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};

void vClick(bool bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

}  // namespace

// Adds the zone alarm slider on the Alarms tab, bound to SDDA with the per-unit limits above.
void vRegisterZoneSlider(void) {
  (void)U_MENU_bRegisterMainSliderMenu(s_txtZoneAlarmMenu, g_MENU_txtAlarmsTab, MENU_DOWNRIGGER_ZONE_ALARM,
                                       FCID("SDDA"), s_zoneLimits, s_txtOff, nullptr, nullptr, M_BASIC);
}

}  // namespace downrigger

using namespace downrigger;

// Every quick item is unregistered from both places first, so a new call after the count changes
// leaves no stale entries. With no downriggers, nothing is registered. With one, only the
// all-downrigger items appear. The single lists show count entries.
void T_DOWNRIGGER_vSetupMenus(void) {
  const U32 count = s_u8NumDownRiggers;
  for (const QUICK_PLACE& p : s_aQuickPlaces) {
    for (DB_TEXT_RECORD name : {s_txtStopAll, s_txtParkAll, s_txtActivateAll, s_txtParkSingle, s_txtActivateSingle}) {
      (void)U_MENU_bUnregisterHotMenuItem(name, p.view, p.side);
    }
  }
  log_me("DOWNRIGGER: quick menus for %u downriggers", (unsigned)count);
  if (count == 0) return;
  for (const QUICK_PLACE& p : s_aQuickPlaces) {
    (void)U_MENU_bRegisterHotActionMenu(s_txtStopAll, &quickvo_stop_all, MENU_STOP_ALL_DOWNRIGGERS,
                                        &T_DOWNRIGGER_vStopAllMenuCmd, FALSE, M_BASIC, p.view, p.side);
    (void)U_MENU_bRegisterHotActionMenu(s_txtParkAll, &quickvo_park_all_icon, MENU_PARK_ALL_DOWNRIGGERS,
                                        &T_DOWNRIGGER_vParkAllMenuCmd, FALSE, M_BASIC, p.view, p.side);
    (void)U_MENU_bRegisterHotActionMenu(s_txtActivateAll, &quickvo_activate_all_icon, MENU_ACTIVATE_ALL_DOWNRIGGERS,
                                        &T_DOWNRIGGER_vActivateAllMenuCmd, FALSE, M_BASIC, p.view, p.side);
    if (count < 2) continue;
    (void)U_MENU_bRegisterHotActionListShrunkenMenu(s_txtParkSingle, &quickvo_park_single_icon, MENU_PARK_DOWNRIGGER,
                                                    aDownriggerChoices, aParkList, count, M_BASIC, p.view, p.side, 0,
                                                    s_abNoConfirm);
    (void)U_MENU_bRegisterHotActionListShrunkenMenu(s_txtActivateSingle, &quickvo_activate_single_icon,
                                                    MENU_ACTIVATE_DOWNRIGGER, aDownriggerChoices, aActivateList, count,
                                                    M_BASIC, p.view, p.side, 0, s_abNoConfirm);
  }
}

void T_DOWNRIGGER_vSetupAccessoryMenu(BOOLEAN bFound) {
  // Registers the sub menu and its items; the positive ion control selector is added only when
  // SMSU is set. When no downriggers are found, the control item, the setup item and the
  // Accessories tab entry are removed.
  if (bFound) {
    (void)U_MENU_bRegisterSubMenu(s_txtOrdvanLink, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSubMenu(s_txtOrdvanLink, g_STARTUP_txtAccessoriesTab, MENU_DOWNRIGGER,
                                      aDownriggerMenuName, aDownriggerMenuName, nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuActionMenu(s_txtDownriggerSetup, s_txtOrdvanLink, &quickvo_downrigger_setup_icon,
                                            MENU_SETUP_DOWNRIGGERS, &T_DOWNRIGGER_vEditDownriggerSetup, FALSE, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtModeDisplay, s_txtOrdvanLink, &missing_icon_icon1,
                                              MENU_DOWNRIGGER_MODEDISPLAY, FCID("SDME"), 2, OnOffControlStrings,
                                              OnOffControlValues, M_BASIC);
    if (ACC_bFetch(FCID("SMSU"), false)) {
      (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtPosControl, s_txtOrdvanLink, &missing_icon_icon1,
                                                MENU_DOWNRIGGER_POS_CONTROL, FCID("SDPS"), 2, OnOffControlStrings,
                                                OnOffControlValues, M_BASIC);
    }
    return;
  }
  (void)U_MENU_bUnregisterSubMenuItem(s_txtOrdvanLink, s_txtPosControl);
  (void)U_MENU_bUnregisterSubMenuItem(s_txtOrdvanLink, s_txtDownriggerSetup);
  (void)U_MENU_bUnregisterMainMenuItem(s_txtOrdvanLink, g_STARTUP_txtAccessoriesTab);
}

// Starts only the downriggers that can reach their target. The remote command is sent outside the
// lock if any started. A partial start still warns that the depth is too shallow and clicks bad;
// for example, with 3 downriggers and 2 reachable, 2 start and the click is bad.
void T_DOWNRIGGER_vActivateAllMenuCmd(void) {
  const U32 count = s_u8NumDownRiggers;
  if (count == 0) {
    vClick(false);
    return;
  }
  U32 reachable = 0;
  {
    DR_LOCK lock;
    // Only the downriggers that can reach their target are started.
    for (U32 k = 0; k < count; ++k) {
      if (!bTargetReachable(s_aDownrigger[k])) continue;
      s_aDownrigger[k].bModeChanged = TRUE;
      ++reachable;
    }
    if (reachable != 0) vAddPending(DR_PEND_ACTIVATE);
  }
  if (reachable != 0 && s_bGwReady) vSendRemoteCommand(DL_CMD_ACTIVATE_ALL);
  if (reachable == count) {
    vClick(true);
    return;
  }
  vDepthTooShallow();
  vClick(false);
}

// Queues the park for the downrigger task under the lock, then tells the remote side outside it.
void T_DOWNRIGGER_vParkAllMenuCmd(void) {
  {
    DR_LOCK lock;
    vAddPending(DR_PEND_PARK_ALL);
  }
  if (s_bGwReady) vSendRemoteCommand(DL_CMD_PARK_ALL);
  log_me("DOWNRIGGER: park all");
  vClick(true);
}

// Same pattern as park all, with the stop command.
void T_DOWNRIGGER_vStopAllMenuCmd(void) {
  {
    DR_LOCK lock;
    vAddPending(DR_PEND_STOP_ALL);
  }
  if (s_bGwReady) vSendRemoteCommand(DL_CMD_STOP_ALL);
  log_me("DOWNRIGGER: stop all");
  vClick(true);
}

// Clears the depth alarm, or raises it with custom first and reminder tones. The memset leaves
// every field not set here zero.
void T_DOWNRIGGER_vPostDownRiggerAlarm(BOOLEAN bRaise) {
  if (!bRaise) {
    (void)U_ALARM_bClear(DOWNRIGGER_DEPTH_ALARM);
    return;
  }
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = DOWNRIGGER_DEPTH_ALARM;
  a.pMessageString = ACC_pcText(s_txtDepthAlarm);
  a.InitialToneID = TONE_USE_CUSTOM;
  a.pInitialCustomTone = &depth_alarm_sound;
  a.ReminderToneID = TONE_USE_CUSTOM;
  a.pReminderCustomTone = &depth_reminder_sound;
  a.pFunctionAlarmCancel = &T_DOWNRIGGER_vAlarmCancelledCallback;
  (void)U_ALARM_bSet(&a);
}

// Marks the alarm as cleared and passes the cancel to the remote side when the gateway is ready.
void T_DOWNRIGGER_vAlarmCancelledCallback(void) {
  s_bAlarmCleared = true;
  if (s_bGwReady) vSendRemoteCommand(DL_CMD_CANCEL_ALARM);
}
