// The unit-link accessory driver: task start, the accessory found or lost,
// the version decision and reprogramming, the start-up sequence, the reply
// rule, the timer tick and the attention handling, key changes and the
// removal of the link. The sensor blocks travel through
// t_gateway_sensors.cpp; the message layer is in t_gateway_view.cpp.
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_relay.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include "data/conjunx_image.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_downrigger.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/u_view.h"
#include "source/serial/t_nmea.h"
#include "source/startup/t_gateway.h"
#include "source/startup/t_startup.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway_nav.h"
#include "source/unitlink/t_gateway_state.h"
#include "source/unitlink/u_conjunx.h"

namespace gateway {

// This text names the accessory in three places: the XX03 mailbox registration, its sub menu title
// and the sub menu's single item.
ACC_TEXT_RECORD(s_txtConjunx, "Conjunx");
// This text is attached to the CNLC key when the database items are set up.
ACC_TEXT_RECORD(s_txtConnectionMode, "Conjunx Connection Mode");

// The accessory's state. It moves from NOT_FOUND to FOUND at detection, then to PROGRAMMING,
// PROGRAMMING_SUCCESSFUL or one of the fatal errors while reprogramming, and to READY at the end
// of the start-up sequence. Replies that arrive while the state is NOT_FOUND are dropped unread.
std::atomic<U32> s_eAccesoryStatus{ACCESSORY_NOT_FOUND};
// This head's host-status word, written to GW_REG_HOST_STATUS. Its mode field holds the connection
// mode shifted left by one bit.
std::atomic<U16> s_arLocalHostStatus{GW_HOST_INITIAL};
// The last host-status word read from the other head. Each new word is XORed with it to find which
// bits changed.
std::atomic<U16> s_arRemoteHostStatus{GW_HOST_INITIAL};
// Set only after the version checks accept the accessory. It gates every write of status and data
// requests and every timer-driven sequence.
std::atomic<bool> s_bUnitFound{false};
// Set when the other head's identification shows incompatible software. It stops the send
// sequence, and it is cleared only when everything remote is reset.
std::atomic<bool> s_bRemoteLockedOut{false};
std::atomic<bool> s_bRemoteOnLine{false};
// Mirrors the sync bit, taken from the other head's status or from this head's NLSS key and local
// sync messages.
std::atomic<bool> s_bSyncInProgress{false};
// Consumed with exchange on the next timer tick, so each request causes one restart.
std::atomic<bool> s_bRestartRequested{false};
// The 3-bit mode field of the other head's host status. Only CONJUNX_CONNECT_FULL keeps the remote
// menu key RMNU and the menu block sends.
U32 s_tRemoteConnection = CONJUNX_CONNECT_UNKNOWN;
U16 s_u16LocalDataRequest = 0;
U16 s_u16RemoteDataRequest = 0;
// Barometer and downrigger bits that this head has but the other head came on line without. While
// any bit is set, the timer tick handles the device change instead of a sequence.
U16 s_arDeviceChangeStatus = 0;
// One bit per GPS source, indexed by source ID. The accessory-attached GPS bit follows the GPS
// attention register.
U32 s_u32GPS_Sources = 0;
U32 s_u32TimerCtr = 0;

namespace {

// The wait before a retry or a failure step, so a resend does not immediately follow the rejected
// reply.
constexpr U32 RETRY_WAIT_MS = 20;
constexpr U32 HOST_STATUS_RETRY_MS = 1000;
// Failures tolerated by the reply rule before a request is judged failed for good. Busy replies do
// not count toward this limit.
constexpr U32 FAILURES_ALLOWED = 3;
constexpr U32 TICK_MS = 500;
// The first tick after the start-up sequence waits 3000 ms, and ticks then follow every 500 ms.
// After an attention poll times out, the next tick comes after 1000 ms.
constexpr U32 FIRST_TICK_MS = 3000;
constexpr U32 TIMEOUT_TICK_MS = 1000;

// Requests go to M_GATEWAY itself until vRunSystem fetches the accessory task's mailbox.
MBOX s_mboxAccTsk = M_GATEWAY;
U32 s_u32SystemState = 1;
// The first reset attention after detection is expected and only cleared. Any later one restarts
// the link.
bool s_bFirstReset = true;
// Allocated once in T_GATEWAY_vInit. The timer helpers do nothing while it is null.
TIMER_INFO* s_pclkblk = nullptr;
// Until CMD_ID_RUN_SYSTEM arrives, a found accessory only reaches ACCESSORY_FOUND. The version
// decision waits for vRunSystem.
bool s_bRunSystemFlag = false;
// The previous CMNU value, so a remote menu block is sent only on the edges between 0 and
// non-zero.
U32 s_eCurrentMenu = 0;
U16 s_u16SoftwareVersion = 0;
U16 s_u16UnitType = 0;
// Non-null only while a code download runs. Download replies that arrive without it are freed
// unread.
void* s_vpDownloadControl = nullptr;
// The two failure counters the reply rule advances. Codes 25 to 45 share the GPS counter, and all
// other codes share the accessory counter.
U32 s_nGatewayRetry = 0;
U32 s_nGPSRetry = 0;
// The secondary attention bits of the last poll. Reading all the secondary registers is started
// only when at least one is set.
U16 s_arAttnPoll = 0;
// A read of the status registers failed for good after their attention
// bits were cleared: the next poll reads them as if the bits were set.
bool s_bStatusReadOwed = false;

// Keys watched while the link is driven; all given up at its removal.
const FOURCHARID s_aWatchedKeys[] = {
    FCID("GPSE"), FCID("GPSI"), FCID("SGPP"), FCID("SSEN"), FCID("SATX"), FCID("SATM"), FCID("SRTM"),
    FCID("SRTX"), FCID("SRCE"), FCID("SRDE"), FCID("SRTE"), FCID("SRXE"), FCID("IDEP"), FCID("YSDA"),
    FCID("CRDA"), FCID("SDDA"), FCID("SBAO"), FCID("SBPO"), FCID("SBTS"), FCID("SUAT"), FCID("SUPR"),
    FCID("SBPA"), FCID("SBVA"), FCID("CMNU"), FCID("CVEW"), FCID("NLSS")};

// The database result is ignored. A flag that cannot be written is simply not shown.
void vSetFlag(FOURCHARID key, bool b) { (void)H_DATABASE_bUpdateValueBoolean(key, b ? TRUE : FALSE, P_NORMAL); }

// Key NLUF and, with it, the "Conjunx" sub menu in the Accessories tab, where
// the items for the other head's sensors go; it stays while the link is found.
bool s_bConjunxMenu = false;
// A one-entry list, passed as both the item and title list, with a count of 1, when the sub menu
// is added to the Accessories tab.
const DB_TEXT_RECORD s_aConjunxMenuName[] = {s_txtConjunx};
// NLUF is written on every call, but the menu is registered or unregistered only when the found
// state changes. For example, a second "found" call rewrites NLUF and returns before registering
// the menu twice.
void vSetLinkFound(bool bFound) {
  vSetFlag(FCID("NLUF"), bFound);
  if (bFound == s_bConjunxMenu) return;
  s_bConjunxMenu = bFound;
  if (bFound) {
    (void)U_MENU_bRegisterSubMenu(s_txtConjunx, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSubMenu(s_txtConjunx, g_STARTUP_txtAccessoriesTab, MENU_GATEWAY, s_aConjunxMenuName,
                                      s_aConjunxMenuName, nullptr, 1, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(s_txtConjunx, g_STARTUP_txtAccessoriesTab);
  }
}
void vSetU32(FOURCHARID key, U32 v) { (void)H_DATABASE_bUpdateValueU32(key, v, P_NORMAL); }
// Every watch sends changes to M_GATEWAY. bEveryUpdate sets only the last condition flag; the
// start-up sequence sets it for the settings, menu, mode and sync keys.
void vWatch(FOURCHARID key, bool bEveryUpdate = false) {
  (void)H_DATABASE_bRegisterForDataWithConditions(key, M_GATEWAY, TRUE, FALSE, bEveryUpdate ? TRUE : FALSE);
}

}  // namespace

// ------------------------------------------------------------ requests
void vRead(U16 u16Start, int nCount, U32 u32Code, U32 u32Param) {
  // The code and parameter travel with the request and come back in the reply, where
  // T_GATEWAY_bHandleResponse uses them to choose the next step.
  U_ACCESSORY_vSendReceiveMessage(u32Code, u32Param, s_mboxAccTsk, M_GATEWAY, u16Start, nCount, GW_ADDRESS);
}

// The start register is stored big-endian in bytes 2 and 3 of the frame. For example, 0x0123 gives
// 0x01 then 0x23, and the values then follow register by register.
void vWrite(U16 u16Start, const U16* pu16Values, int nCount, U32 u32Code, U32 u32Param) {
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(nCount, GW_ADDRESS);
  buffer[2] = (U8)(u16Start >> 8);
  buffer[3] = (U8)u16Start;
  for (int i = 0; i < nCount; ++i) U_ACCESSORY_vInsertRegister(buffer, i, pu16Values[i]);
  U_ACCESSORY_vSendTransmitMessage(buffer, u32Code, u32Param, s_mboxAccTsk, M_GATEWAY);
}

void vWrite1(U16 u16Register, U16 u16Value, U32 u32Code, U32 u32Param) {
  vWrite(u16Register, &u16Value, 1, u32Code, u32Param);
}

// A plain host-status update writes one register. Every other code writes two consecutive
// registers, the host status and then the data request. The code is also passed as the parameter,
// so a retry writes the same form again.
void vWriteHostStatus(U32 u32Code) {
  if (u32Code == GW_RSP_HOST_STATUS) {
    vWrite1(GW_REG_HOST_STATUS, s_arLocalHostStatus, u32Code, u32Code);
    return;
  }
  const U16 values[2] = {s_arLocalHostStatus, s_u16LocalDataRequest};
  vWrite(GW_REG_HOST_STATUS, values, 2, u32Code, u32Code);
}

void vWriteDataRequest(void) { vWrite1(GW_REG_DATA_REQUEST, s_u16LocalDataRequest, GW_RSP_DATA_REQUEST, 0); }

void T_GATEWAY_vSendAttnPoll(void) { vRead(GW_REG_ATTENTION, 1, GW_RSP_ATTENTION_POLL, 0); }

// Writes what changed of this head's host status and data request.
void vWriteChanges(U16 u16OldHost, U16 u16OldRequest) {
  // Only what changed is written, and both together go out as one two-register write. For example,
  // a changed sync bit with an unchanged request writes only GW_RSP_HOST_STATUS.
  const bool host = s_arLocalHostStatus != u16OldHost;
  const bool request = s_u16LocalDataRequest != u16OldRequest;
  if (host && request) {
    vWriteHostStatus(GW_RSP_HOST_STATUS_REQUEST);
  } else if (host) {
    vWriteHostStatus(GW_RSP_HOST_STATUS);
  } else if (request) {
    vWriteDataRequest();
  }
}

void vSetHostBits(U16 u16Mask, bool bSet) {
  const U16 w = s_arLocalHostStatus;
  s_arLocalHostStatus = bSet ? (U16)(w | u16Mask) : (U16)(w & ~u16Mask);
}
void vSetHostMode(U32 u32Mode) {
  // The mode is shifted left one bit into GW_HOST_MODE, and its other bits are kept. For example,
  // mode 3 gives 0x0006 within the mask, which is the layout the other head's mode is read back
  // from with (w >> 1) & 7.
  s_arLocalHostStatus = (U16)((s_arLocalHostStatus & ~GW_HOST_MODE) | ((u32Mode << 1) & GW_HOST_MODE));
}

namespace {

// ------------------------------------------------------------ timer
void vStopTimer(void) {
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
}
void vStartTimer(U32 u32FirstMs) {
  // The timer is stopped before it is started, so a new first delay replaces the running phase
  // instead of adding a second timer.
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Start(s_pclkblk, u32FirstMs, TICK_MS, SEMA_TIMER_GATEWAY);
}

// ------------------------------------------------------------ remote state
void vRemoteOffLine(void) {
  s_bRemoteOnLine = false;
  s_u16RemoteDataRequest = 0;
  // Only bits 0x0009 of this head's data request survive. Any request bit outside them, including
  // the cartography bit 0x08, is dropped when the other head goes off line.
  s_u16LocalDataRequest &= 0x0009;
  vSetFlag(FCID("RONL"), false);
}

}  // namespace

void T_GATEWAY_vUpdateRemoteStatus(U16 w) {
  const U16 old = s_arRemoteHostStatus;
  // An unchanged word returns early, so nothing is re-read, posted or written.
  if (w == old) return;
  const U16 changed = (U16)(w ^ old);
  const U16 oldRequest = s_u16LocalDataRequest;
  if (changed & GW_HOST_PRESENT) {
    if (w & GW_HOST_PRESENT) {
      // When the other head appears, its identification is read with parameter 18, but only once
      // this head's accessory is accepted.
      if (s_bUnitFound) vRead(GW_REG_IDENTIFICATION, GW_IDENTIFICATION_REGISTERS, GW_RSP_REMOTE_IDENTIFICATION, 18);
      // Records sensors this head has but the other head came up without, so the next tick handles
      // the device change.
      if (!(w & GW_HOST_BAROMETER) && (s_arLocalHostStatus & GW_HOST_BAROMETER)) s_arDeviceChangeStatus |= GW_HOST_BAROMETER;
      if (!(w & GW_HOST_DOWNRIGGER) && (s_arLocalHostStatus & GW_HOST_DOWNRIGGER)) s_arDeviceChangeStatus |= GW_HOST_DOWNRIGGER;
    } else {
      vRemoteOffLine();
    }
  }
  if (changed & GW_HOST_SYNC) {
    const bool sync = (w & GW_HOST_SYNC) != 0;
    s_bSyncInProgress = sync;
    // A sync change is posted only while the other head is on line. Before that, only the flag
    // follows.
    if (s_bRemoteOnLine) {
      const U8 b = sync ? 1 : 0;
      T_GATEWAY_NAV_vPostAttention(GW_ND_Remote_SyncStatus, &b, 1);
    }
  }
  if (changed & GW_HOST_MODE) {
    // Bits 1 to 3 of the word give the mode. For example, w = 0x000A gives (0x000A >> 1) & 7 = 5.
    s_tRemoteConnection = (U32)(w >> 1) & 7;
    vSetU32(FCID("RNLC"), s_tRemoteConnection);
    if (s_tRemoteConnection != CONJUNX_CONNECT_FULL) vSetFlag(FCID("RMNU"), false);
  }
  // Called before the new word is stored, so the sensor handling sees both the old and the new
  // status.
  T_GATEWAY_vRemoteSensorsChanged(old, w);
  s_arRemoteHostStatus = w;
  // vRemoteOffLine or the sensor handling may have changed this head's data request, and the other
  // head learns of it here.
  if (s_bUnitFound && s_u16LocalDataRequest != oldRequest) vWriteDataRequest();
}

// Pretends the other head reported GW_HOST_INITIAL, so every bit that differs runs through the
// normal change handling, including going off line.
void T_GATEWAY_vResetEverythingRemote(void) {
  T_GATEWAY_vUpdateRemoteStatus(GW_HOST_INITIAL);
  s_bRemoteLockedOut = false;
}

namespace {

// ------------------------------------------------------------ found, lost, removed
void T_GATEWAY_vRestartAfterReset(void) {
  vStopTimer();
  // The reset message belongs to the mailbox once it is sent. It is freed here only when the send
  // fails, and a failed allocation skips the reset message.
  auto* m = (MSG_UNIT_RESET*)H_MEMORY_pvMalloc(sizeof(MSG_UNIT_RESET));
  if (m != nullptr) {
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_UNIT_RESET;
    m->unitID = GW_ADDRESS;
    if (L_MBOX_Send(M_ACCESSORY, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  }
  // Found, the menu and NLUF are dropped at once, so replies that arrive until the accessory is
  // found again are discarded.
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  s_bUnitFound = false;
  vSetLinkFound(false);
  log_me("GATEWAY: restart of the link accessory");
}

void T_GATEWAY_vRemoveConjunx(bool bStatusWrite) {
  // Returns at once unless the accessory was accepted. An accessory seen only as FOUND is not
  // removed by this call.
  if (!s_bUnitFound) return;
  vStopTimer();
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  s_bUnitFound = false;
  s_bFirstReset = true;
  T_GATEWAY_vResetEverythingRemote();
  vSetFlag(FCID("GPSG"), false);
  s_u32GPS_Sources &= ~(1u << ID_GATEWAY_ATTACHED_GPS);
  H_DATABASE_vUnregisterMailbox(FCID("CNLC"), M_GATEWAY);
  s_arLocalHostStatus = GW_HOST_INITIAL;
  // Tells the other head, through one two-register write, that this head's status is back to its
  // initial value.
  if (bStatusWrite) vWriteHostStatus(GW_RSP_HOST_STATUS_REQUEST);
  vSetLinkFound(false);
  // Every watched key is given up, so no further key changes reach the link.
  for (FOURCHARID key : s_aWatchedKeys) H_DATABASE_vUnregisterMailbox(key, M_GATEWAY);
  T_GATEWAY_NAV_vSetGatewayAlarm(
      "The Conjunx Accessory cannot be used on an Ethernet network.  No further messages will be sent to the "
      "Conjunx Accessory.");
  log_me("GATEWAY: link given up (Ethernet network)");
}

// "#" of the text replaced by the model names, first by the first.
std::string sFill(const char* pcText, const char* pcFirst, const char* pcSecond) {
  // Each '#' is replaced in turn: the first by pcFirst and every later one by pcSecond, with a
  // null name giving nothing. For example, "this # on #" with "A" and "B" gives "this A on B".
  std::string out;
  int n = 0;
  for (const char* p = pcText; *p != '\0'; ++p) {
    if (*p == '#') {
      const char* name = n++ == 0 ? pcFirst : pcSecond;
      out += name != nullptr ? name : "";
    } else {
      out += *p;
    }
  }
  return out;
}

const char* pcOwnModel(void) { return MODEL_pcFetchModelText(ACC_u32Fetch(FCID("SMDL"), 0)); }

void T_GATEWAY_vStartCodeUpdate(void) {
  s_eAccesoryStatus = ACCESSORY_PROGRAMMING;
  (void)U_VIEW_bRegisterLayer(&T_GATEWAY_vDrawMessage, GATEWAY_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  // The first CONJUNX_IMAGE_SKIPPED bytes of the built-in image are not sent. Both the size and
  // the LRC cover only the sent part.
  const U8* image = s_u8gateway_code + CONJUNX_IMAGE_SKIPPED;
  const U32 size = CONJUNX_IMAGE_BYTES - CONJUNX_IMAGE_SKIPPED;
  log_me("GATEWAY: reprogramming the link accessory (version %u)", (unsigned)s_u16SoftwareVersion);
  // Progress comes back as GW_RSP_DOWNLOAD replies, which vDownloadReply feeds to the download
  // control.
  s_vpDownloadControl = U_ACCESSORY_pvStartCodeDownload(GW_ADDRESS, image, size, M_GATEWAY,
                                                        U_ACCESSORY_u32CalculateLRC(image, size), GW_RSP_DOWNLOAD,
                                                        DESTINATION_LITTLE_ENDIAN);
}

void T_GATEWAY_vSendIdentification(void) {
  // Unset registers stay 0, because the array is value-initialised.
  U16 r[GW_IDENTIFICATION_REGISTERS] = {};
  const U32 date = ACC_u32Fetch(FCID("SEDU"), 0), model = ACC_u32Fetch(FCID("SMDL"), 0);
  r[0] = (U16)ACC_u32Fetch(FCID("SENU"), 0);
  r[1] = (U16)ACC_u32Fetch(FCID("SEIU"), 0);
  // The 32-bit date and model are split high word first. For example, a date of 0x00012345 gives
  // r[2] = 0x0001 and r[3] = 0x2345.
  r[2] = (U16)(date >> 16);
  r[3] = (U16)date;
  r[4] = (U16)(model >> 16);
  r[5] = (U16)model;
  r[6] = 3;
  r[7] = 3;
  r[8] = 2950;
  r[9] = 50;
  r[10] = 0;  // not this head's to fill
  r[11] = 3;
  r[12] = 0;
  // The reply's success starts the read of the start-up status, which is the next step of the
  // start-up sequence.
  vWrite(GW_REG_IDENTIFICATION, r, GW_IDENTIFICATION_REGISTERS, GW_RSP_IDENTIFICATION, 0);
}

// TRUE when the accessory is driven as it is: one of another type whatever
// its version, the link accessory itself only at the version built in;
// FALSE when it is to be reprogrammed.
bool T_GATEWAY_bCompareVersions(U16 u16UnitType, U16 u16SoftwareVersion) {
  // Type 0 is the link accessory itself. For example, type 0 at any version other than
  // GW_ACCEPTED_VERSION returns FALSE and is reprogrammed, while type 2 at any version returns
  // TRUE.
  return u16UnitType != 0 || u16SoftwareVersion == GW_ACCEPTED_VERSION;
}

// The version decision, once the system runs.
void vUnitFoundAfterRun(void) {
  // SNLF is set whichever of the three outcomes follows.
  vSetFlag(FCID("SNLF"), true);
  if (!T_GATEWAY_bCompareVersions(s_u16UnitType, s_u16SoftwareVersion)) {
    T_GATEWAY_vStartCodeUpdate();
  } else if (s_u16SoftwareVersion <= GW_INCOMPATIBLE_VERSION) {
    const std::string text = sFill(
        "The software on this # is not compatible with the software on the connected Conjunx.  You must upgrade "
        "the other unit to use the Conjunx.",
        pcOwnModel(), nullptr);
    T_GATEWAY_NAV_vSetGatewayAlarm(text.c_str());
    log_me("GATEWAY: link accessory version %u not supported", (unsigned)s_u16SoftwareVersion);
  } else {
    s_bUnitFound = true;
    log_me("GATEWAY: link accessory found (type %u, version %u)", (unsigned)s_u16UnitType,
           (unsigned)s_u16SoftwareVersion);
    T_GATEWAY_vSendIdentification();
    vWatch(FCID("SFEF"));
  }
  // Only an accepted accessory gets the sub menu. During reprogramming the found state stays as it
  // was.
  vSetLinkFound(s_bUnitFound);
}

void T_GATEWAY_vHandleUnitFound(BOOLEAN bState) {
  BOOLEAN ethernet = FALSE, valid = FALSE;
  // When SFEF is set and valid, the link is given up instead of being driven.
  if (H_DATABASE_bFetchBoolean(FCID("SFEF"), &ethernet, &valid) && valid && ethernet) {
    T_GATEWAY_vRemoveConjunx(true);
    return;
  }
  if (!bState) {
    vStopTimer();
    s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
    s_bFirstReset = true;
    s_bUnitFound = false;
    T_GATEWAY_vResetEverythingRemote();
    vSetLinkFound(false);
    log_me("GATEWAY: link accessory lost");
    return;
  }
  s_eAccesoryStatus = ACCESSORY_FOUND;
  // Before the system runs, only FOUND is recorded, and vRunSystem makes the version decision
  // later.
  if (!s_bRunSystemFlag) {
    vSetLinkFound(s_bUnitFound);
    return;
  }
  vUnitFoundAfterRun();
}

// ------------------------------------------------------------ start-up sequence
void T_GATEWAY_vProcessStartupStatus(const U8* r) {
  // The three start-up registers are the connection mode, the other head's host status and its
  // data request. Only modes 1 to 5 enter this head's host status, but CNLC receives the raw
  // value.
  const U16 mode = U_ACCESSORY_vExtractRegister(r, 0);
  if (mode >= 1 && mode <= 5) vSetHostMode(mode);
  vSetU32(FCID("CNLC"), mode);
  T_GATEWAY_vUpdateRemoteStatus(U_ACCESSORY_vExtractRegister(r, 1));
  T_GATEWAY_vProcessRemoteDataReq(U_ACCESSORY_vExtractRegister(r, 2));
}

void T_GATEWAY_vSendStartupLocalHostStatus(void) {
  vSetHostBits(GW_HOST_PRESENT, true);
  vWatch(FCID("GPSE"));
  vWatch(FCID("GPSI"));
  BOOLEAN b = FALSE, valid = FALSE;
  // Each GPS source that is enabled and valid now sets its host bit and its bit in the source
  // mask.
  if (H_DATABASE_bFetchBoolean(FCID("GPSE"), &b, &valid) && valid && b) {
    vSetHostBits(GW_HOST_EXTERNAL_GPS, true);
    s_u32GPS_Sources |= 1u << ID_EXTERNAL_GPS;
  }
  if (H_DATABASE_bFetchBoolean(FCID("GPSI"), &b, &valid) && valid && b) {
    vSetHostBits(GW_HOST_INTERNAL_GPS, true);
    s_u32GPS_Sources |= 1u << ID_INTERNAL_GPS;
  }
  vWatch(FCID("SGPP"));
  T_GATEWAY_vCheckGpsOverride(false);
  vWatch(FCID("SSEN"));
  if (H_DATABASE_bFetchBoolean(FCID("SSEN"), &b, &valid) && valid && b) vSetHostBits(GW_HOST_DEPTH, true);
  // The start-up code makes the success of this write end the start-up sequence.
  vWriteHostStatus(GW_RSP_STARTUP_HOST_STATUS);
}

void T_GATEWAY_vEndStartupSequence(void) {
  for (FOURCHARID key : {FCID("SATX"), FCID("SATM"), FCID("SRTM"), FCID("SRTX"), FCID("SRCE"), FCID("SRDE"),
                         FCID("SRTE"), FCID("SRXE"), FCID("YSDA"), FCID("CRDA"), FCID("SDDA"), FCID("CVEW")})
    vWatch(key);
  T_GATEWAY_vInitDepthAverage();
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IDEP"), M_GATEWAY, FALSE, TRUE, TRUE);
  for (FOURCHARID key : {FCID("SBAO"), FCID("SBPO"), FCID("SBTS"), FCID("SUAT"), FCID("SUPR"), FCID("SBPA"),
                         FCID("SBVA"), FCID("CMNU"), FCID("CNLC"), FCID("NLSS")})
    vWatch(key, true);
  // The tick timer starts only when the sequence is complete, so no poll or sequence runs during
  // start-up.
  vStartTimer(FIRST_TICK_MS);
  s_eAccesoryStatus = ACCESSORY_READY;
  log_me("GATEWAY: link ready (host status 0x%04X)", (unsigned)s_arLocalHostStatus);
}

void T_GATEWAY_vProcessRevLevel(const U8* r) {
  // Bit 0x0002 of register 11 of the other head's identification marks it compatible and on line.
  // Otherwise its model, from registers 4 and 5, names it in the alarm and locks it out.
  if (U_ACCESSORY_vExtractRegister(r, 11) & 0x0002) {
    s_bRemoteOnLine = true;
    vSetFlag(FCID("RONL"), true);
    log_me("GATEWAY: other head on line");
    return;
  }
  const U32 model = U_ACCESSORY_vExtractRegister32(r, 4);
  const std::string text = sFill(
      "The software on this # is not compatible with the software on the connected # which is sharing the "
      "Conjunx.  You must upgrade the other unit to use the Conjunx.",
      pcOwnModel(), MODEL_pcFetchModelText(model));
  T_GATEWAY_NAV_vSetGatewayAlarm(text.c_str());
  s_bRemoteLockedOut = true;
  log_me("GATEWAY: other head incompatible");
}

// ------------------------------------------------------------ attention
void vClearAttention(U16 u16Bits) { vWrite1(GW_REG_ATTENTION, u16Bits, GW_RSP_CLEAR_ATTENTION, u16Bits); }

// TRUE when either this head or the other one shows the sync bit.
bool bEitherHeadSyncing(void) { return ((s_arLocalHostStatus | s_arRemoteHostStatus) & GW_HOST_SYNC) != 0; }
bool bSyncAndTakingPart(void) { return s_bSyncInProgress && T_GATEWAY_NAV_bIsParticipating(); }

void T_GATEWAY_vHandleAttnPoll(U16 a) {
  // A failed status read re-creates the pending and remote-status bits once, so the lost read is
  // retried through the normal path.
  if (s_bStatusReadOwed) {
    s_bStatusReadOwed = false;
    a |= GW_ATTN_PENDING | GW_ATTN_REMOTE_STATUS;
  }
  if (!(a & GW_ATTN_PENDING)) return;
  // The checks run in priority order, and each one that matches ends the poll. For example,
  // PENDING | ACK | REMOTE_STATUS clears only ACK, and the status waits for a later poll.
  if (a & GW_ATTN_ACK) {
    vClearAttention(GW_ATTN_ACK);
    return;
  }
  if (a & GW_ATTN_RESET) {
    vClearAttention(GW_ATTN_RESET);
    // The first reset after detection is only cleared. A later one resets the remote state and
    // restarts the link.
    if (s_bFirstReset) {
      s_bFirstReset = false;
    } else {
      log_me("GATEWAY: unexpected reset of the link accessory");
      T_GATEWAY_vResetEverythingRemote();
      T_GATEWAY_vRestartAfterReset();
    }
    return;
  }
  // The status bits are cleared before the registers they announce are
  // read, never after: a write of the other head between the read and a
  // later clear would lose its attention, and a data request or host status
  // that the other head writes only once would never be read.
  if (bSyncAndTakingPart()) {
    if (a & GW_ATTN_REMOTE_STATUS) {
      vClearAttention(GW_ATTN_REMOTE_STATUS);
      vRead(GW_REG_HOST_STATUS, 1, GW_RSP_REMOTE_STATUS, 0);
    }
    return;
  }
  s_arAttnPoll = (U16)(a & GW_ATTN_SECONDARY);
  if (s_arAttnPoll != 0) {
    // Only the status bits are cleared before the read. The other secondary bits are cleared by
    // their own handlers.
    if (s_arAttnPoll & GW_ATTN_STATUS_BITS) vClearAttention(GW_ATTN_STATUS_BITS);
    vRead(GW_REG_HOST_STATUS, GW_SECONDARY_REGISTERS, GW_RSP_SECONDARY_ATTENTION, 0);
    return;
  }
  const U16 b = (U16)(a & GW_ATTN_CLEAR);
  if (b == 0) return;
  // Bits without the storage bit are cleared at once. With the storage bit nothing is cleared
  // here, and the navigation task is told unless a sync runs.
  if (!(b & GW_ATTN_STORAGE)) {
    vClearAttention(b);
  } else if (!bEitherHeadSyncing()) {
    const U8 zero = 0;
    T_GATEWAY_NAV_vPostAttention(GW_GN_StorageStatus_Attn, &zero, 1);
  }
}

// The navigation-data attention (register 70) goes to the sharing task,
// unless a synchronisation runs on either head.
void T_GATEWAY_vProcessNDAttn(U16 v) {
  if (bEitherHeadSyncing() || v == 0) return;
  // The body is sent low byte first. For example, v = 0x1234 gives {0x34, 0x12}.
  const U8 body[2] = {(U8)v, (U8)(v >> 8)};
  T_GATEWAY_NAV_vPostAttention(GW_GN_NavData_Attn, body, 2);
}

void T_GATEWAY_vProcessGPSAttn(U16 v) {
  // Bit 0x4000 adds the accessory's GPS and bit 0x8000 removes it. Only the bit handled is
  // cleared, so when both are set, 0x8000 is handled at a later poll.
  if (v & 0x4000) {
    s_u32GPS_Sources |= 1u << ID_GATEWAY_ATTACHED_GPS;
    T_GATEWAY_vCheckGpsOverride(true);
    T_NMEA_vGPSDetectedByID(ID_GATEWAY_ATTACHED_GPS);
    vWrite1(GW_REG_GPS_ATTENTION, 0x4000, GW_RSP_CLEAR_GPS_ATTENTION, 0);
  } else if (v & 0x8000) {
    s_u32GPS_Sources &= ~(1u << ID_GATEWAY_ATTACHED_GPS);
    T_GATEWAY_vCheckGpsOverride(true);
    vSetFlag(FCID("GPSG"), false);
    vWrite1(GW_REG_GPS_ATTENTION, 0x8000, GW_RSP_CLEAR_GPS_ATTENTION, 0);
  } else if (v != 0) {
    vWrite1(GW_REG_GPS_ATTENTION, v, GW_RSP_CLEAR_GPS_ATTENTION, 0);
  }
}

void T_GATEWAY_vProcessSecondaryAttn(const U8* r) {
  // The other head's status and data request are processed first, so the attention handlers after
  // them see current values.
  T_GATEWAY_vUpdateRemoteStatus(U_ACCESSORY_vExtractRegister(r, 0));
  T_GATEWAY_vProcessRemoteDataReq(U_ACCESSORY_vExtractRegister(r, 1));
  T_GATEWAY_vProcessNDAttn(U_ACCESSORY_vExtractRegister(r, 5));
  T_GATEWAY_vProcessGPSAttn(U_ACCESSORY_vExtractRegister(r, 2));
  T_GATEWAY_vProcessBPAttn(U_ACCESSORY_vExtractRegister(r, 3));
  T_GATEWAY_vProcessDLAttn(U_ACCESSORY_vExtractRegister(r, 4));
  T_GATEWAY_vProcessTPAttn(U_ACCESSORY_vExtractRegister(r, 6));
  T_GATEWAY_vProcessDPAttn(U_ACCESSORY_vExtractRegister(r, 7));
}

// ------------------------------------------------------------ reply rule
// A read's reply must carry the registers asked for.
int nRegistersOf(U32 code) {
  // 0 disables the length check, as for writes, whose replies carry no registers.
  switch (code) {
    case GW_RSP_STARTUP_STATUS:
      return 3;
    case GW_RSP_REMOTE_IDENTIFICATION:
      return GW_IDENTIFICATION_REGISTERS;
    case GW_RSP_ATTENTION_POLL:
    case GW_RSP_REMOTE_STATUS:
      return 1;
    case GW_RSP_SECONDARY_ATTENTION:
      return GW_SECONDARY_REGISTERS;
    default:
      return 0;
  }
}

void vRetry(U32 code, U32 param) {
  // Each retry re-issues the same request with the same parameter. Codes without a case are not
  // re-sent.
  switch (code) {
    case GW_RSP_RESET:
      vWrite1(GW_REG_RESET, GW_RESET_VALUE, GW_RSP_RESET, 0);
      break;
    case GW_RSP_IDENTIFICATION:
      T_GATEWAY_vSendIdentification();
      break;
    case GW_RSP_STARTUP_STATUS:
      vRead(GW_REG_CONNECTION_MODE, 3, GW_RSP_STARTUP_STATUS, 0);
      break;
    case GW_RSP_STARTUP_HOST_STATUS:
    case GW_RSP_HOST_STATUS:
    case GW_RSP_HOST_STATUS_REQUEST:
      vWriteHostStatus(param);
      break;
    case GW_RSP_CLEAR_ATTENTION:
      vClearAttention((U16)param);
      break;
    case GW_RSP_CLEAR_ALL:
      vWrite1(GW_REG_CLEAR_ALL, (U16)param, GW_RSP_CLEAR_ALL, param);
      break;
    case GW_RSP_REMOTE_IDENTIFICATION:
      vRead(GW_REG_IDENTIFICATION, GW_IDENTIFICATION_REGISTERS, GW_RSP_REMOTE_IDENTIFICATION, param);
      break;
    case GW_RSP_SECONDARY_ATTENTION:
      vRead(GW_REG_HOST_STATUS, GW_SECONDARY_REGISTERS, GW_RSP_SECONDARY_ATTENTION, 0);
      break;
    case GW_RSP_REMOTE_STATUS:
      vRead(GW_REG_HOST_STATUS, 1, GW_RSP_REMOTE_STATUS, 0);
      break;
    case GW_RSP_DATA_REQUEST:
      vWriteDataRequest();
      break;
    default:
      break;
  }
}

void vSuccess(U32 code, U32 param, const U8* r) {
  (void)param;
  // The successes chain the start-up sequence: identification, start-up status, start-up host
  // status, ready.
  switch (code) {
    case GW_RSP_RESET:
    // A completed reset or clear-all restarts the link.
    case GW_RSP_CLEAR_ALL:
      T_GATEWAY_vRestartAfterReset();
      break;
    case GW_RSP_IDENTIFICATION:
      vRead(GW_REG_CONNECTION_MODE, 3, GW_RSP_STARTUP_STATUS, 0);
      break;
    case GW_RSP_STARTUP_STATUS:
      T_GATEWAY_vProcessStartupStatus(r);
      T_GATEWAY_vSendStartupLocalHostStatus();
      break;
    case GW_RSP_STARTUP_HOST_STATUS:
      T_GATEWAY_vEndStartupSequence();
      break;
    case GW_RSP_REMOTE_IDENTIFICATION:
      T_GATEWAY_vProcessRevLevel(r);
      break;
    case GW_RSP_ATTENTION_POLL:
      T_GATEWAY_vHandleAttnPoll(U_ACCESSORY_vExtractRegister(r, 0));
      break;
    case GW_RSP_SECONDARY_ATTENTION:
      T_GATEWAY_vProcessSecondaryAttn(r);
      break;
    case GW_RSP_REMOTE_STATUS:
      T_GATEWAY_vUpdateRemoteStatus(U_ACCESSORY_vExtractRegister(r, 0));
      break;
    default:
      break;
  }
}

void vFailure(U32 code, U32 param, ACC_COMM_ERROR eError) {
  switch (code) {
    case GW_RSP_STARTUP_HOST_STATUS:
    case GW_RSP_HOST_STATUS:
    case GW_RSP_HOST_STATUS_REQUEST:
      // The head's status must reach the other head: tried again each
      // second for as long as the link is driven.
      L_CLOCK_Sleep(HOST_STATUS_RETRY_MS);
      // Sleeps a second, then retries without limit while the accessory is accepted, which blocks
      // the task for each retry.
      if (s_bUnitFound) vWriteHostStatus(param);
      break;
    case GW_RSP_DATA_REQUEST:
      if (s_bUnitFound) vWriteDataRequest();
      break;
    case GW_RSP_SECONDARY_ATTENTION:
    case GW_RSP_REMOTE_STATUS:
      // The status read is owed to the next attention poll and not retried here.
      s_bStatusReadOwed = true;
      break;
    case GW_RSP_CLEAR_ALL:
      T_GATEWAY_vRestartAfterReset();
      break;
    case GW_RSP_RESET:
      // A reset that fails after a successful download turns the state into the fatal reset error.
      if (s_eAccesoryStatus == ACCESSORY_PROGRAMMING_SUCCESSFUL) s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_RESETING;
      break;
    case GW_RSP_ATTENTION_POLL:
      // A timed-out poll delays the next tick to TIMEOUT_TICK_MS. Other poll failures change
      // nothing.
      if (eError == ERROR_TIMEOUT && s_bUnitFound) vStartTimer(TIMEOUT_TICK_MS);
      break;
    default:
      break;
  }
}

U32* pCounterOf(U32 code) {
  if (code >= 25 && code <= 45) return &s_nGPSRetry;
  return &s_nGatewayRetry;
}

bool bHandledHere(U32 code) {
  switch (code) {
    case GW_RSP_RESET:
    case GW_RSP_IDENTIFICATION:
    case GW_RSP_STARTUP_STATUS:
    case GW_RSP_STARTUP_HOST_STATUS:
    case GW_RSP_CLEAR_ATTENTION:
    case GW_RSP_CLEAR_ALL:
    case GW_RSP_HOST_STATUS:
    case GW_RSP_REMOTE_IDENTIFICATION:
    case GW_RSP_ATTENTION_POLL:
    case GW_RSP_HOST_STATUS_REQUEST:
    case GW_RSP_SECONDARY_ATTENTION:
    case GW_RSP_REMOTE_STATUS:
    case GW_RSP_DATA_REQUEST:
      return true;
    default:
      return false;
  }
}

// Requests without a retry: the attention clears of 67-72 and the poll.
bool bNoRetry(U32 code) {
  return (code >= GW_RSP_CLEAR_GPS_ATTENTION && code <= GW_RSP_CLEAR_DEPTH_ATTENTION) ||
         code == GW_RSP_ATTENTION_POLL;
}

void vDownloadReply(MSG_SEND_2_ACCESSORY* m) {
  // Replies that arrive with no download running are freed unread.
  if (s_vpDownloadControl == nullptr) {
    U_ACCESSORY_vFreeReply(m);
    return;
  }
  const E_STATUS e = U_ACCESSORY_eProcessProgramming(s_vpDownloadControl, m);
  // Success and failure both end the download and reset the accessory, and s_bFirstReset is set
  // again only after success.
  if (e == DOWNLOAD_FAIL) {
    s_vpDownloadControl = nullptr;
    s_nGatewayRetry = 0;
    vWrite1(GW_REG_RESET, GW_RESET_VALUE, GW_RSP_RESET, 0);
    s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_REPROGRAMMING;
    log_me("GATEWAY: reprogramming failed");
  } else if (e == DOWNLOAD_SUCCESS) {
    s_vpDownloadControl = nullptr;
    s_nGatewayRetry = 0;
    s_bFirstReset = true;
    vWrite1(GW_REG_RESET, GW_RESET_VALUE, GW_RSP_RESET, 0);
    s_eAccesoryStatus = ACCESSORY_PROGRAMMING_SUCCESSFUL;
    log_me("GATEWAY: reprogramming done");
  }
}

}  // namespace

// The reply rule shared with the sensor sequences: TRUE when the request
// succeeded or was sent again, FALSE when it failed for good (the failure
// step then runs). Busy is asked again without limit. The message is freed.
bool T_GATEWAY_bHandleResponse(MSG_SEND_2_ACCESSORY* m, U32* pu32Counter, void (*pfnRetry)(U32, U32),
                               void (*pfnSuccess)(U32, U32, const U8*), void (*pfnFailure)(U32, U32, ACC_COMM_ERROR),
                               int nRegisters) {
  static constexpr ACC_REPLY_RULE rule = {FAILURES_ALLOWED, 0};
  const U32 code = m->private1, param = m->private2;
  const ACC_COMM_ERROR error = m->error;
  // Busy is asked again without limit, and other failures count toward FAILURES_ALLOWED.
  const ACC_REPLY_VERDICT verdict = U_ACCESSORY_eJudgeReply(m, nRegisters, rule, pu32Counter, nullptr);
  if (verdict == ACC_REPLY_GOOD) {
    if (pfnSuccess != nullptr) pfnSuccess(code, param, m->pu8Receive);
    U_ACCESSORY_vFreeReply(m);
    return true;
  }
  if (nRegisters > 0 && U_ACCESSORY_bTransmitGood(m))
    log_me("GATEWAY: short reply to request %u (%u bytes)", (unsigned)code, (unsigned)m->u32RxCount);
  // The byte after the address and function is logged as the exception, but only for a reply with
  // no bus error and at least three bytes.
  const U8 exception = error == ERROR_NO_ERROR && m->pu8Receive != nullptr && m->u32RxCount >= 3 ? m->pu8Receive[2] : 0;
  U_ACCESSORY_vFreeReply(m);
  if (verdict == ACC_REPLY_AGAIN) {
    // Without a retry step, the request counts as handled even though it is not sent again.
    if (pfnRetry == nullptr) return true;
    L_CLOCK_Sleep(RETRY_WAIT_MS);
    pfnRetry(code, param);
    return true;
  }
  L_CLOCK_Sleep(RETRY_WAIT_MS);
  log_me("GATEWAY: request %u failed (bus %d, exception %u)", (unsigned)code, (int)error, (unsigned)exception);
  if (pfnFailure != nullptr) pfnFailure(code, param, error);
  return false;
}

namespace {

void T_GATEWAY_vHandleRx(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1;
  // Replies that arrive while the accessory is not found are freed without being judged, whatever
  // their code.
  if (s_eAccesoryStatus == ACCESSORY_NOT_FOUND) {
    U_ACCESSORY_vFreeReply(m);
    return;
  }
  if (code == GW_RSP_DOWNLOAD) {
    vDownloadReply(m);
  } else if (bHandledHere(code)) {
    (void)T_GATEWAY_bHandleResponse(m, pCounterOf(code), bNoRetry(code) ? nullptr : &vRetry, &vSuccess,
                                    &vFailure, nRegistersOf(code));
  } else if (code >= GW_RSP_CLEAR_GPS_ATTENTION && code <= GW_RSP_CLEAR_DEPTH_ATTENTION) {
    (void)T_GATEWAY_bHandleResponse(m, pCounterOf(code), nullptr, nullptr, nullptr, 0);
  } else if (!T_GATEWAY_bHandleSensorReply(m) && !T_GATEWAY_bHandleRelayReply(m)) {
    U_ACCESSORY_vFreeReply(m);
  }
}

// ------------------------------------------------------------ key changes
void T_GATEWAY_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U16 oldHost = s_arLocalHostStatus, oldRequest = s_u16LocalDataRequest;
  const U32 v = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FCID("CNLC"):
      // Only modes 1 to 4 from CNLC enter this head's host status.
      if (v >= 1 && v <= 4) vSetHostMode(v);
      break;
    case FCID("NLSS"):
      s_bSyncInProgress = v != 0;
      vSetHostBits(GW_HOST_SYNC, v != 0);
      // When the sync bit was already at the new value, the host status is written anyway. When it
      // changed, the final vWriteChanges writes it.
      if (s_bUnitFound && s_arLocalHostStatus == oldHost) vWriteHostStatus(GW_RSP_HOST_STATUS);
      break;
    case FCID("CCST"):
      s_u32SystemState = v;
      break;
    case FCID("CMNU"):
      // Menu changes matter only on a full connection: opening a menu sends the remote menu block,
      // and closing all menus releases it. s_eCurrentMenu follows every change either way.
      if (v != s_eCurrentMenu && s_tRemoteConnection == CONJUNX_CONNECT_FULL) {
        if (s_eCurrentMenu == 0 && v != 0) (void)U_CONJUNX_u16SendRemoteMenuBlock(TRUE);
        if (s_eCurrentMenu != 0 && v == 0) (void)U_CONJUNX_u16SendRemoteMenuBlock(FALSE);
      }
      s_eCurrentMenu = v;
      break;
    case FCID("CVEW"):
      // Bit 0x08 of the data request is set in the GPS cartography diagnostic view only when one
      // of bits 0x07 is already set. Any other view clears it.
      if (v == DIAGNOSTIC_GPS_CARTOGRAPHY) {
        if (s_u16LocalDataRequest & 0x07) s_u16LocalDataRequest |= 0x08;
      } else {
        s_u16LocalDataRequest &= (U16)~0x08;
      }
      break;
    case FCID("SFEF"):
      if (m->bValid && v != 0) {
        T_GATEWAY_vRemoveConjunx(false);
        vSetFlag(FCID("NLEF"), true);
      }
      break;
    default:
      T_GATEWAY_vHandleSensorKey(m);
      break;
  }
  // Whatever the key, changed host bits or data request bits reach the accessory in one write.
  if (s_bUnitFound) vWriteChanges(oldHost, oldRequest);
}

void T_GATEWAY_vSetDefaultSettings(bool bForce) {
  if (bForce) {
    for (FOURCHARID key : {FCID("NLEF"), FCID("SRDE"), FCID("SRTE"), FCID("SRXE")}) vSetFlag(key, false);
    vSetFlag(FCID("SRCE"), true);
    // After the forced flags, SNLF, SGNC and SGSQ are kept in the point-of-sale state and while
    // the accessory is accepted.
    if (s_u32SystemState == STATE_POINT_OF_SALE || s_bUnitFound) return;
    vSetFlag(FCID("SNLF"), false);
    vSetU32(FCID("SGNC"), 0);
    vSetU32(FCID("SGSQ"), 0);
    return;
  }
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SNLF"), FALSE, P_DEFAULT_SETTING);
  (void)H_DATABASE_bUpdateValueU32(FCID("SGNC"), 0, P_DEFAULT_SETTING);
  (void)H_DATABASE_bUpdateValueU32(FCID("SGSQ"), 0, P_DEFAULT_SETTING);
}

void T_GATEWAY_vSetupDatabaseItems(void) {
  struct KEY {
    FOURCHARID key;
    U32 value;
    DB_TEXT_RECORD text;
  };
  // CNLC starts at CONJUNX_CONNECT_UNKNOWN and every other key at 0. Keys that already hold a
  // value keep it.
  const KEY keys[] = {{FCID("CNLC"), CONJUNX_CONNECT_UNKNOWN, s_txtConnectionMode},
                      {FCID("NLSS"), 0, nullptr},
                      {FCID("SGNC"), 0, nullptr},
                      {FCID("SGSQ"), 0, nullptr},
                      {FCID("RMNU"), 0, nullptr},
                      {FCID("RNLC"), 0, nullptr},
                      {FCID("RONL"), 0, nullptr},
                      {FCID("NLUF"), 0, nullptr},
                      {FCID("SNLF"), 0, nullptr},
                      {FCID("SRDE"), 0, nullptr},
                      {FCID("SRTE"), 0, nullptr},
                      {FCID("SRXE"), 0, nullptr},
                      {FCID("SRCE"), 0, nullptr},
                      {FCID("GPSG"), 0, nullptr},
                      {FCID("NLEF"), 0, nullptr}};
  for (const KEY& k : keys) {
    DB_DATA_TYPE v{};
    v.u32Val = k.value;
    DB_ATTRIBUTES a{};
    a.ppcText = k.text;
    a.u32TimeOut = DB_NO_TIMEOUT;
    H_DATABASE_vReadOrSetDefault(k.key, &v, P_NORMAL, &a);
  }
  // SNLF, SGNC and SGSQ then get their default-setting values.
  T_GATEWAY_vSetDefaultSettings(false);
}

void T_GATEWAY_vHandleEraseConjunx(void) {
  // The clear-all value is passed as the parameter too, so a retry writes it again. Its success
  // restarts the link.
  vWrite1(GW_REG_CLEAR_ALL, GW_CLEAR_ALL_VALUE, GW_RSP_CLEAR_ALL, GW_CLEAR_ALL_VALUE);
  T_GATEWAY_vResetEverythingRemote();
  s_bFirstReset = true;
}

void T_GATEWAY_vHandleLocalSyncStatus(U8 u8Status) {
  s_bSyncInProgress = u8Status != 0;
  vSetHostBits(GW_HOST_SYNC, u8Status != 0);
  // Written even when the bit did not change.
  vWriteHostStatus(GW_RSP_HOST_STATUS);
}

void vHandleGatewayData(GATEWAY_DATA_MESSAGE* m) {
  if (s_bUnitFound) {
    if (m->datatype == GW_ND_Erase_Conjunx) {
      T_GATEWAY_vHandleEraseConjunx();
    } else if (m->datatype == GW_ND_Local_SyncStatus && m->gwdata != nullptr) {
      T_GATEWAY_vHandleLocalSyncStatus(*m->gwdata);
    } else {
      T_GATEWAY_vHandleLocalData(m);
    }
  } else {
    T_GATEWAY_vHandleLocalData(m);
  }
  // The data is freed and its pointer nulled before the message itself is dumped.
  H_MEMORY_vFree(m->gwdata);
  m->gwdata = nullptr;
}

void vRunSystem(void) {
  s_bRunSystemFlag = true;
  s_mboxAccTsk = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
  // Makes the version decision that was deferred while the system was not yet running.
  if (s_eAccesoryStatus == ACCESSORY_FOUND) vUnitFoundAfterRun();
}

}  // namespace

}  // namespace gateway

using namespace gateway;

void T_GATEWAY_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TX03"), M_GATEWAY, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    // Each registration returning TRUE is treated as taken by someone else and is fatal.
    FATAL_ERROR("Somebody else registered the Gateway Task Maibox");
  }
  if (H_DATABASE_bUpdateEverythingU32(FCID("XX03"), M_GATEWAY, P_NORMAL, D_MAILBOX, s_txtConjunx, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Gateway Accessory");
  }
  if (s_pclkblk == nullptr) s_pclkblk = L_TIMER_Allocate();
  if (s_pclkblk == nullptr) FATAL_ERROR("No Timers");
  T_GATEWAY_vSetupDatabaseItems();
  vWatch(FCID("CCST"));
  s_u32SystemState = ACC_u32Fetch(FCID("CCST"), 1);
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  // Starts from GW_HOST_INITIAL without its start bits, with 0x0080 set.
  s_arLocalHostStatus = (U16)((GW_HOST_INITIAL & ~GW_HOST_START_BITS) | 0x0080);
  s_u16LocalDataRequest = s_u16RemoteDataRequest = 0;
  s_bRunSystemFlag = false;
  s_bUnitFound = false;
  s_bConjunxMenu = false;
  s_bFirstReset = true;
  s_u32GPS_Sources = 0;
  s_arDeviceChangeStatus = 0;
  s_u32TimerCtr = 0;
  s_bStatusReadOwed = false;
  s_mboxAccTsk = M_GATEWAY;
  s_arRemoteHostStatus = 0;  // so that the reset below takes effect
  T_GATEWAY_vResetEverythingRemote();
  T_GATEWAY_vInitSensors();
}

void T_GATEWAY_vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      vStopTimer();
      break;
    case CMD_ID_NEW_DATA:
      T_GATEWAY_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_GATEWAY_vSetDefaultSettings(true);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_UNIT_FOUND: {
      const auto* m = static_cast<const MSG_UNIT_FOUND*>(pMsg);
      if (m->state) {
        s_u16SoftwareVersion = m->versionSoftware;
        s_u16UnitType = m->unittype;
      }
      T_GATEWAY_vHandleUnitFound(m->state);
      break;
    }
    case CMD_ID_SEND_2_ACCESSORY:
      T_GATEWAY_vHandleRx(static_cast<MSG_SEND_2_ACCESSORY*>(pMsg));
      // Returns without dumping, because every reply path frees the reply.
      return;
    case CMD_ID_GATEWAY_DATA:
      vHandleGatewayData(static_cast<GATEWAY_DATA_MESSAGE*>(pMsg));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

void T_GATEWAY_vHandleTimer(void) {
  // A requested restart takes this whole tick.
  if (s_bRestartRequested.exchange(false)) {
    T_GATEWAY_vRestartAfterReset();
    return;
  }
  if (!s_bUnitFound) return;
  ++s_u32TimerCtr;
  T_GATEWAY_vUpdateDepthAverage();
  // Each tick runs one thing in this priority: device change, attention poll during a sync, send
  // sequence, receive sequence.
  if (s_arDeviceChangeStatus != 0) {
    T_GATEWAY_vHandleDeviceChange();
  } else if (bSyncAndTakingPart()) {
    T_GATEWAY_vSendAttnPoll();
  } else if ((s_u16RemoteDataRequest != 0 || T_GATEWAY_bRelayWantsSend()) && !s_bRemoteLockedOut) {
    // A downrigger command, configuration or zone alarm of this head goes
    // out also when the other head asks for no data: a command given here
    // for the other head's controller would otherwise never leave.
    T_GATEWAY_vStartRemoteSendSequence();
  } else {
    // The receive sequence runs also while the other head is locked out.
    T_GATEWAY_vStartRemoteReceiveSequence();
  }
}

void T_GATEWAY_vTask(void) {
  T_GATEWAY_vInit();
  static const SEMA s_waitList[] = {SEMA_MBOX_GATEWAY, SEMA_TIMER_GATEWAY, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_GATEWAY) {
      T_GATEWAY_vHandleTimer();
    } else if (fired == SEMA_MBOX_GATEWAY) {
      while (void* pMsg = L_MBOX_Receive(M_GATEWAY)) T_GATEWAY_vHandleMessage(pMsg);
    } else {
      log_me("GATEWAY: cannot wait on its semaphores (%d)", (int)fired);
      // Waits a second before trying again, so a failing wait does not spin.
      L_CLOCK_Sleep(1000);
    }
  }
}

U32 T_GATEWAY_u32AccessoryStatus(void) { return s_eAccesoryStatus; }
U16 T_GATEWAY_u16LocalHostStatus(void) { return s_arLocalHostStatus; }
U16 T_GATEWAY_u16RemoteHostStatus(void) { return s_arRemoteHostStatus; }
BOOLEAN T_GATEWAY_bUnitFound(void) { return s_bUnitFound ? TRUE : FALSE; }
BOOLEAN T_GATEWAY_bRemoteOnLine(void) { return s_bRemoteOnLine ? TRUE : FALSE; }
BOOLEAN T_GATEWAY_bRemoteLockedOut(void) { return s_bRemoteLockedOut ? TRUE : FALSE; }
// Group navigation data is reported as unsupported for both heads.
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void) { return FALSE; }
BOOLEAN T_GATEWAY_bRemoteSupportGroupNavData(void) { return FALSE; }
