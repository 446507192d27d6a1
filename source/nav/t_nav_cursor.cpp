// Navigation data commands, map offset and cursor state (see t_nav_cursor.h).
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_sternix_cursor.h"

#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/u_shutdown.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

NAV_LOCAL_TEXT(Delete_All_TWR, "Delete All Saved Tracks, Waypoints and Routes");
NAV_LOCAL_TEXT(Delete_All_Network,
               "Delete All Saved Tracks, Waypoints and Routes from this unit, the Conjunx, and any participating "
               "units?");
NAV_LOCAL_TEXT(Delete_Canceled_By_Nav,
               "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been "
               "canceled.");
NAV_LOCAL_TEXT(Chartplotter_save,
               "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the "
               "MMC/SD card.");
NAV_LOCAL_TEXT(Continue_Nav_Confirm, "Continue Format Nav Directories");
NAV_LOCAL_TEXT(Position_Cursor_First_Map_Offset,
               "Exit menu mode and move the cursor to the position on the chart where you are currently located, "
               "then select \"Set Map Offset\" again.");
NAV_LOCAL_TEXT(Fix_Required_Text, "GPS Fix required for this operation");
constexpr DB_TEXT_RECORD Set_Map_Offset = NAV_txtSetMapOffset;
constexpr DB_TEXT_RECORD Clear_Map_Offset = NAV_txtClearMapOffset;
constexpr DB_TEXT_RECORD Chart_Tab = g_MENU_txtChartTab;

// WORLD is twice HALF_WORLD; T_NAV_vSetMapOffset uses them to wrap a longitude difference into
// -HALF_WORLD..HALF_WORLD.
constexpr S32 HALF_WORLD = 20038300;
constexpr S32 WORLD = 40076600;

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// TRUE only when the fetch succeeds and the stored value is TRUE; key must hold at least four
// characters.
bool bTrue(const char* key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &b) && b;
}

// Requires both a successful fetch and a set validity flag, so a stored but invalid value is
// refused.
bool bValidS32(FOURCHARID key, S32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(key, pValue, &bValid) && bValid;
}

// SGID, SWCN and SRCN restart at 1, SWID at 0.
void vResetNameCounters(void) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SWCN"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SRCN"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
}

