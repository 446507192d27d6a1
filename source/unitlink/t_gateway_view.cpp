// The unit-link driver's message layer over every view: reprogramming the
// link accessory and its end. The layer runs on the view task; the restart
// that follows a shown success is left to the driver task.
#include <atomic>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_message.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_downrigger.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/u_dialog.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_state.h"

namespace {

ACC_TEXT_RECORD(s_txtReprogramming, "Reprogramming Conjunx");
ACC_TEXT_RECORD(s_txtReprogrammingFailed, "Reprogramming Conjunx Failed");
ACC_TEXT_RECORD(s_txtReprogrammingSuccessful, "Conjunx Reprogramming Successful");

// Free-running timer ticks of 200 us: 3 s.
constexpr U32 MESSAGE_TICKS = 15000;
U32 s_eOldStatus = ACCESSORY_NOT_FOUND;
U32 s_u32MessageTime = 0;

}  // namespace

using namespace gateway;

void T_GATEWAY_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const U32 status = s_eAccesoryStatus;
  const U32 now = H_TICK_u32ReadFreeRunningTimer();
  if (status != s_eOldStatus) {
    s_eOldStatus = status;
    s_u32MessageTime = now;
  }
  const bool ended = H_TICK_u32ElapsedTime(s_u32MessageTime, now) > MESSAGE_TICKS;
  DB_TEXT_RECORD text = nullptr;
  switch (status) {
    case ACCESSORY_PROGRAMMING:
      text = s_txtReprogramming;
      break;
    case ACCESSORY_FATAL_ERROR_REPROGRAMMING: {
      text = s_txtReprogrammingFailed;
      U32 expected = status;
      if (ended) s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_FOUND);
      break;
    }
    case ACCESSORY_PROGRAMMING_SUCCESSFUL:
    case ACCESSORY_FATAL_ERROR_RESETING: {
      text = s_txtReprogrammingSuccessful;
      U32 expected = status;
      if (ended && s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY)) {
        s_bRestartRequested = true;
        (void)L_SEMA_Signal(SEMA_TIMER_GATEWAY);
      }
      break;
    }
    default:
      (void)U_VIEW_bUnRegisterLayer(GATEWAY_MESSAGE_LAYER);
      return;
  }
  ACC_vDrawMessageDialog(pBitmap, text);
}
