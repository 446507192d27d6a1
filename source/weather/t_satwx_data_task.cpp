// The weather data task: finding the receiver, its firmware, the poll timer
// and the mail of mailbox 48.
#include <string.h>

#include <atomic>

#include "data/satwx_image.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_message.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/common/u_convert.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/u_dialog.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

namespace {

// Passed as both time values of the poll timer, which signals SEMA_TIMER_SATWX_DATA.
constexpr U32 POLL_PERIOD_MS = 1000;
constexpr U16 WANTED_VERSION = 1020;
constexpr U16 NO_VERSION = 0xFFFF;

// Texts of the reprogramming dialog drawn by T_SATWX_DATA_vDrawMessage.
ACC_TEXT_RECORD(s_txtReprogramming, "Reprogramming QX SW7");
ACC_TEXT_RECORD(s_txtReprogrammingFailed, "Reprogramming QX SW7 Failed");
ACC_TEXT_RECORD(s_txtReprogrammingSuccessful, "QX SW7 Reprogramming Successful");

// Free-running timer ticks of 200 us: the 3 s a failure or success is shown.
constexpr U32 MESSAGE_TICKS = 15000;
// Lower bound for the alert radius. vStart converts it once into internal distance units in
// s_fMinSearchRadiusMeters.
constexpr double MIN_ALERT_RADIUS_STATUTE_MILES = 60.0;

// Written by the task, and by the reprogramming message's callback on the
// compositor's thread.
std::atomic<U32> s_eAccesoryStatus{ACCESSORY_NOT_FOUND};
// The message's callback asks the task for the restart after a shown
// success (through the poll timer's semaphore).
std::atomic<bool> s_bRestartRequested{false};
// Used only by the draw function: the last status it saw, and the time it first drew that status,
// from which the 3 s display is measured.
U32 s_eOldStatus = ACCESSORY_NOT_FOUND;
U32 s_u32MessageTime = 0;
// Set by CMD_ID_RUN_SYSTEM. Until then a found receiver is only remembered in s_bFoundBeforeRun
// and is handled when the run command arrives.
bool s_bRunSystemFlag = false;
bool s_bPOS_mode = false;
// True while the task is registered for ILAT and ILON changes.
bool s_bPositionNotices = false;
// Never below s_fMinSearchRadiusMeters once read: every store clamps it.
F32 s_fAlertRadiusMeters = 0;
F32 s_fMinSearchRadiusMeters = 0;
std::atomic<S32> s_s32PixelsPerMM{0};
bool s_bFoundBeforeRun = false;
U16 s_u16Version = 0;
// The version shown by the diagnostics screen; it is set only when a found receiver is handled
// after the run command.
std::atomic<U16> s_u16SWXCodeVersionx1000{0};
// Non-null while a download runs; download replies that arrive while it is null are freed unread.
void* s_vpDownloadControl = nullptr;
// Non-null exactly while a poll timer is allocated, which T_SATWX_DATA_bPollTimerRunning reports.
CLKBLK* s_pclkblk = nullptr;

// Stops and releases the timer and clears the pointer, so the next vStartTimer allocates a fresh
// one; a second call does nothing.
void vStopTimer(void) {
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Release(s_pclkblk);
  s_pclkblk = nullptr;
}

// Reuses a timer that is already allocated and restarts it. Failing to allocate one is fatal.
void vStartTimer(void) {
  if (s_pclkblk == nullptr) s_pclkblk = L_TIMER_Allocate();
  if (s_pclkblk == nullptr) FATAL_ERROR("SATWX_DATA no timers");
  (void)L_TIMER_Start(s_pclkblk, POLL_PERIOD_MS, POLL_PERIOD_MS, SEMA_TIMER_SATWX_DATA);
}

// The download is given up: its control block goes with it, and a reply
// of it still on the bus finds none.
void vDropDownload(void) {
  if (s_vpDownloadControl == nullptr) return;
  H_MEMORY_vFree(s_vpDownloadControl);
  s_vpDownloadControl = nullptr;
}

void vSendReset(void) {
  T_SATWX_DATA_vZeroTaskRetries();
  T_SATWX_DATA_vSendReset(0);
}

// The flag makes repeats do nothing, so each key is registered or unregistered once per change.
void vPositionNotices(bool bOn) {
  if (bOn == s_bPositionNotices) return;
  s_bPositionNotices = bOn;
  for (FOURCHARID key : {FCID("ILAT"), FCID("ILON")}) {
    if (bOn) {
      (void)H_DATABASE_bRegisterForDataWithConditions(key, M_SATWX_DATA, TRUE, FALSE, FALSE);
    } else {
      H_DATABASE_vUnregisterMailbox(key, M_SATWX_DATA);
    }
  }
}

void vDownloadEnded(E_STATUS e);

// The status and message layer are set before the download starts, so the first draw already shows
// the reprogramming text. Replies come back to M_SATWX_DATA tagged SATWX_TAG_DOWNLOAD.
void vUpdateFirmware(void) {
  s_eAccesoryStatus = ACCESSORY_PROGRAMMING;
  (void)U_VIEW_bRegisterLayer(&T_SATWX_DATA_vDrawMessage, SATWX_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  // The image sent starts SATWX_IMAGE_SKIPPED bytes in, and the LRC below is taken over that same
  // range.
  const U8* image = s_u8SatWx_code + SATWX_IMAGE_SKIPPED;
  const U32 size = SATWX_IMAGE_BYTES - SATWX_IMAGE_SKIPPED;
  log_me("SATWX: Reprogramming QX SW7 (version %u)", (unsigned)s_u16Version);
  // Any earlier control block is freed before the new one is stored.
  vDropDownload();
  s_vpDownloadControl = U_ACCESSORY_pvStartCodeDownload(SATWX_ADDRESS, image, size, M_SATWX_DATA,
                                                        U_ACCESSORY_u32CalculateLRC(image, size), SATWX_TAG_DOWNLOAD,
                                                        DESTINATION_LITTLE_ENDIAN);
  // A download that cannot start is a failed one, not one waited for.
  if (s_vpDownloadControl == nullptr) vDownloadEnded(DOWNLOAD_FAIL);
}

void vUnitFound(const MSG_UNIT_FOUND* m) {
  // Every found or lost notice first resets the ring.
  T_SATWX_DATA_vResetRing();
  // A lost receiver stops polling, drops any download and the position notices, and ends the
  // data-age warning.
  if (m->state == FALSE) {
    s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
    s_bFoundBeforeRun = false;
    vStopTimer();
    vDropDownload();
    vPositionNotices(false);
    T_SATWX_DATA_vReceiverLost();
    log_me("SATWX: receiver lost");
    return;
  }
  s_eAccesoryStatus = ACCESSORY_FOUND;
  s_u16Version = m->versionSoftware;
  // Before the run command only the version is kept; CMD_ID_RUN_SYSTEM later replays the notice
  // through this function.
  if (!s_bRunSystemFlag) {
    s_bFoundBeforeRun = true;
    return;
  }
  s_u16SWXCodeVersionx1000 = s_u16Version;
  log_me("SATWX: receiver found, version %u", (unsigned)s_u16Version);
  // A refused version starts the download and leaves the timer stopped; vDownloadEnded starts it
  // after a successful download.
  if (!T_SATWX_DATA_bVersionAccepted(s_u16Version)) {
    vUpdateFirmware();
  } else {
    vStartTimer();
  }
  vPositionNotices(true);
  // A boat lying still sends no change notice: its ring is assigned now.
  if (s_eAccesoryStatus.load() == ACCESSORY_FOUND) T_SATWX_DATA_vInitInfoBoxData();
}

// Sends a heap copy of the notice on to M_SATWX, because the original is dumped when
// T_SATWX_DATA_vHandleMessage returns; if the send fails, the copy is freed here.
void vForward(const MSG_UNIT_FOUND* m) {
  auto* copy = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND)));
  *copy = *m;
  if (L_MBOX_Send(M_SATWX, copy, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(copy);
}

// With no download running, the reply is freed and ignored. Otherwise each reply moves the
// download on until it reports a result other than DOWNLOAD_RUNNING.
void vDownloadReply(MSG_SEND_2_ACCESSORY* m) {
  if (s_vpDownloadControl == nullptr) {
    U_ACCESSORY_vFreeReply(m);
    return;
  }
  const E_STATUS e = U_ACCESSORY_eProcessProgramming(s_vpDownloadControl, m);
  if (e == DOWNLOAD_RUNNING) return;
  s_vpDownloadControl = nullptr;  // freed with the last step
  vDownloadEnded(e);
}

// Either way the receiver is sent a reset. On success the status shows success and polling
// restarts; on failure the status shows the failure and the timer stays stopped.
void vDownloadEnded(E_STATUS e) {
  vSendReset();
  if (e == DOWNLOAD_SUCCESS) {
    s_eAccesoryStatus = ACCESSORY_PROGRAMMING_SUCCESSFUL;
    log_me("SATWX: QX SW7 Reprogramming Successful");
    vStartTimer();
  } else {
    s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_REPROGRAMMING;
    log_me("SATWX: Reprogramming QX SW7 Failed");
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    case FCID("SWLA"): {
      const F32 radius = m->dbValue.fVal;
      // An unchanged value is ignored and any other is raised to the minimum, so a radius of 0 is
      // stored as the minimum.
      if (radius == s_fAlertRadiusMeters) break;
      s_fAlertRadiusMeters = radius > s_fMinSearchRadiusMeters ? radius : s_fMinSearchRadiusMeters;
      break;
    }
    case FCID("IWPM"):
      // The scale is stored before the held requests are answered.
      s_s32PixelsPerMM = m->dbValue.s32Val;
      T_SATWX_DATA_vAnswerHeldRequests();
      break;
    case FCID("ILAT"):
    case FCID("ILON"):
      // Only a receiver that answers is asked; not during a download or after it was lost.
      if (s_eAccesoryStatus.load() == ACCESSORY_FOUND) T_SATWX_DATA_vInitInfoBoxData();
      break;
    // View changes start or end the data-age warning.
    case FCID("CVEW"):
      T_SATWX_DATA_vDataAgeViewChanged((S32)m->dbValue.u32Val);
      break;
    default:
      break;
  }
}

// A failed fetch counts as 0, which the clamp turns into the minimum. vStart computes that minimum
// before calling this.
void vReadAlertRadius(void) {
  F32 radius = 0;
  if (!H_DATABASE_bFetchFloat(FCID("SWLA"), &radius)) radius = 0;
  // Never below the minimum, as every later change of the key.
  s_fAlertRadiusMeters = radius > s_fMinSearchRadiusMeters ? radius : s_fMinSearchRadiusMeters;
}

}  // namespace