// FALSE when there is no SD-card task to send to.
bool bSendExport(CMD_ID eCmd) {
  U32 mbox = 0;
  BOOLEAN bValid = FALSE;
  // TMMC holds the SD-card task's mailbox; without a valid entry nothing is allocated.
  if (!H_DATABASE_bFetchU32(FCID("TMMC"), &mbox, &bValid) || !bValid) {
    log_me("NAV: no SD-card task, nothing exported");
    return false;
  }
  // The request carries only its command; every other field is zeroed.
  GENERIC_MESSAGE* pMsg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->Cmd = eCmd;
  // Freed here only when the send fails.
  if (L_MBOX_Send((MBOX)mbox, pMsg, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(pMsg);
    log_me("NAV: export request not sent to the SD-card task");
    return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ cursor

void T_NAV_vMakeCursorActive(void) {
  // Already active: returns before a second registration of EXIT.
  if (bTrue("ICAC")) return;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}

// Runs in full even when the cursor is not active, clearing both the cursor waypoint and the
// Sternix cursor.
void T_NAV_vMakeCursorInactive(void) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
  T_NAV_vUpdateCursorWaypoint(NAV_NONE_ID);
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
}

// ------------------------------------------------------------ delete everything

void T_NAV_vDeleteAllNavData(void) {
  // The name counters restart only when the user answers "Yes" (in
  // T_NAV_vDoDeleteAllNavData): a refused or declined request keeps them.
  U32 inip = 0;
  // Refused while navigating (INIP nonzero) or while Sternix navigation runs; an INIP that cannot
  // be fetched counts as not navigating.
  if ((H_DATABASE_bFetchU32(FCID("INIP"), &inip) && inip != 0) || U_NAV_KEELAR_bIsSternixNavActive()) {
    T_NAV_vSetNavUINote(Delete_Canceled_By_Nav, nullptr, FALSE);
    vClick(FALSE);
    return;
  }
  // The network wording only when participating and NLUF is TRUE; with no No action, declining
  // just drops the question.
  const bool bNetwork = T_GATEWAY_NAV_bIsParticipating() && bTrue("NLUF");
  const int lang = nCurrentLanguage();
  T_NAV_CONF_vSetup(bNetwork ? Delete_All_Network[lang] : Delete_All_TWR[lang], &T_NAV_vDoDeleteAllNavData, nullptr);
  vClick(TRUE);
}

void T_NAV_vDoDeleteAllNavData(void) {
  vResetNameCounters();
  T_NAV_vStartBusy();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  T_NAV_vStopBusy();
  vClick(TRUE);
}

// ------------------------------------------------------------ export

const char* T_NAV_pcExportStatement(void) { return Chartplotter_save[nCurrentLanguage()]; }

void T_NAV_vExportAllNavData(void) {
  // The statement comes from T_NAV_pcExportStatement so the queued question has the very address
  // later used to remove it.
  T_NAV_CONF_vSetup(T_NAV_pcExportStatement(), &T_NAV_vDoExportAllNavData, nullptr);
  vClick(TRUE);
}

void T_NAV_vDoExportAllNavData(void) {
  // Withdraws any further queued export questions, so repeated menu use does not ask again once
  // one is answered; the click tells whether the request reached the SD-card task.
  T_NAV_CONF_vRemoveAllMatching(T_NAV_pcExportStatement());
  vClick(bSendExport(CMD_ID_EXPORT_NAV_DATA) ? TRUE : FALSE);
}

void T_NAV_vExportSelectNavData(void) {
  // The selection export also withdraws pending export questions before sending.
  T_NAV_CONF_vRemoveAllMatching(T_NAV_pcExportStatement());
  vClick(bSendExport(CMD_ID_EXPORT_SELECTED_NAV_DATA) ? TRUE : FALSE);
}

// ------------------------------------------------------------ format

void T_NAV_vWipeNav(void) {
  T_NAV_CONF_vSetup(Continue_Nav_Confirm[nCurrentLanguage()], &T_NAV_vWipeFlashAction, nullptr);
  vClick(TRUE);
}

void T_NAV_vWipeFlashAction(void) { T_NAV_bWipeFlash(); }

void T_NAV_bWipeFlash(void) {
  // Order matters: the notice layer is registered and drawn early, then after a pause of 1000 the
  // keyboard task ends, so no key arrives while the flash is erased and reinitialised.
  vClick(TRUE);
  (void)U_VIEW_bRegisterLayer(&T_NAV_vBusyFormatNoticeDisplay, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  L_CLOCK_Sleep(1000);
  (void)L_TASK_Terminate(TASK_KBDTASK);
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  // The view and display tasks keep the notice on the screen to the end.
  static const FOURCHARID s_aKeep[] = {FCID("TVUE"), FCID("TDSP"), 0};
  (void)U_SHUTDOWN_vShutdown(s_aKeep);
  // By here every task but TVUE and TDSP (the kept list ends with 0) has been shut down; the
  // program then ends with status 5.
  log_me("NAV: navigation folders formatted, the unit restarts");
  lm_exit(__FILE__, __LINE__, 5);
}

// ------------------------------------------------------------ map offset

void T_NAV_vSwapMapOffsetMenuItem(void) {
  // An offset counts as set only when both values are fetched and either is nonzero; a failed
  // fetch offers Set.
  S32 scot = 0, scon = 0;
  const bool bOffset = H_DATABASE_bFetchS32(FCID("SCOT"), &scot) && H_DATABASE_bFetchS32(FCID("SCON"), &scon) &&
                       (scot != 0 || scon != 0);
  if (bOffset) {
    (void)U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, Chart_Tab);
    (void)U_MENU_bRegisterMainActionMenu(Clear_Map_Offset, Chart_Tab, MENU_MAP_OFFSET, &T_NAV_vClearMapOffset, TRUE,
                                         M_ADVANCED);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, Chart_Tab);
    (void)U_MENU_bRegisterMainActionMenu(Set_Map_Offset, Chart_Tab, MENU_MAP_OFFSET, &T_NAV_vSetMapOffset, TRUE,
                                         M_ADVANCED);
  }
}

void T_NAV_vSetMapOffset(void) {
  // The offset is measured from the cursor, so without an active cursor the user is told to place
  // it first.
  if (!bTrue("ICAC")) {
    T_NAV_vSetNavUINoteWithTimeout(Position_Cursor_First_Map_Offset, nullptr, 5, FALSE);
    vClick(FALSE);
    return;
  }
  // An active cursor always has a position; should it be missing all the
  // same, the user's action is refused rather than the unit stopped.
  S32 clt = 0, cln = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) {
    log_me("NAV: cursor position unknown, map offset not set");
    vClick(FALSE);
    return;
  }
  S32 lat = 0, lon = 0;
  // Both ILAT and ILON must be valid, else a fix-required error and a bad click.
  if (!bValidS32(FCID("ILAT"), &lat) || !bValidS32(FCID("ILON"), &lon)) {
    T_NAV_vSetNavUIError(Fix_Required_Text);
    vClick(FALSE);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("SCOT"), (S32)((S64)clt - lat), P_NORMAL);
  // Latitude is a plain difference taken in 64 bits; longitude wraps the short way: cln = 20000000
  // and lon = -20000000 give 40000000 > HALF_WORLD, so dx = 40000000 - 40076600 = -76600.
  S64 dx = (S64)cln - lon;
  if (dx > HALF_WORLD) dx -= WORLD;
  if (dx < -HALF_WORLD) dx += WORLD;
  (void)H_DATABASE_bUpdateValueS32(FCID("SCON"), (S32)dx, P_NORMAL);
  // Afterwards the cursor is off, the menu offers Clear and the chart is redrawn with the offset.
  T_NAV_vMakeCursorInactive();
  T_NAV_vSwapMapOffsetMenuItem();
  T_CHART_vReRenderAll();
  vClick(TRUE);
}

// Clears both values unconditionally, then offers Set again and redraws.
void T_NAV_vClearMapOffset(void) {
  (void)H_DATABASE_bUpdateValueS32(FCID("SCOT"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("SCON"), 0, P_NORMAL);
  T_NAV_vSwapMapOffsetMenuItem();
  T_CHART_vReRenderAll();
  vClick(TRUE);
}
