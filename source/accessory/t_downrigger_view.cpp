// What the user sees of the downrigger controller's state: the message
// layer over every view (reprogramming, its end, a refused activation).
#include <atomic>

#include "source/accessory/acc_text.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/u_dialog.h"

namespace downrigger {
namespace {

ACC_TEXT_RECORD(s_txtReprogramming, "Reprogramming OrdvanLink");
ACC_TEXT_RECORD(s_txtReprogrammingFailure, "Reprogramming OrdvanLink Failure");
ACC_TEXT_RECORD(s_txtReprogrammingSuccess, "Reprogramming OrdvanLink Success");
ACC_TEXT_RECORD(s_txtTooShallow, "Downrigger settings exceed current depth");
ACC_TEXT_RECORD(s_txtNoDownriggers, "No Downrigger Found, Check Connections and Termination");

constexpr U64 MESSAGE_MS = 3000;
std::atomic<bool> s_bMessageLayer{false};
U32 s_eOldAccessoryStatus = ACCESSORY_NOT_FOUND;
U64 s_u64MessageTime = 0;

}  // namespace

void vShowMessage(void) {
  if (s_bMessageLayer.exchange(true)) return;
  (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawMessage, DOWNRIGGER_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
}

void vNoDownriggersSeen(void) {
  U32 expected = ACCESSORY_NO_DOWNRIGGERS_FOUND;
  const U32 next = s_bUnitFound ? ACCESSORY_READY : ACCESSORY_NOT_FOUND;
  if (!s_eAccesoryStatus.compare_exchange_strong(expected, next)) return;
  s_eOldAccessoryStatus = next;
  if (s_bMessageLayer.exchange(false)) (void)U_VIEW_bUnRegisterLayer(DOWNRIGGER_MESSAGE_LAYER);
}

}  // namespace downrigger

using namespace downrigger;

// The shown statuses that end do so at the first drawing 3 s after they
// were first drawn. The poll that follows a successful reprogramming is
// started by the downrigger task itself: the layer only wakes it.
void T_DOWNRIGGER_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const U32 status = s_eAccesoryStatus;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (status != s_eOldAccessoryStatus) {
    s_eOldAccessoryStatus = status;
    s_u64MessageTime = now;
  }
  const bool ended = now - s_u64MessageTime > MESSAGE_MS;
  DB_TEXT_RECORD text = nullptr;
  switch (status) {
    case ACCESSORY_PROGRAMMING:
      text = s_txtReprogramming;
      break;
    case ACCESSORY_FATAL_ERROR_REPROGRAMMING: {
      text = s_txtReprogrammingFailure;
      U32 expected = status;
      if (ended) s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_FOUND);
      break;
    }
    case ACCESSORY_PROGRAMMING_SUCCESSFUL: {
      text = s_txtReprogrammingSuccess;
      U32 expected = status;
      if (ended && s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY)) {
        s_bStartPoll = true;
        (void)L_SEMA_Signal(SEMA_TIMER_DOWNRIGGER);
      }
      break;
    }
    case ACCESSORY_DEPTH_TOO_SHALLOW: {
      text = s_txtTooShallow;
      U32 expected = status;
      if (ended) s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY);
      break;
    }
    case ACCESSORY_NO_DOWNRIGGERS_FOUND:
      text = s_txtNoDownriggers;
      break;
    default:
      break;
  }
  if (text == nullptr || pBitmap == nullptr) return;
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  const S32 width = pBitmap->pixels_wide - 30;
  U_DIALOG_vDrawDialog(pBitmap, ACC_pcText(text), font, 0, (U16)(width > 0 ? width : 0), nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