// Runs on each redraw of the message layer. The first draw after a status change records the time,
// and once more than MESSAGE_TICKS have passed, the outcome being shown is replaced.
void T_SATWX_DATA_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const U32 status = s_eAccesoryStatus.load();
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
      // The compare-exchange changes the status only if no other thread changed it since the load
      // above, so a newer status is never overwritten.
      if (ended && s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_FOUND)) {
        log_me("SATWX: failure shown; receiver not polled until found again");
      }
      break;
    }
    case ACCESSORY_PROGRAMMING_SUCCESSFUL:
    case ACCESSORY_FATAL_ERROR_RESETING: {
      text = s_txtReprogrammingSuccessful;
      U32 expected = status;
      // READY is not FOUND, so after the task runs the restart, the timer ticks that follow stop
      // the poll until the receiver is found again.
      if (ended && s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY)) {
        s_bRestartRequested = true;
        (void)L_SEMA_Signal(SEMA_TIMER_SATWX_DATA);
      }
      break;
    }
    // Any other status has nothing to show, so the layer unregisters itself.
    default:
      (void)U_VIEW_bUnRegisterLayer(SATWX_MESSAGE_LAYER);
      return;
  }
  ACC_vDrawMessageDialog(pBitmap, text);
}

U16 T_SATWX_u16FetchSoftwareVersionx1000(void) { return s_u16SWXCodeVersionx1000.load(); }
F32 T_SATWX_DATA_fAlertRadiusMeters(void) { return s_fAlertRadiusMeters; }
S32 T_SATWX_DATA_s32PixelsPerMM(void) { return s_s32PixelsPerMM.load(); }

