// The choice menus of joining the link. Their keys are registered to the
// sharing task's mailbox while a menu is up, so that every choice (and the
// run a keep choice starts) runs on the sharing task.
#include "source/unitlink/t_gateway_nav_menus.h"

#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/ui/t_keyboard.h"
#include "source/unitlink/t_gateway_nav_connect.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_steps.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"

using namespace gwnav;

// The view now on screen; every key is read against it, and the key handler sets the next one
// while the screen's mutex is held.
GWNAVDATA_VIEW_STATE gwnav::s_eNavDataViewState = GWNAVDATA_NO_VIEW;
GATEWAY_MENU_CTRL gwnav::s_CurMenuCtrl = {};
// Which setup menu lines are shown: set from the figures at start-up and then reused as it stands
// when the sync menu's last line goes back to the setup menu.
GATEWAY_MENU_MODE gwnav::s_eMenuMode = GATEWAY_FULLY_PARTICIPATE;

namespace {


const GATEWAY_MENU_ITEM s_setupMenuItems[4] = {
    {"Fully participate in the network", &T_GATEWAY_NAV_vSelFullParticipation, (GWNAVDATA_VIEW_STATE)0},
    {"Send shared data once", &T_GATEWAY_NAV_vSelSendParticipation, (GWNAVDATA_VIEW_STATE)0},
    {"Receive shared data once", &T_GATEWAY_NAV_vSelReceiveParticipation, (GWNAVDATA_VIEW_STATE)0},
    {"Ignore Conjunx Network", &T_GATEWAY_NAV_vSelIgnoreParticipation, (GWNAVDATA_VIEW_STATE)0},
};
const GATEWAY_MENU_ITEM s_syncMenuItems[4] = {
    {"Merge Both Sets of Data", &T_GATEWAY_NAV_vSelKeepMergedData, (GWNAVDATA_VIEW_STATE)0},
    {"Keep Data on this Unit", &T_GATEWAY_NAV_vSelKeepUnitData, GWNAVDATA_OVERWRITE_NETWORK},
    {"Keep Data on the Network", &T_GATEWAY_NAV_vSelKeepConjunxData, GWNAVDATA_OVERWRITE_UNIT},
    {"Return to Previous Menu", &T_GATEWAY_NAV_vReturnToSetupMenu, (GWNAVDATA_VIEW_STATE)0},
};

void vClick(bool good) { (void)L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Free local places and shared counts (waypoints, routes).
void vLocalFigures(S16* ws, S16* wa, S16* rs, S16* ra) {
  // Both calls write their locked count here, and it is thrown away; only the free places and
  // shared counts are returned.
  S16 locked = 0;
  T_NAV_vGetWaypointStatus(ws, &locked, wa);
  T_NAV_vGetRouteStatus(rs, &locked, ra);
}

// The lines set under RES_CONJUNX, the first highlighted; the menu takes
// the current view's place and the keys come to this task while it is up.
void vShowMenu(GWNAVDATA_VIEW_STATE state, const GATEWAY_MENU_ITEM* items, std::initializer_list<int> lines) {
  int n = 0;
  {
    Conjunx lock;
    GATEWAY_MENU_CTRL& c = s_CurMenuCtrl;
    // Clearing resets numItems to zero before the loop counts the chosen lines in; the control
    // keeps pointers into the static tables above.
    c = {};
    for (int i : lines) c.pMenuItem[c.numItems++] = &items[i];
    c.nCurPos = 0;
    n = c.numItems;
  }
  // The lines are complete before the view is started, and the count logged was copied while the
  // mutex was held.
  T_GATEWAY_NAV_vStartSyncView(TRUE, state);
  log_me("GATEWAY NAV: %s menu of %d lines", state == GWNAVDATA_SETUP_MENU ? "setup" : "synchronisation", n);
}

}  // namespace

GATEWAY_MENU_MODE T_GATEWAY_NAV_eCalcSetupMenuMode(void) {
  S16 ws = 0, wa = 0, rs = 0, ra = 0;
  vLocalFigures(&ws, &wa, &rs, &ra);
  const CONJUNX_STATUS& c = s_ConjunxStatus;
  bool tooMuchConjunx = false, tooMuchUnit = false;
  // Per kind, no free local place or fewer free places than the link holds counts against the
  // link; otherwise more local shared items than the link has room for counts against this unit.
  // For example, wa 10 and ConjunxWyptFull 25 set tooMuchConjunx.
  if (wa == 0 || wa < c.ConjunxWyptFull) tooMuchConjunx = true;
  else if (c.ConjunxWyptEmpty < ws) tooMuchUnit = true;
  if (ra == 0 || ra < c.ConjunxRteFull) tooMuchConjunx = true;
  else if (c.ConjunxRteEmpty < rs) tooMuchUnit = true;
  const bool linkHasData = c.ConjunxWyptFull != 0 || c.ConjunxRteFull != 0;
  const bool unitHasData = ws != 0 || rs != 0;
  // A one-way choice is offered only when exactly one side is at fault and the side to copy from
  // has data; at fault both ways, or neither, all four lines are shown.
  if (tooMuchUnit && !tooMuchConjunx && linkHasData) return GATEWAY_RECV_ONCE;
  if (tooMuchConjunx && !tooMuchUnit && unitHasData) return GATEWAY_SEND_ONCE;
  return GATEWAY_FULLY_PARTICIPATE;
}

void T_GATEWAY_NAV_vStartSetupMenu(void) {
  switch (s_eMenuMode) {
    case GATEWAY_SEND_ONCE: vShowMenu(GWNAVDATA_SETUP_MENU, s_setupMenuItems, {0, 1, 3}); break;
    case GATEWAY_RECV_ONCE: vShowMenu(GWNAVDATA_SETUP_MENU, s_setupMenuItems, {0, 2, 3}); break;
    default: vShowMenu(GWNAVDATA_SETUP_MENU, s_setupMenuItems, {0, 1, 2, 3}); break;
  }
}

void T_GATEWAY_NAV_vStartupSetupMenu(void) {
  s_eMenuMode = T_GATEWAY_NAV_eCalcSetupMenuMode();
  T_GATEWAY_NAV_vStartSetupMenu();
}

GATEWAY_MENU_MODE T_GATEWAY_NAV_eCalcSyncMenuMode(void) {
  S16 ws = 0, wa = 0, rs = 0, ra = 0;
  vLocalFigures(&ws, &wa, &rs, &ra);
  const CONJUNX_STATUS& c = s_ConjunxStatus;
  bool tooMuchConjunx = false, tooMuchUnit = false;
  // The same test on the counts unique to each side: ConjunxRteEmpty 2 with four unit-only routes
  // sets tooMuchUnit, so only "Keep Data on the Network" and the return line are offered.
  if (c.ConjunxWyptEmpty < s_UnitUniqueWypts) tooMuchUnit = true;
  else if (wa < s_ConjunxUniqueWypts) tooMuchConjunx = true;
  if (c.ConjunxRteEmpty < s_UnitUniqueRtes) tooMuchUnit = true;
  else if (ra < s_ConjunxUniqueRtes) tooMuchConjunx = true;
  if (tooMuchUnit && !tooMuchConjunx) return GATEWAY_CONJUNX_KEEP;
  if (tooMuchConjunx && !tooMuchUnit) return GATEWAY_UNIT_KEEP;
  return GATEWAY_UNIT_KEEP_MERGE;
}

void T_GATEWAY_NAV_vSetupSyncMenu(void) {
  switch (T_GATEWAY_NAV_eCalcSyncMenuMode()) {
    // Only the keep choice that fits is listed with the return line; the merge needs room both
    // ways.
    case GATEWAY_CONJUNX_KEEP: vShowMenu(GWNAVDATA_SYNC_MENU, s_syncMenuItems, {2, 3}); break;
    case GATEWAY_UNIT_KEEP: vShowMenu(GWNAVDATA_SYNC_MENU, s_syncMenuItems, {1, 3}); break;
    default: vShowMenu(GWNAVDATA_SYNC_MENU, s_syncMenuItems, {0, 1, 2, 3}); break;
  }
}

void T_GATEWAY_NAV_vSelFullParticipation(void) {
  vClick(true);
  // Both change flags are read straight after this test: either set puts up the sync menu, else
  // full participation is recorded and the view removed.
  T_GATEWAY_NAV_vTestSyncMenuStart();
  if (s_bUnitChanged || s_bNetworkChanged) {
    T_GATEWAY_NAV_vSetupSyncMenu();
    return;
  }
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_FULL);
  T_GATEWAY_NAV_vRemoveNavDataView();
}
void T_GATEWAY_NAV_vSelSendParticipation(void) {
  // The local mode is set before the once run starts.
  s_tLocalConnection = CONJUNX_CONNECT_SEND;
  T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_SEND);
}
void T_GATEWAY_NAV_vSelReceiveParticipation(void) {
  s_tLocalConnection = CONJUNX_CONNECT_RECEIVE;
  T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_RECEIVE);
}
void T_GATEWAY_NAV_vSelIgnoreParticipation(void) {
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_NONE);
  T_GATEWAY_NAV_vRemoveNavDataView();
  vClick(true);
}
void T_GATEWAY_NAV_vReturnToSetupMenu(void) {
  // Two good clicks surround the redisplay; the menu mode is not calculated again.
  vClick(true);
  T_GATEWAY_NAV_vStartSetupMenu();
  vClick(true);
}

