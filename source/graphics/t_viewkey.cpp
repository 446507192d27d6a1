// The view-key task: steps through the views on the VIEW and EXIT keys,
// restores the view of the last shutdown at start, saves it at shutdown and
// sets the factory view on a factory reset.
#include "source/graphics/t_viewkey.h"

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view_review.h"
#include "source/graphics/t_view.h"

namespace {

// TRUE until the first CMD_ID_RUN_SYSTEM has been handled.
bool firstPass = true;

// The view saved at the last shutdown while it waits for its layer.
constexpr U32 PENDING_VIEW_MS = 20000;
constexpr U32 PENDING_VIEW_POLL_MS = 100;
LAYER_ID s_ePendingView = NO_VIEW_PRIORITY;
U32 s_u32PendingSince = 0;

BOOLEAN bIsShownView(const LAYER_ITEM* p) { return p->where_used == USED_BY_NONE && p->bCurrentDisplayMode; }

void vWriteCurrentView(LAYER_ID layer) { (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, (S32)layer, P_NORMAL); }

// The system state; FALSE when the key holds no value.
bool bFetchState(S32* pState) { return H_DATABASE_bFetchS32(VIEW_KEY_STATE, pState) != FALSE; }

// The current view; it exists from the view task's start on, so a missing
// or invalid value means the tasks were started in a broken order.
LAYER_ID eFetchCurrentView(void) {
  S32 s32View = NO_VIEW_PRIORITY;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(VIEW_KEY_CURRENT, &s32View, &bValid)) FATAL_ERROR("T_VIEW, no CVEW item");
  if (!bValid) FATAL_ERROR("T_VIEW, CVEW invalid");
  return (LAYER_ID)s32View;
}

// Identifiers of full views lie below the overlays; a saved value outside
// that range (a damaged settings file) must not become the current view.
bool bIsViewIdentifier(S32 s32Layer) { return s32Layer > USED_BY_NONE && s32Layer < SONAR_COMBO_LAYER; }

// The view of the start becomes current. The task that draws it may
// register it only after this start of operation; meanwhile the view task
// shows the next view it has. The chosen view is put back once it is there.
void vStartOnView(LAYER_ID layer) {
  vWriteCurrentView(layer);
  s_ePendingView = layer;
  s_u32PendingSince = lm_gettime(nullptr);
}

// First CMD_ID_RUN_SYSTEM: the view of the last shutdown comes back, except
// in the diagnostic and in-line test states, which choose their own view,
// and in the point-of-sale demonstration, which starts on the factory view.
void vRestoreView(void) {
  S32 state = 0;
  if (!bFetchState(&state)) {
    vStartOnView(VIEWKEY_FACTORY_VIEW);
    return;
  }
  if (state == STATE_DIAGNOSTIC || state == STATE_INLINE_TEST) return;
  S32 s32Saved = 0;
  if (state == STATE_POINT_OF_SALE || !H_DATABASE_bFetchS32(VIEWKEY_KEY_SAVED_VIEW, &s32Saved)) {
    vStartOnView(VIEWKEY_FACTORY_VIEW);
    return;
  }
  if (!bIsViewIdentifier(s32Saved)) {
    log_me("VIEWKEY: saved view %d is not a view; the factory view is shown", (int)s32Saved);
    vStartOnView(VIEWKEY_FACTORY_VIEW);
    return;
  }
  vStartOnView((LAYER_ID)s32Saved);
}

bool bShown(LAYER_ID layer) {
  bool shown = false;
  (void)L_MUTEX_LockWait(RES_VIEW_LIST);
  for (const LAYER_ITEM* p = T_VIEW_pGetLayerList(); p != nullptr && !shown; p = p->next) {
    shown = p->layer == layer && bIsShownView(p);
  }
  (void)L_MUTEX_Unlock(RES_VIEW_LIST);
  return shown;
}

// The saved view of the start, once it has a layer shown: current again if
// the view task moved on without it. Given up after a while, or once a key
// chose a view.
void vCheckPendingView(void) {
  if (s_ePendingView == NO_VIEW_PRIORITY) return;
  if (lm_gettime(nullptr) - s_u32PendingSince > PENDING_VIEW_MS) {
    log_me("VIEWKEY: start view %d never came; view %d stays", (int)s_ePendingView, (int)eFetchCurrentView());
    s_ePendingView = NO_VIEW_PRIORITY;
    return;
  }
  if (!bShown(s_ePendingView)) return;
  if (eFetchCurrentView() != s_ePendingView) {
    T_VIEW_vMarkViewChanged();
    vWriteCurrentView(s_ePendingView);
    log_me("VIEWKEY: start view %d restored", (int)s_ePendingView);
  }
  s_ePendingView = NO_VIEW_PRIORITY;
}

// VIEW and EXIT only, on their press; the keyboard task asks again until
// its mailbox key exists.
void vRegisterKeys(void) {
  while (!U_KEYBOARD_bRegisterKeys(M_VIEWKEY, KEY_MASK_VIEW | KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_EXCLUSIVE)) {
    L_CLOCK_Sleep(1);
  }
}

void vHandleRunSystem(void) {
  if (!firstPass) return;
  firstPass = false;
  vRestoreView();
  vRegisterKeys();
}