BOOLEAN T_SATWX_DATA_bVersionAccepted(U16 u16Version) {
  return u16Version != NO_VERSION && (u16Version <= 3 || u16Version == WANTED_VERSION) ? TRUE : FALSE;
}

U32 T_SATWX_DATA_u32AccessoryStatus(void) { return s_eAccesoryStatus.load(); }
void T_SATWX_DATA_vSetAccessoryStatus(U32 u32Status) { s_eAccesoryStatus = u32Status; }
BOOLEAN T_SATWX_DATA_bPollTimerRunning(void) { return s_pclkblk != nullptr ? TRUE : FALSE; }

// Marks the receiver not found, so replies are freed from now on, sets the link mailbox again, and
// asks the accessory task to reset unit SATWX_ADDRESS. A failed send frees the message.
void T_SATWX_DATA_vRestartAfterReset(const MSG_SEND_2_ACCESSORY*, U32) {
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  T_SATWX_DATA_vSetLinkMailbox(U_ACCESSORY_mboxFetchAccessoryTaskMailbox());
  auto* m = static_cast<MSG_UNIT_RESET*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_RESET)));
  m->header.Cmd = CMD_ID_UNIT_RESET;
  m->unitID = SATWX_ADDRESS;
  if (L_MBOX_Send(M_ACCESSORY, m, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  log_me("SATWX: receiver reset, to be found again");
}

void T_SATWX_DATA_vHandleTimer(void) {
  // A requested restart takes the whole tick: no age tick and no poll.
  if (s_bRestartRequested.exchange(false)) {
    T_SATWX_DATA_vRestartAfterReset(nullptr, 0);
    return;
  }
  // The data-age count ticks before the status check; a tick that finds no FOUND receiver then
  // stops its own timer.
  T_SATWX_DATA_vDataAgeTick();
  if (s_eAccesoryStatus.load() != ACCESSORY_FOUND) {
    vStopTimer();
    return;
  }
  // Each tick sends one poll and one city fetch, then ages the ring.
  T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES);
  T_SATWX_DATA_vFetchNextCityData(SATWX_PERIODIC_TRIES);
  T_SATWX_DATA_vAgeRing();
}

