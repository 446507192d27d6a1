// The weather data task: finding the receiver, its firmware, the poll timer
// and the mail of mailbox 48.
#include <string.h>

#include <atomic>

#include "data/satwx_image.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/weather/t_satwx_data.h"

namespace {

constexpr U32 POLL_PERIOD_MS = 1000;
constexpr U16 WANTED_VERSION = 1020;
constexpr U16 NO_VERSION = 0xFFFF;

// Written by the task, and by the reprogramming message's callback on the
// compositor's thread.
std::atomic<U32> s_eAccesoryStatus{ACCESSORY_NOT_FOUND};
bool s_bRunSystemFlag = false;
bool s_bFoundBeforeRun = false;
U16 s_u16Version = 0;
U16 s_u16SWXCodeVersionx1000 = 0;
void* s_vpDownloadControl = nullptr;
CLKBLK* s_pclkblk = nullptr;

void vStopTimer(void) {
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Release(s_pclkblk);
  s_pclkblk = nullptr;
}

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

void vUpdateFirmware(void) {
  s_eAccesoryStatus = ACCESSORY_PROGRAMMING;
  const U8* image = s_u8SatWx_code + SATWX_IMAGE_SKIPPED;
  const U32 size = SATWX_IMAGE_BYTES - SATWX_IMAGE_SKIPPED;
  log_me("SATWX: Reprogramming QX SW7 (version %u)", (unsigned)s_u16Version);
  vDropDownload();
  s_vpDownloadControl = U_ACCESSORY_pvStartCodeDownload(SATWX_ADDRESS, image, size, M_SATWX_DATA,
                                                        U_ACCESSORY_u32CalculateLRC(image, size), SATWX_TAG_DOWNLOAD,
                                                        DESTINATION_LITTLE_ENDIAN);
}

void vUnitFound(const MSG_UNIT_FOUND* m) {
  if (m->state == FALSE) {
    s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
    s_bFoundBeforeRun = false;
    vStopTimer();
    vDropDownload();
    log_me("SATWX: receiver lost");
    return;
  }
  s_eAccesoryStatus = ACCESSORY_FOUND;
  s_u16Version = m->versionSoftware;
  if (!s_bRunSystemFlag) {
    s_bFoundBeforeRun = true;
    return;
  }
  s_u16SWXCodeVersionx1000 = s_u16Version;
  log_me("SATWX: receiver found, version %u", (unsigned)s_u16Version);
  if (!T_SATWX_DATA_bVersionAccepted(s_u16Version)) {
    vUpdateFirmware();
  } else {
    vStartTimer();
  }
}

void vForward(const MSG_UNIT_FOUND* m) {
  auto* copy = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND)));
  *copy = *m;
  if (L_MBOX_Send(M_SATWX, copy, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(copy);
}

void vDownloadReply(MSG_SEND_2_ACCESSORY* m) {
  if (s_vpDownloadControl == nullptr) {
    U_ACCESSORY_vFreeReply(m);
    return;
  }
  const E_STATUS e = U_ACCESSORY_eProcessProgramming(s_vpDownloadControl, m);
  if (e == DOWNLOAD_RUNNING) return;
  s_vpDownloadControl = nullptr;  // freed with the last step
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

}  // namespace

BOOLEAN T_SATWX_DATA_bVersionAccepted(U16 u16Version) {
  return u16Version != NO_VERSION && (u16Version <= 3 || u16Version == WANTED_VERSION) ? TRUE : FALSE;
}

U32 T_SATWX_DATA_u32AccessoryStatus(void) { return s_eAccesoryStatus.load(); }
void T_SATWX_DATA_vSetAccessoryStatus(U32 u32Status) { s_eAccesoryStatus = u32Status; }
BOOLEAN T_SATWX_DATA_bPollTimerRunning(void) { return s_pclkblk != nullptr ? TRUE : FALSE; }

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
  if (s_eAccesoryStatus.load() != ACCESSORY_FOUND) {
    vStopTimer();
    return;
  }
  T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES);
}

void T_SATWX_DATA_vHandleMessage(void* pMsg) {
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SEND_2_ACCESSORY: {
      auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(pMsg);
      if (s_eAccesoryStatus.load() == ACCESSORY_NOT_FOUND) {
        U_ACCESSORY_vFreeReply(m);
      } else if (m->private1 == SATWX_TAG_DOWNLOAD) {
        vDownloadReply(m);
      } else {
        T_SATWX_DATA_vHandleAccessoryReply(m);
      }
      return;
    }
    case CMD_ID_RUN_SYSTEM:
      s_bRunSystemFlag = true;
      T_SATWX_DATA_vSetLinkMailbox(U_ACCESSORY_mboxFetchAccessoryTaskMailbox());
      if (s_bFoundBeforeRun) {
        MSG_UNIT_FOUND found{};
        found.header.Cmd = CMD_ID_UNIT_FOUND;
        found.state = TRUE;
        found.versionSoftware = s_u16Version;
        s_bFoundBeforeRun = false;
        vUnitFound(&found);
      }
      break;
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
  if (H_DATABASE_bUpdateEverythingU32(FCID("TWDA"), M_SATWX_DATA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the SatWx Data Task Maibox");
  }
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  s_bRunSystemFlag = s_bFoundBeforeRun = false;
  s_u16Version = s_u16SWXCodeVersionx1000 = 0;
  vStopTimer();
  vDropDownload();
}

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