// CMD_ID_SHUTDOWN: the current view is kept for the next start when the
// unit runs in one of the user's own states. While the view of this start
// is still awaited, the view shown meanwhile only stands in for it: the
// awaited view is kept.
void vSaveView(void) {
  S32 state = 0;
  if (bFetchState(&state) && (state == STATE_PLAYBACK || state == STATE_NORMAL_RUN || state == STATE_SIMULATION)) {
    LAYER_ID current = s_ePendingView != NO_VIEW_PRIORITY ? s_ePendingView : eFetchCurrentView();
    // The link's sharing screen stands in for a view only while it is up:
    // the view it took the place of is kept, or, once the screen has
    // closed meanwhile, the view it gave back.
    if (current == GATEWAY_MENU_LAYER) {
      const LAYER_ID usurped = T_GATEWAY_NAV_eUsurpedView();
      current = usurped != NO_VIEW_PRIORITY ? usurped : eFetchCurrentView();
    }
    if (current == GATEWAY_MENU_LAYER) {
      log_me("VIEWKEY: the sharing screen is not kept as a view");
    } else if (current != NO_VIEW_PRIORITY) {
      (void)H_DATABASE_bUpdateValueS32(VIEWKEY_KEY_SAVED_VIEW, (S32)current, P_NORMAL);
      log_me("VIEWKEY: view %d kept for the next start", (int)current);
    }
  }
  GUI_vSaveN2KViewsVisibility();
}

// CMD_ID_RESET_POS.
void vFactoryView(void) {
  S32 state = 0;
  if (bFetchState(&state) && state == STATE_INLINE_TEST) return;
  vWriteCurrentView(VIEWKEY_FACTORY_VIEW);
}

// The chosen view becomes current. The page being composed is dropped
// before the change is written, so that the view task's page of the new
// view, which clears those flags as it begins, is never the one dropped.
void vFinish(LAYER_ID result) {
  s_ePendingView = NO_VIEW_PRIORITY;
  T_VIEW_vMarkViewChanged();
  vWriteCurrentView(result);
  log_me("VIEWKEY: view %d", (int)result);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// VIEW: the next shown view after the one on the screen.
void vSetNextBackgroundLayer(void) {
  T_NAV_vUnRegisterSnapshotPreviewLayer();
  vFinish(T_VIEW_eChooseNextBackgroundLayer());
}

void vHandleKey(const MSG_KEY_CHANGE* pMsg) {
  switch (pMsg->key) {
    case KEY_MASK_VIEW:
      vSetNextBackgroundLayer();
      break;
    case KEY_MASK_EXIT:
      T_VIEWKEY_vSetPriorBackgroundLayer();
      break;
    default:
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      break;
  }
  // Whatever the key, the review view's full-size picture is given up.
  T_VIEW_vReviewReleaseFullPicture();
}

void vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      vHandleRunSystem();
      break;
    case CMD_ID_KEY_CHANGE:
      vHandleKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_SHUTDOWN:
      vSaveView();
      break;
    case CMD_ID_RESET_POS:
      vFactoryView();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

}  // namespace

LAYER_ID T_VIEWKEY_ePriorBackgroundLayer(LAYER_ID current) {
  LAYER_ID result = NO_VIEW_PRIORITY;
  (void)L_MUTEX_LockWait(RES_VIEW_LIST);
  const LAYER_ITEM* pHead = T_VIEW_pGetLayerList();
  const LAYER_ITEM* pFound = nullptr;
  if (pHead != nullptr && pHead->layer != current) {
    for (const LAYER_ITEM* p = pHead; p != nullptr && p->layer != current; p = p->next) {
      if (bIsShownView(p)) pFound = p;
    }
  }
  if (pFound == nullptr) {
    // Wrap: the last shown view of the whole list.
    for (const LAYER_ITEM* p = pHead; p != nullptr; p = p->next) {
      if (bIsShownView(p)) pFound = p;
    }
  }
  if (pFound != nullptr) result = pFound->layer;
  (void)L_MUTEX_Unlock(RES_VIEW_LIST);
  return result;
}

void T_VIEWKEY_vSetPriorBackgroundLayer(void) {
  const LAYER_ID current = eFetchCurrentView();
  vFinish(T_VIEWKEY_ePriorBackgroundLayer(current));
}

void T_VIEWKEY_vTask(void) {
  if (H_DATABASE_bUpdateEverythingU32(VIEWKEY_KEY_MAILBOX, M_VIEWKEY, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the View Key Task Maibox");
  }
  static const SEMA s_waitList[] = {SEMA_MBOX_VIEWKEY, 0};
  for (;;) {
    const bool pending = s_ePendingView != NO_VIEW_PRIORITY;
    const S32 fired = pending ? L_SEMA_WaitMultipleTicks(s_waitList, PENDING_VIEW_POLL_MS)
                              : L_SEMA_WaitMultiple(s_waitList);
    if (pending) vCheckPendingView();
    if (pending && fired != SEMA_MBOX_VIEWKEY) continue;
    if (fired != SEMA_MBOX_VIEWKEY) {
      log_me("VIEWKEY: cannot wait on its mailbox (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
      continue;
    }
    while (void* pMsg = L_MBOX_Receive(M_VIEWKEY)) vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMsg));
  }
}