void T_GATEWAY_NAV_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  // Only key presses count; a release or null message does nothing, not even a click.
  if (pKey == nullptr || pKey->state != KEY_DOWN) return;
  void (*action)(void) = nullptr;
  bool good = true, twice = false;
  // A chosen line that starts a run (a once or keep choice) hands the
  // screen to the run's view at once: the run's first replies take a
  // while, and the menu left up meanwhile would take EXIT as its own.
  bool chosen = false, wasRunning = false;
  {
    Conjunx lock;
    GATEWAY_MENU_CTRL& c = s_CurMenuCtrl;
    const bool exit = pKey->key == KEY_MASK_EXIT;
    const bool cursor = pKey->key == KEY_MASK_CURSOR;
    const bool right = cursor && pKey->cursor == CURSOR_EAST, left = cursor && pKey->cursor == CURSOR_WEST;
    const bool down = cursor && pKey->cursor == CURSOR_SOUTH, up = cursor && pKey->cursor == CURSOR_NORTH;
    const bool running = s_bLocalSyncInProgress || s_bRemoteSyncInProgress;
    GWNAVDATA_VIEW_STATE next = s_eNavDataViewState;
    switch (s_eNavDataViewState) {
      case GWNAVDATA_SETUP_MENU:
      case GWNAVDATA_SYNC_MENU:
        // An empty menu takes no keys.
        if (c.numItems == 0) {
          good = false;
        } else if (exit) {
          // EXIT on either menu means ignoring the network, with a second click.
          action = &T_GATEWAY_NAV_vSelIgnoreParticipation;
          twice = true;
        } else if (down || up) {
          // Up adds numItems minus one so the modulo wraps without going negative: three lines,
          // position 0, up gives (0 + 2) % 3 = 2.
          c.nCurPos = (S8)((c.nCurPos + (down ? 1 : c.numItems - 1)) % c.numItems);
          log_me("GATEWAY NAV: menu line %d \"%s\"", (int)c.nCurPos + 1, c.pMenuItem[c.nCurPos]->pString);
        } else if (right) {
          const GATEWAY_MENU_ITEM* item = c.pMenuItem[c.nCurPos];
          if (s_eNavDataViewState == GWNAVDATA_SYNC_MENU && item->eConfirmState != 0) {
            next = item->eConfirmState;
          } else {
            action = item->pFunction;
            chosen = true;
          }
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_OVERWRITE_NETWORK:
      case GWNAVDATA_OVERWRITE_UNIT:
        if (right) {
          action = s_eNavDataViewState == GWNAVDATA_OVERWRITE_NETWORK ? &T_GATEWAY_NAV_vSelKeepUnitData
                                                                      : &T_GATEWAY_NAV_vSelKeepConjunxData;
          chosen = true;
        } else if (left) {
          next = GWNAVDATA_SYNC_MENU;
        } else if (exit) {
          next = GWNAVDATA_NO_VIEW;
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_CONFIRM_1:
      case GWNAVDATA_CONFIRM_2:
        // The erase takes two right keys, one on each question; left or EXIT drops it from either.
        if (right && s_eNavDataViewState == GWNAVDATA_CONFIRM_1) {
          next = GWNAVDATA_CONFIRM_2;
        } else if (right && T_GATEWAY_NAV_bRunUnderWay()) {
          // The erase would pull the link out from under this head's run
          // (a bulk run goes on behind the question): the question stays
          // until the run is over.
          log_me("GATEWAY NAV: the link is not erased while a run of kind %u is under way here",
                 s_ptConjunxSync != nullptr ? (unsigned)s_ptConjunxSync->eSyncMode : 0u);
          good = false;
        } else if (right) {
          action = &T_GATEWAY_NAV_vEraseConfirmed;
        } else if (left || exit) {
          next = GWNAVDATA_NO_VIEW;
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_CONFIRM_3:
        if (right) {
          // The run fails at its next reply.
          s_bAbortLocalSync = TRUE;
          log_me("GATEWAY NAV: run cancelled by the user");
          next = GWNAVDATA_SYNC_VIEW;
        } else if (left || exit) {
          next = GWNAVDATA_SYNC_VIEW;
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_SYNC_COMPLETE:
        if (exit) {
          // The results are cleared before going back to the run's view.
          T_GATEWAY_NAV_vReplaceSyncResults(nullptr);
          next = GWNAVDATA_SYNC_VIEW;
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_SYNC_VIEW:
        // EXIT while either head's run is under way asks whether to cancel; otherwise the view
        // closes and the cancel is sent.
        if (exit && running) {
          next = GWNAVDATA_CONFIRM_3;
        } else if (exit) {
          next = GWNAVDATA_NO_VIEW;
          action = &T_GATEWAY_NAV_vSendCancelSyncView;
        } else {
          good = false;
        }
        break;
      case GWNAVDATA_STATUS_VIEW:
        if (exit) {
          next = GWNAVDATA_NO_VIEW;
        } else {
          good = false;
        }
        break;
      default:
        good = false;
        break;
    }
    // A new view is set; an unchanged view is redrawn only after a key that was taken.
    if (next != s_eNavDataViewState) T_GATEWAY_NAV_vSetViewState(next);
    else if (good) (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // Read before the action, so only a run that this action starts hands the screen over.
  if (chosen) wasRunning = T_GATEWAY_NAV_bRunUnderWay() != FALSE;
  // The action runs outside the screen's mutex: a run's start takes the
  // store's and the link's.
  if (action != nullptr) action();
  if (chosen && !wasRunning && T_GATEWAY_NAV_bRunUnderWay()) T_GATEWAY_NAV_vSetViewState(GWNAVDATA_SYNC_VIEW);
  vClick(good);
  // The second click of an EXIT from a menu.
  if (twice) vClick(true);
}
