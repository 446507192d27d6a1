// The weather view task's overlays that hold the keys while they are up: the
// queue of weather warnings behind the banner (layer 287), the receiver's
// alert message (layer 286), and the routing of a key to the confirmation,
// the banner, the alert message and the diagnostic screens (layer 285).
#include <atomic>
#include <mutex>

#include "source/lsvc/lsvc.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {


// Written by the view task, read by the draw callbacks in the compositor's
// task: the ring and indices under s_mtxWarnings.
std::mutex s_mtxWarnings;
bool s_bWarningBannerInUse = false;
S16 s_as16WarningAndAlertType[SATWX_WARNING_RING];
U32 s_u32CurrentWarningAndAlertIdx = 0;
U32 s_u32NextWarningAndAlertIdx = 0;
std::atomic<U32> s_eSwxAlertMessage{SWXALERT_NONE};
std::atomic<bool> s_bSwxAlertMessageDisplayed{false};
std::atomic<U32> s_eDiagnosticInfo{SWXD_NONE};
std::atomic<U8> s_u8TopLine{0};

U32 u32Advance(U32 idx) { return idx + 1 >= (U32)SATWX_WARNING_RING ? 0 : idx + 1; }

void vRegisterOverlayKeys(void) {
  (void)U_KEYBOARD_bRegisterKeys(M_SATWX, SATWX_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
}
// Exactly the keys vRegisterOverlayKeys took, so the diagnostic screens' and
// the confirmation's cursor keys stay registered.
void vReleaseOverlayKeys(void) { (void)U_KEYBOARD_bUnregisterKeys(M_SATWX, SATWX_KEYS_BUT_CURSOR); }

void vClick(bool bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// With s_mtxWarnings held: stores the type unless it is pending already
// (checked only while the pending entries do not wrap past the ring's end)
// or the ring is full.
void vQueueWarning(S16 s16Type) {
  const U32 cur = s_u32CurrentWarningAndAlertIdx, next = s_u32NextWarningAndAlertIdx;
  if (s_as16WarningAndAlertType[next] != SATWX_WARNING_FREE) {
    // Every entry is pending: the banner keeps the oldest.
    log_me("SATWX: %d weather warnings pending, warning %d refused", SATWX_WARNING_RING, (int)s16Type);
    return;
  }
  if (next > cur) {
    if (s_as16WarningAndAlertType[cur] == s16Type) return;
    for (U32 i = cur + 1; i < next; ++i) {
      if (s_as16WarningAndAlertType[i] == s16Type) return;
    }
  }
  s_as16WarningAndAlertType[next] = s16Type;
  s_u32NextWarningAndAlertIdx = u32Advance(next);
}

bool bHandleConfKeys(const MSG_KEY_CHANGE* m) {
  if (T_SATWX_nQueuedConfirmations() == 0) return false;
  if (m->key != KEY_MASK_EXIT && m->key != KEY_MASK_CURSOR) return false;
  // A held key answers nothing: its repeats would answer the question the
  // first press opened.
  if (m->count != 1) return true;
  if (m->key == KEY_MASK_EXIT) {
    vAnswerConfirmation(CONF_EXIT);
  } else if (m->key == KEY_MASK_CURSOR) {
    if (m->cursor == CURSOR_EAST) {
      vAnswerConfirmation(CONF_YES);
    } else if (m->cursor == CURSOR_WEST) {
      vAnswerConfirmation(CONF_NO);
    } else {
      vClick(false);
    }
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return true;
}

bool bHandleWarningBannerKey(const MSG_KEY_CHANGE* m) {
  if (m->key != KEY_MASK_EXIT) return false;
  bool bEmpty = false;
  {
    std::lock_guard<std::mutex> lock(s_mtxWarnings);
    if (!s_bWarningBannerInUse) return false;
    s_as16WarningAndAlertType[s_u32CurrentWarningAndAlertIdx] = SATWX_WARNING_FREE;
    s_u32CurrentWarningAndAlertIdx = u32Advance(s_u32CurrentWarningAndAlertIdx);
    if (s_as16WarningAndAlertType[s_u32CurrentWarningAndAlertIdx] == SATWX_WARNING_FREE) {
      s_bWarningBannerInUse = false;
      bEmpty = true;
    }
  }
  if (bEmpty) {
    vReleaseOverlayKeys();
    (void)U_VIEW_bUnRegisterLayer(SATWX_ALERT_BANNER_LAYER);
  }
  vClick(true);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return true;
}

bool bHandleKeyAlertMessage(const MSG_KEY_CHANGE* m) {
  if (!s_bSwxAlertMessageDisplayed || m->key != KEY_MASK_EXIT) return false;
  vReleaseOverlayKeys();
  (void)U_VIEW_bUnRegisterLayer(SATWX_ALERT_INFO_LAYER);
  s_bSwxAlertMessageDisplayed = false;
  vClick(true);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return true;
}

void vHandleDiagnosticKey(const MSG_KEY_CHANGE* m) {
  const U32 screen = s_eDiagnosticInfo.load();
  if (m->key != KEY_MASK_CURSOR) {
    vClick(false);
    return;
  }
  U32 column = 0;
  switch (m->cursor) {
    case CURSOR_NORTH:
      column = 0;
      if (screen == SWXD_AUD) s_u8TopLine = 0;
      break;
    case CURSOR_EAST:
      column = 1;
      break;
    case CURSOR_SOUTH:
      column = 2;
      if (screen == SWXD_SYNC) s_u8TopLine = 15;
      break;
    case CURSOR_WEST:
      column = 3;
      break;
    default:
      return;
  }
  const U32 entry = screen * 4 + column;
  if (SWXD_ACTION pAction = T_SATWX_pDiagnosticAction(entry)) {
    // An action runs on the first press only, never on a held key's repeats.
    if (m->count == 1) vClick(pAction() != FALSE);
    return;
  }
  const SWXD_DIAGNOSTIC_INFO eNext = T_SATWX_eDiagnosticNextState(entry);
  if (eNext != SWXD_NONE) {
    s_eDiagnosticInfo = eNext;
    vClick(true);
  }
}

}  // namespace

namespace satwx {

void vResetAlerts(void) {
  std::lock_guard<std::mutex> lock(s_mtxWarnings);
  s_bWarningBannerInUse = false;
  for (S16& e : s_as16WarningAndAlertType) e = SATWX_WARNING_FREE;
  s_u32CurrentWarningAndAlertIdx = 0;
  s_u32NextWarningAndAlertIdx = 0;
  s_eSwxAlertMessage = SWXALERT_NONE;
  s_bSwxAlertMessageDisplayed = false;
  s_eDiagnosticInfo = SWXD_NONE;
  s_u8TopLine = 0;
}

}  // namespace satwx

void T_SATWX_vHandleWarningAlertBanner(U8 u8AlertType) {
  bool bRaise = false;
  {
    std::lock_guard<std::mutex> lock(s_mtxWarnings);
    if (!s_bWarningBannerInUse && u8AlertType != SATWX_ADVISORY_NONE) {
      s_bWarningBannerInUse = true;
      bRaise = true;
    }
    vQueueWarning((S16)u8AlertType);
  }
  if (bRaise) {
    vRegisterOverlayKeys();
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawWarningAlert, SATWX_ALERT_BANNER_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
  }
}

BOOLEAN T_SATWX_bAlertRequiresDisplay(U32 u32Alert) {
  return u32Alert == SWXALERT_CHECK_ANTENNA || u32Alert == SWXALERT_SIGNAL || u32Alert == SWXALERT_CH_UNAVAILABLE ||
         u32Alert == SWXALERT_CH_UNAUTHORIZED;
}

void T_SATWX_vHandleAlertMessage(U32 u32Alert) {
  s_eSwxAlertMessage = u32Alert;
  if (T_SATWX_bAlertRequiresDisplay(u32Alert)) {
    if (!s_bSwxAlertMessageDisplayed) {
      s_bSwxAlertMessageDisplayed = true;
      vRegisterOverlayKeys();
      (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawSwxAlert, SATWX_ALERT_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                  nullptr, nullptr);
    }
  } else if (s_bSwxAlertMessageDisplayed) {
    vReleaseOverlayKeys();
    (void)U_VIEW_bUnRegisterLayer(SATWX_ALERT_INFO_LAYER);
    s_bSwxAlertMessageDisplayed = false;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_SATWX_vHandleKeys(void* pMsg) {
  const auto* m = static_cast<const MSG_KEY_CHANGE*>(pMsg);
  if (m == nullptr) return;
  if (bHandleConfKeys(m) || bHandleWarningBannerKey(m) || bHandleKeyAlertMessage(m)) return;
  if (m->key == KEY_MASK_EXIT) {
    s_eDiagnosticInfo = SWXD_NONE;
    T_SATWX_vReleaseInfoKeys();
    (void)U_VIEW_bUnRegisterLayer(SATWX_INFO_LAYER);
    s_bInfoScreenShown = false;
    vClick(true);
    return;
  }
  if (s_eDiagnosticInfo.load() != SWXD_NONE) vHandleDiagnosticKey(m);
}

void T_SATWX_vSetDiagnosticInfo(SWXD_DIAGNOSTIC_INFO eInfo, U8 u8TopLine) {
  s_eDiagnosticInfo = eInfo;
  s_u8TopLine = u8TopLine;
}

void T_SATWX_vReadWarningState(SATWX_WARNING_STATE* p) {
  std::lock_guard<std::mutex> lock(s_mtxWarnings);
  p->bBannerInUse = s_bWarningBannerInUse ? TRUE : FALSE;
  for (int i = 0; i < SATWX_WARNING_RING; ++i) p->as16Type[i] = s_as16WarningAndAlertType[i];
  p->u32Current = s_u32CurrentWarningAndAlertIdx;
  p->u32Next = s_u32NextWarningAndAlertIdx;
  p->u32SwxAlert = s_eSwxAlertMessage.load();
  p->bSwxAlertShown = s_bSwxAlertMessageDisplayed ? TRUE : FALSE;
  p->eDiagnosticInfo = (SWXD_DIAGNOSTIC_INFO)s_eDiagnosticInfo.load();
  p->u8TopLine = s_u8TopLine.load();
}