// Accessory replies and info responses pass ownership on and return before the final
// H_MEMORY_vDumpMail; every other command falls through to it.
void T_SATWX_DATA_vHandleMessage(void* pMsg) {
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SEND_2_ACCESSORY: {
      auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(pMsg);
      // With no receiver found, every reply is freed. Download replies are told apart by the
      // SATWX_TAG_DOWNLOAD tag set in vUpdateFirmware.
      if (s_eAccesoryStatus.load() == ACCESSORY_NOT_FOUND) {
        U_ACCESSORY_vFreeReply(m);
      } else if (m->private1 == SATWX_TAG_DOWNLOAD) {
        vDownloadReply(m);

      } else {
        T_SATWX_DATA_vHandleAccessoryReply(m);
      }
      return;
    }
    case CMD_ID_SHUTDOWN:
      vStopTimer();
      break;
    case CMD_ID_SATWX_DIAGNOSTIC_DEBUG:
      T_SATWX_DATA_vZeroTaskRetries();
      T_SATWX_DATA_vSendDebugMode(static_cast<const MSG_SATWX_DEBUG*>(pMsg)->bDebugMode);
      break;
    case CMD_ID_SATWX_DIAGNOSTIC_CLEAR_NVM:
      T_SATWX_DATA_vZeroTaskRetries();
      T_SATWX_DATA_vSendClearMemory(0);
      break;
    case CMD_ID_NEW_DATA:
      vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_SATWX_PLACE_DATA:
      T_SATWX_DATA_vReplacePlaces(static_cast<const MSG_SATWX_PLACE_DATA*>(pMsg));
      break;
    case CMD_ID_SATWX_INFO_RESPONSE:
      // The message itself is sent on and is freed here only if the send fails.
      if (L_MBOX_Send(M_SATWX, pMsg, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(pMsg);
      return;
    case CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST:
      T_SATWX_DATA_vRequestNewDataOverlay(static_cast<const MSG_SATWX_OVERLAY_NEW_DATA_REQUEST*>(pMsg));
      break;
    case CMD_ID_SATWX_OVERLAY_DATA_REQUEST:
      T_SATWX_DATA_vRequestWeatherDataOverlay(static_cast<const MSG_SATWX_OVERLAY_DATA_REQUEST*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM: {
      s_bRunSystemFlag = true;
      U32 state = 0;
      // Point of sale is on only if CCST can be read and equals STATE_POINT_OF_SALE; the data-age
      // code gets the same setting.
      s_bPOS_mode = H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == (U32)STATE_POINT_OF_SALE;
      T_SATWX_DATA_vSetPointOfSale(s_bPOS_mode ? TRUE : FALSE);
      T_SATWX_DATA_vSetLinkMailbox(U_ACCESSORY_mboxFetchAccessoryTaskMailbox());
      // A receiver found before the run is replayed now as a found notice carrying the kept
      // version.
      if (s_bFoundBeforeRun) {
        MSG_UNIT_FOUND found{};
        found.header.Cmd = CMD_ID_UNIT_FOUND;
        found.state = TRUE;
        found.versionSoftware = s_u16Version;
        s_bFoundBeforeRun = false;
        vUnitFound(&found);
      }
      break;
    }
    case CMD_ID_UNIT_FOUND: {
      const auto* m = static_cast<const MSG_UNIT_FOUND*>(pMsg);
      vUnitFound(m);
      vForward(m);
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

void T_SATWX_DATA_vStart(void) {
  // A true result of this TWDA update is treated as fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TWDA"), M_SATWX_DATA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the SatWx Data Task Maibox");
  }
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  s_bRestartRequested = false;
  s_bRunSystemFlag = s_bFoundBeforeRun = s_bPOS_mode = false;
  s_u16Version = 0;
  s_u16SWXCodeVersionx1000 = 0;
  s_s32PixelsPerMM = 0;
  T_SATWX_DATA_vDropHeldRequests();
  vStopTimer();
  vDropDownload();
  vPositionNotices(false);
  // Computed before vReadAlertRadius, which clamps to it.
  s_fMinSearchRadiusMeters = (F32)dConvertToInternal(MIN_ALERT_RADIUS_STATUTE_MILES, D_DISTANCE, U_STAT_MILES);
  vReadAlertRadius();
  // Registered after the first read, so later changes arrive as CMD_ID_NEW_DATA.
  for (FOURCHARID key : {FCID("SWLA"), FCID("IWPM"), FCID("CVEW")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_SATWX_DATA, TRUE, FALSE, FALSE);
  }
  T_SATWX_DATA_vResetStatus();
  T_SATWX_DATA_vMeasureIcons();
  T_SATWX_DATA_vResetRing();
  T_SATWX_DATA_vResetPlaces();
}

// Waits on the mailbox and timer semaphores; a mailbox signal drains every queued message before
// the next wait. Any other result is logged, and the task sleeps before waiting again.
void T_SATWX_DATA_vTask(void) {
  T_SATWX_DATA_vStart();
  static const SEMA s_waitList[] = {SEMA_MBOX_SATWX_DATA, SEMA_TIMER_SATWX_DATA, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_SATWX_DATA) {
      T_SATWX_DATA_vHandleTimer();
    } else if (fired == SEMA_MBOX_SATWX_DATA) {
      while (void* pMsg = L_MBOX_Receive(M_SATWX_DATA)) T_SATWX_DATA_vHandleMessage(pMsg);
    } else {
      log_me("SATWX: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
