// The radar client task (see t_radar_client.h).
#include "source/radar/t_radar_client.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <cmath>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/l_repeat.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/platform/platform.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar.h"
#include "source/radar/u_radar.h"
#include "source/radar/u_radar_server.h"

namespace {

// The heartbeat period. Once run-system has come, each tick runs join, register and serve.
constexpr U32 NETWORK_TICK_MS = 10000;
// A transmitting client in a radar view that gets no sweep for this long leaves and rejoins the
// group. The check runs on the 10 s tick, so it acts between 30 and 40 s after the last sweep.
constexpr U64 SILENCE_MS = 30000;
constexpr U32 SEND_TIMEOUT_MS = 1000;
// The buffer size for the dotted addresses and the group text.
constexpr U32 GROUP_TEXT = 24;

// ---------------------------------------------------------------- state
// Local copies of the radar settings as the master last sent them (this
// task only).
RADAR_LOCAL_SETTINGS s_local;
// Each flag is set when its key comes from the master. The sector blank goes out once both are
// set, and then both are cleared.
bool s_bSectorStartSet = false;
bool s_bSectorEndSet = false;
// Used only on this task's thread.
U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
U32 s_u32CurrentView = 0;
U32 s_u32SystemState = 0;

// The link.
std::atomic<U32> s_u32MasterIp{0};
GMSG_ADDRESS s_masterAddress;
// Set only by a register request that went out. Setting changes are sent only while it is TRUE.
bool s_bMasterAddressKnown = false;
char s_acGroup[GROUP_TEXT] = "";
U32 s_u32MasterUnitState = 0;
U64 s_u64LastPacketMs = 0;  // 0 = none
std::atomic<bool> s_bMulticastJoined{false};
bool s_bMailboxRegistered = false;
std::atomic<bool> s_bRegisteredWithMaster{false};
// Set on leaving a master. The next join, or finding that this unit is the master, signals the
// restart to the radar view task once.
bool s_bRadarRestartTransmissionMessage = false;
// FALSE until T_RADAR_CLIENT_vInit ends. Network mail handled before then is skipped.
bool s_bStarted = false;
bool s_bRunSystem = false;
// The position last forwarded, -1 before any, so the first sweep always passes the repeat check.
S32 s_s32LastPosition = -1;
TIMER_INFO* s_pNetworkTimer = nullptr;
TIMER_INFO* s_pTimedTimer = nullptr;

// Milliseconds plus one, so the result is never 0, which s_u64LastPacketMs keeps for "no sweep".
U64 s_u64NowMs(void) { return PLATFORM_u64MonotonicNs() / 1000000ull + 1; }

void s_vWriteU32(FOURCHARID key, U32 value) {
  (void)H_DATABASE_bUpdateEverythingU32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void s_vWriteFloat(FOURCHARID key, F32 value) {
  (void)H_DATABASE_bUpdateEverythingFloat(key, value, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
}
void s_vWriteBoolean(FOURCHARID key, BOOLEAN value) {
  (void)H_DATABASE_bUpdateEverythingBoolean(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// ---------------------------------------------------------------- timers
void s_vCancelTimer(TIMER_INFO** timer) {
  // A null timer is skipped and the pointer is cleared after release, so a second call does
  // nothing.
  if (*timer == nullptr) return;
  (void)L_TIMER_Stop(*timer);
  (void)L_TIMER_Release(*timer);
  *timer = nullptr;
}
void s_vStartNetworkTimer(void) {
  // Started once, as a periodic timer that fires after 10 s and every 10 s after that.
  if (s_pNetworkTimer != nullptr) return;
  s_pNetworkTimer = L_TIMER_Allocate();
  if (s_pNetworkTimer == nullptr) FATAL_ERROR("T_RADAR_CLIENT_vStart Timer Client Network Timer- Out of timers");
  (void)L_TIMER_Start(s_pNetworkTimer, NETWORK_TICK_MS, NETWORK_TICK_MS, SEMA_TIMER_RADAR_CLIENT_HB);
}
// The one-shot timer of timed transmission, restarted for each phase.
void s_vRestartTimedTimer(U32 ms, const char* fatal) {
  // Allocated once and then reused. A running timer is stopped first, and the repeat of 0 makes it
  // fire once per phase.
  if (s_pTimedTimer == nullptr) {
    s_pTimedTimer = L_TIMER_Allocate();
    if (s_pTimedTimer == nullptr) FATAL_ERROR(fatal);
  } else {
    (void)L_TIMER_Stop(s_pTimedTimer);
  }
  (void)L_TIMER_Start(s_pTimedTimer, ms, 0, SEMA_TIMER_RADAR_CLIENT_XMIT);
}

// ---------------------------------------------------------------- settings
void s_vResetLocalItems(void) {
  U_RADAR_vReadLocalSettings(&s_local);
  BOOLEAN b = FALSE;
  // A failed fetch reads as FALSE for either flag.
  s_local.bTransmissionOn = H_DATABASE_bFetchBoolean(FCID("CRXM"), &b, nullptr) && b ? TRUE : FALSE;
  b = FALSE;
  s_local.bTimedPhase = H_DATABASE_bFetchBoolean(FCID("CRXT"), &b, nullptr) && b ? TRUE : FALSE;
}

void s_vSetDefaults(BOOLEAN bFactory) {
  // Rewrites the default settings and the local gain and STC tables, then reloads the local copy
  // from the database.
  U_RADAR_vWriteDefaultSettings(bFactory, s_local.au32GainTable, s_local.au32STCTable);
  s_vResetLocalItems();
}

void s_vSetRadarState(U32 state) {
  log_me("RADAR CLIENT: radar state %s", RADAR_pcStateName(state));
  s_eRadarState = state;
  // The state goes to both keys.
  s_vWriteU32(FCID("CRSE"), state);
  s_vWriteU32(FCID("IRDR"), state);
}

// ---------------------------------------------------------------- to the data task
void s_vSendSectorBlankToRadarData(U32 start, U32 end) {
  auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  m->u32SectorBlankStart = start;
  m->u32SectorBlankEnd = end;
  // A failed send leaves the message with this task, which frees it. After a successful send the
  // radar data task owns it.
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void s_vSendToRadarData(const U8* packet, const RADAR_SWEEP_INFO& head) {
  // Without waiting: a picture task that falls behind loses sweeps, the
  // client's settings go on.
  auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_RADAR_DATA)));
  // The sweep is only noted and dropped; the static L_REPEAT persists across drops.
  if (m == nullptr) {
    static L_REPEAT s_noBlock;
    (void)L_REPEAT_bNote(&s_noBlock, "T_RADAR_CLIENT: no memory, sweep dropped");
    return;
  }
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  // The step out of 4096 per revolution: 2048 sweeps give 2 and 1024 give 4. The caller has
  // checked position < per-revolution, so the divisor is at least 1.
  m->u32Step = 4096 / head.u32PerRevolution;
  m->u32SweepPosition = head.u32Position;
  m->u32DataLen = head.u32Useful;
  m->u32SweepsPerRevolution = head.u32PerRevolution;
  m->u32SweepsPerPacket = head.u32Count;
  m->u32RangeIdx = s_local.u32RangeIndex;
  m->u32Gain = s_local.u32Gain;
  memcpy(m->u32Data, packet, head.u32Useful);
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

bool s_bInRadarView(void) { return RADAR_bIsRadarViewNumber(s_u32CurrentView); }

// ---------------------------------------------------------------- to the master
void s_vTraceMaster(const char* what) {
  const U32 ip = s_u32MasterIp.load();
  // The lowest byte prints first, so 0x0A01A8C0 prints as 192.168.1.10.
  log_me("RADAR CLIENT: %s %u.%u.%u.%u", what, ip & 0xFF, ip >> 8 & 0xFF, ip >> 16 & 0xFF, ip >> 24);
}

// A register (flag 1) or unregister (0) request to the master's port 50112;
// TRUE when it went out.
bool s_bRequest(U32 flag) {
  // With no master known, no request is made and the result is FALSE.
  if (s_u32MasterIp.load() == 0) return false;
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, s_u32MasterIp.load(), RADAR_SERVER_TCP_PORT);
  const radarRequestDataType body{flag, U_RADAR_u32Fetch("SMAC", 0)};
  const bool sent = U_GMSG_bSendMsgNoWaitAsync(M_RADAR_CLIENT, &to, GMSG_ID_RADAR_REQUEST_DATA,
                                               &DT_RADAR_REQUEST_DATA, &body, 0, SEND_TIMEOUT_MS) != FALSE;
  // Only a register that went out fixes the address that setting changes go to. An unregister
  // leaves it as it is.
  if (sent && flag != 0) {
    s_masterAddress = to;
    s_bMasterAddressKnown = true;
  }
  return sent;
}

bool s_bRegisterForNetworkData(void) {
  const bool sent = s_bRequest(1);
  s_vTraceMaster(sent ? "registered with the radar master at" : "register request failed to the radar master at");
  return sent;
}

void s_vUnregisterForNetworkData(void) {
  if (s_u32MasterIp.load() == 0) return;
  const bool sent = s_bRequest(0);
  s_vTraceMaster(sent ? "unregistered from the radar master at" : "unregister request failed to the radar master at");
}

void s_vSendSettingToRadarServer(FOURCHARID key, U32 bits, BOOLEAN valid) {
  char name[5];
  U_RADAR_vKeyText(key, name);
  // Without a master address the change is only logged, not kept for later.
  if (!s_bMasterAddressKnown) {
    log_me("RADAR CLIENT: %s changed without a radar master to tell", name);
    return;
  }
  const RADAR_SETTING_CHANGE body{CMD_ID_RADAR_SETTING_CHANGE, key, bits, valid};
  const bool sent = U_GMSG_bSendMsgNoWaitAsync(M_RADAR_CLIENT, &s_masterAddress, GMSG_ID_RADAR_SETTING_CHANGE,
                                               &DT_RADAR_SETTING_CHANGE, &body, 0, SEND_TIMEOUT_MS) != FALSE;
  log_me("RADAR CLIENT: %s 0x%X %s the radar master", name, (unsigned)bits, sent ? "sent to" : "not sent to");
}

// ---------------------------------------------------------------- network
const GMSG_MAP_INFO s_RADAR_CLIENT_MsgMapInfo[] = {
    {GMSG_ID_RADAR_SETTING_CHANGE, &T_RADAR_CLIENT_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Records the multicast membership, which T_RADAR_CLIENT_u32Link and
// T_RADAR_CLIENT_vSetupNetworkInterface read.
void s_vSync(bool joined) { s_bMulticastJoined = joined; }

void s_vLeaveMaster(void) {
  // The unregister goes first, while the master's address is still set. The mailbox and group
  // follow, and only then are the address and flags cleared.
  s_vUnregisterForNetworkData();
  (void)U_GMSG_bUnregisterMailbox(M_RADAR_CLIENT);
  (void)T_SLP_CLIENT_bRegisterForRadarMulticast(s_acGroup, RADAR_MULTICAST_PORT, FALSE);
  s_vSync(false);
  s_bRegisteredWithMaster = false;
  s_bMailboxRegistered = false;
  s_bMasterAddressKnown = false;
  s_u32MasterIp = 0;
  // The silence of the next master counts from its own first sweep: a time
  // kept from this one would have the group left and joined again at the
  // first tick after registering.
  s_u64LastPacketMs = 0;
  // The next join, or finding that this unit is master, makes the radar view task stop
  // transmission and show the restart notice if it was active.
  s_bRadarRestartTransmissionMessage = true;
  log_me("RADAR CLIENT: left the radar master, group %s", s_acGroup);
}

void s_vRestartMessage(void) {
  // Signals once per leave.
  if (!s_bRadarRestartTransmissionMessage) return;
  (void)L_SEMA_Signal(SEMA_RADAR_RESTART_TRANSMIT);
  s_bRadarRestartTransmissionMessage = false;
}

void s_vJoin(void) {
  // The address is cleared on each attempt and is set again only by the next register that goes
  // out.
  s_bMasterAddressKnown = false;
  // With no network address, a unit in normal run that is transmitting stops and reports the radar
  // as not present.
  if (!T_ETHERNET_bIsAddressReady()) {
    if (s_u32SystemState == STATE_NORMAL_RUN && s_local.bTransmissionOn) {
      RADAR_vToggleStopTransmission();
      s_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    }
    return;
  }
  // This unit is the master: there is no group to join, but a pending restart signal still goes
  // out.
  if (T_SLP_CLIENT_bIsRadarMaster(nullptr)) {
    s_vRestartMessage();
    return;
  }
  char server[GROUP_TEXT] = "";
  char group[GROUP_TEXT] = "";
  U32 state = 0;
  // No master service found: the join is tried again at the next tick.
  if (!T_SLP_CLIENT_bFindRadarMasterService(server, group, &state)) return;
  char own[GROUP_TEXT] = "";
  (void)T_ETHERNET_vGetIPAddress(own);
  // A master service at this unit's own address is not joined.
  if (strcmp(server, own) == 0) return;
  // The master's address and group come from another unit: both must be
  // addresses (a malformed one reads as "0.0.0.0").
  const U32 ip = T_RADAR_CLIENT_u32MakeIpFromString(server);
  const U32 groupIp = T_RADAR_CLIENT_u32MakeIpFromString(group);
  if (ip == 0 || groupIp == 0) {
    log_me("RADAR CLIENT: radar master at \"%s\" with group \"%s\" has no usable address, ignored", server, group);
    return;
  }
  s_vRestartMessage();
  // The GMSG mailbox is registered once. A failure is logged and the join goes on.
  if (!s_bMailboxRegistered) {
    if (U_GMSG_bRegisterMailbox(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT, s_RADAR_CLIENT_MsgMapInfo,
                                RADAR_CLIENT_TCP_PORT)) {
      s_bMailboxRegistered = true;
    } else {
      log_me("T_RADAR_CLIENT: network interface not set up");
    }
  }
  // The group is copied, cut to fit GROUP_TEXT.
  snprintf(s_acGroup, sizeof s_acGroup, "%s", group);
  s_u32MasterUnitState = state;
  s_u32MasterIp = ip;
  // The silence counts from the join: a group whose sweeps never come is
  // joined again after it, as one that falls silent.
  s_u64LastPacketMs = s_u64NowMs();
  (void)T_SLP_CLIENT_bRegisterForRadarMulticast(s_acGroup, RADAR_MULTICAST_PORT, TRUE);
  s_vSync(true);
  log_me("RADAR CLIENT: radar master found at %s, group %s joined", server, s_acGroup);
}

void s_vServe(void) {
  const U64 now = s_u64NowMs();
  const U64 last = s_u64LastPacketMs;
  // The client leaves when this unit has become the master, when the service is gone, or when the
  // service names another group.
  bool leave = T_SLP_CLIENT_bIsRadarMaster(nullptr) != FALSE;
  if (!leave) {
    char server[GROUP_TEXT] = "";
    char group[GROUP_TEXT] = "";
    U32 state = 0;
    leave = !T_SLP_CLIENT_bFindRadarMasterService(server, group, &state) || strcmp(group, s_acGroup) != 0;
  }
  if (leave) {
    s_vLeaveMaster();
    return;
  }
  // Example: last sweep at 100000 ms and a tick at 131000 gives 31000 > 30000, so the group is
  // rejoined and counting starts again from now. A last time of 0 skips the check.
  if (s_local.bTransmissionOn && last != 0 && now - last > SILENCE_MS && s_bInRadarView()) {
    log_me("RADAR CLIENT: no sweeps for %u s, group %s joined again", (unsigned)(SILENCE_MS / 1000), s_acGroup);
    (void)T_SLP_CLIENT_bRegisterForRadarMulticast(s_acGroup, RADAR_MULTICAST_PORT, FALSE);
    (void)T_SLP_CLIENT_bRegisterForRadarMulticast(s_acGroup, RADAR_MULTICAST_PORT, TRUE);
    s_u64LastPacketMs = now;
  }
}

// ---------------------------------------------------------------- keys
// The 19 settings a user changes here and the master carries out.
void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID k = m->FourCharId;
  const U32 v = m->dbValue.u32Val;
  // The current view is only recorded, for the sweep filter and the silence check.
  if (k == FCID("CVEW")) {
    s_u32CurrentView = v;
    return;
  }
  // A change of CRXM or CRXT gives the good click before any other check.
  if (k == FCID("CRXM") || k == FCID("CRXT")) (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  if (!U_RADAR_bIsSharedSetting(k)) return;
  // A value is sent only when it differs from the master's last one in s_local. The master's own
  // changes update s_local before the database write, so that write comes back equal and is not
  // sent back.
  bool changed = false;
  U32 bits = v;
  if (U_RADAR_bIsFloatSetting(k)) {
    const F32 f = m->dbValue.fVal;
    // CRRG is compared with fRange and any other float setting with fParkDegrees. The float is
    // sent as its bits.
    changed = f != (k == FCID("CRRG") ? s_local.fRange : s_local.fParkDegrees);
    bits = U_RADAR_u32FloatBits(f);
  } else if (k == FCID("CRXM") || k == FCID("CRXT")) {
    // Only the low byte of a transmission flag is compared and sent.
    const U8 flag = (U8)v;
    bits = flag;
    changed = flag != (k == FCID("CRXM") ? s_local.bTransmissionOn : s_local.bTimedPhase);
  } else {
    static const struct {
      FOURCHARID key;
      const U32* local;
    } s_aLocal[] = {{FCID("SRHA"), &s_local.u32HeadingAdjust}, {FCID("SRMB"), &s_local.u32MainBang},
                    {FCID("SRSB"), &s_local.u32SectorStart},   {FCID("SRSE"), &s_local.u32SectorEnd},
                    {FCID("SRFC"), &s_local.u32FTC},           {FCID("CRSC"), &s_local.u32STC},
                    {FCID("SRTD"), &s_local.u32TriggerDelay},  {FCID("CRGN"), &s_local.u32Gain},
                    {FCID("SRTP"), &s_local.u32StandbyPeriod}, {FCID("SRIR"), &s_local.u32InterferenceRejection},
                    {FCID("SRTR"), &s_local.u32TransmitPeriod}, {FCID("CRAT"), &s_local.u32AutoTune},
                    {FCID("SRCT"), &s_local.u32CoarseTune},    {FCID("SRFT"), &s_local.u32FineTune},
                    {FCID("CRMT"), &s_local.u32ManualTune}};
    // A shared key missing from this table stays unchanged and is never sent.
    for (const auto& l : s_aLocal) {
      if (l.key == k) changed = v != *l.local;
    }
  }
  if (changed) s_vSendSettingToRadarServer(k, bits, m->bValid);
}

// ---------------------------------------------------------------- timed
void s_vTimedTransmissionTimer(void) {
  // Once the timer is cancelled (CRXT off or shutdown), a late signal ends the cycle.
  if (s_pTimedTimer == nullptr) return;
  // The phases alternate. Phase TRUE shows the standby note, runs the standby period (5 gives 5000
  // ms) and turns transmission off. Phase FALSE hides the note, runs the transmit period and turns
  // transmission on.
  RADAR_vLoadStandbyMessageLayer(s_local.bTimedPhase);
  s_vRestartTimedTimer((s_local.bTimedPhase ? s_local.u32StandbyPeriod : s_local.u32TransmitPeriod) * 1000,
                       "T_RADAR_CLIENT Timed Transmission - Out of timers");
  const BOOLEAN phase = s_local.bTimedPhase;
  s_local.bTimedPhase = !phase;
  s_local.bTransmissionOn = !phase;
}

void s_vShutdown(void) {
  // The unregister goes first, while the master's address is known. The group is left only when it
  // was joined.
  s_vUnregisterForNetworkData();
  if (s_bMulticastJoined) (void)T_SLP_CLIENT_bRegisterForRadarMulticast(s_acGroup, RADAR_MULTICAST_PORT, FALSE);
  s_vSync(false);
  s_vCancelTimer(&s_pNetworkTimer);
  s_vCancelTimer(&s_pTimedTimer);
}

void s_vHandleMail(void* p) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
  switch (g->Cmd) {
    case CMD_ID_GMSG_RECEIVE: {
      auto* r = static_cast<MSG_GMSG_RECEIVE*>(p);
      // Before start the message is skipped unread.
      if (s_bStarted) {
        (void)U_GMSG_bHandleReceive(r);
      } else {
        (void)U_GMSG_bSkipReceive(r);
      }
      // Returns here so the mail is not dumped a second time below.
      H_MEMORY_vDumpMail(p);  // the message layer freed what it read, not the mail
      return;
    }
    case CMD_ID_SUDP_IN_RECEIVE: {
      auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(p);
      U8* body = m->cpMessageBody;
      // The body is taken out of the mail before the mail is dumped.
      // T_RADAR_CLIENT_vHandleReceiveSUDP frees it, or it is freed here before start.
      m->cpMessageBody = nullptr;
      if (s_bStarted) {
        T_RADAR_CLIENT_vHandleReceiveSUDP(body, m->u32MessageLength);
      } else if (body != nullptr) {
        H_MEMORY_vFree(body);
      }
      break;
    }
    case CMD_ID_SHUTDOWN:
      s_vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(p));
      break;
    case CMD_ID_RESET_POS:
      s_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_bRunSystem = true;
      s_u32SystemState = U_RADAR_u32Fetch("CCST", 0);
      // The network starts only in normal run, simulation and point of sale. Other states leave
      // the heartbeat off.
      if (s_u32SystemState == STATE_NORMAL_RUN || s_u32SystemState == STATE_SIMULATION ||
          s_u32SystemState == STATE_POINT_OF_SALE) {
        T_RADAR_CLIENT_vSetupNetworkInterface();
        s_vStartNetworkTimer();
      }
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(p);
}

}  // namespace

// ---------------------------------------------------------------- outside
U32 T_RADAR_CLIENT_u32Link(void) {
  // Three answers: not joined, joined, or joined and registered with the master.
  if (!s_bMulticastJoined) return RADAR_CLIENT_NOT_JOINED;
  return s_bRegisteredWithMaster ? RADAR_CLIENT_REGISTERED : RADAR_CLIENT_JOINED;
}
U32 T_RADAR_CLIENT_u32MasterIp(void) { return s_u32MasterIp.load(); }

U32 T_RADAR_CLIENT_u32MakeIpFromString(const char* text) {
  U32 ip = 0;
  // Null or unparsable text gives 0, which the callers read as no address.
  return text != nullptr && NETIF_bParseDotted(text, &ip) ? ip : 0;
}

void T_RADAR_CLIENT_vSetupNetworkInterface(void) {
  // One step per call. A call that joins returns at once, so registering and serving begin at the
  // next tick, 10 s later.
  if (!s_bMulticastJoined) {
    s_vJoin();
    return;
  }
  if (!s_bRegisteredWithMaster) {
    // Registered only once the request went out: a failed one is sent again
    // at the next tick, or the client would take the sweeps without ever
    // getting the master's settings.
    s_bRegisteredWithMaster = s_bRegisterForNetworkData();
  }
  // Serving runs on each call, whether or not the register request went out.
  s_vServe();
}

BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX, GMSG_INFO* info, void*, void*) {
  const auto* body = info != nullptr ? static_cast<const RADAR_SETTING_CHANGE*>(info->pStructMsg) : nullptr;
  // Always TRUE: refusals are only logged, and the message counts as handled.
  if (body == nullptr || info->bDecodeFailed) {
    log_me("RADAR CLIENT: setting change without a body, ignored");
    return TRUE;
  }
  const FOURCHARID k = body->FourCharId;
  const U32 v = body->dbValue;
  char name[5];
  U_RADAR_vKeyText(k, name);
  log_me("RADAR CLIENT: %s = 0x%X from the radar master", name, (unsigned)v);
  auto refuse = [&name, v](const char* why) {
    log_me("RADAR CLIENT: setting %s = 0x%X from the radar master refused: %s", name, (unsigned)v, why);
  };
  // The gain and STC tables: SG00..SG16, SS00..SS16.
  if (name[0] == 'S' && (name[1] == 'G' || name[1] == 'S') && name[2] >= '0' && name[2] <= '9' && name[3] >= '0' &&
      name[3] <= '9') {
    // Two digits form the range: SG05 gives 5, while SG17 or SS99 is past RADAR_RANGE_COUNT and
    // refused.
    const U32 index = (U32)(name[2] - '0') * 10 + (U32)(name[3] - '0');
    if (index >= RADAR_RANGE_COUNT) {
      refuse("no such range");
      return TRUE;
    }
    (name[1] == 'G' ? s_local.au32GainTable : s_local.au32STCTable)[index] = v;
    s_vWriteU32(k, v);
    return TRUE;
  }
  if (k == FCID("CRSE")) {
    // Only states 0..10 are taken.
    if (v > RADAR_STATE_TUNE_FAIL) {
      refuse("no such state");
      return TRUE;
    }
    s_vSetRadarState(v);
  } else if (k == FCID("SRMC")) {
    s_local.u32ModelCode = v;
    s_vWriteU32(k, v);
    // The highest operational range index follows from the model code.
    s_local.u32MaxRangeIndex = U_RADAR_u32MaxOperationalRange(v);
  } else if (k == FCID("SRSB") || k == FCID("SRSE") || k == FCID("SRHA")) {
    // These three keys take 0..1023. The heading adjust is stored on its own, with no blank sent.
    if (v > 1023) {
      refuse("past 1023");
      return TRUE;
    }
    if (k == FCID("SRHA")) {
      s_local.u32HeadingAdjust = v;
      s_vWriteU32(k, v);
      return TRUE;
    }
    const bool start = k == FCID("SRSB");
    (start ? s_local.u32SectorStart : s_local.u32SectorEnd) = v;
    s_vWriteU32(k, v);
    (start ? s_bSectorStartSet : s_bSectorEndSet) = true;
    // The blank goes to the data task only once both ends have come, as SRSB then SRSE. A second
    // SRSB before SRSE only replaces the start.
    if (s_bSectorStartSet && s_bSectorEndSet) {
      s_bSectorStartSet = s_bSectorEndSet = false;
      s_vSendSectorBlankToRadarData(s_local.u32SectorStart, s_local.u32SectorEnd);
    }
  } else if (k == FCID("SRPP")) {
    F32 degrees = U_RADAR_fFromBits(v);
    // Bearings from 0 to 360 inclusive are taken, and 360 is stored as 0. NaN and infinities are
    // refused.
    if (!std::isfinite(degrees) || degrees < 0.0f || degrees > 360.0f) {
      refuse("not a bearing");
      return TRUE;
    }
    if (degrees == 360.0f) degrees = 0.0f;
    s_local.fParkDegrees = degrees;
    s_local.u32ParkSteps = U_RADAR_u32ParkSteps(degrees);
    s_vWriteFloat(k, degrees);
  } else if (k == FCID("CRXM")) {
    // 1 starts transmission; any other value stops it.
    if (v == 1) {
      s_local.bTransmissionOn = TRUE;
      RADAR_vToggleStartTransmission();
      // The simulation note shows when the master runs a simulation while this unit is in normal
      // run.
      if (s_u32MasterUnitState == STATE_SIMULATION && s_u32SystemState == STATE_NORMAL_RUN) {
        RADAR_vLoadSimMessageLayer(TRUE);
      }
      // Silence counts from the start. A stop sets 0, which turns the silence check off.
      s_u64LastPacketMs = s_u64NowMs();
    } else {
      s_u64LastPacketMs = 0;
      s_local.bTimedPhase = FALSE;
      s_local.bTransmissionOn = FALSE;
      RADAR_vToggleStopTransmission();
      RADAR_vLoadStandbyMessageLayer(FALSE);
      RADAR_vLoadSimMessageLayer(FALSE);
    }
    // The database gets the local flag: TRUE for 1, FALSE otherwise.
    s_vWriteBoolean(k, s_local.bTransmissionOn);
  } else if (k == FCID("CRXT")) {
    if (v == 1) {
      s_local.bTransmissionOn = TRUE;
      s_local.bTimedPhase = TRUE;
      // The cycle runs only with a non-zero standby period. Its first phase lasts the transmit
      // period, so 60 gives 60000 ms.
      if (s_local.u32StandbyPeriod != 0) {
        s_vRestartTimedTimer(s_local.u32TransmitPeriod * 1000, "T_RADAR_CLIENT_vStart Timed Transmission Timer- Out of timers");
      }
      RADAR_vToggleStartTransmission();
    } else {
      s_local.bTimedPhase = FALSE;
      // CRXT off ends the cycle; bTransmissionOn stays as it was.
      s_vCancelTimer(&s_pTimedTimer);
    }
    s_vWriteBoolean(k, s_local.bTimedPhase);
  } else if (k == FCID("CRRG")) {
    const F32 range = U_RADAR_fFromBits(v);
    // Only a finite, positive range is taken.
    if (!std::isfinite(range) || range <= 0.0f) {
      refuse("not a range");
      return TRUE;
    }
    s_local.fRange = range;
    s_vWriteFloat(k, range);
  } else if (k == FCID("SRRI")) {
    // Only indices 0..16 are taken.
    if (v >= RADAR_RANGE_COUNT) {
      refuse("no such range");
      return TRUE;
    }
    s_local.u32RangeIndex = v;
    s_vWriteU32(k, v);
  } else {
    static const struct {
      FOURCHARID key;
      U32* local;
    } s_aKept[] = {{FCID("SRFC"), &s_local.u32FTC},          {FCID("CRSC"), &s_local.u32STC},
                   {FCID("SRTD"), &s_local.u32TriggerDelay}, {FCID("SRMB"), &s_local.u32MainBang},
                   {FCID("SRTP"), &s_local.u32StandbyPeriod}, {FCID("CRGN"), &s_local.u32Gain},
                   {FCID("SRCT"), &s_local.u32CoarseTune},   {FCID("CRMT"), &s_local.u32ManualTune},
                   {FCID("SRFT"), &s_local.u32FineTune},     {FCID("SRTR"), &s_local.u32TransmitPeriod},
                   {FCID("CRAT"), &s_local.u32AutoTune},     {FCID("SRIR"), &s_local.u32InterferenceRejection}};
    // The remaining accepted settings are stored as sent. Any key not found here is refused.
    for (const auto& kept : s_aKept) {
      if (kept.key != k) continue;
      *kept.local = v;
      s_vWriteU32(k, v);
      return TRUE;
    }
    refuse("not a radar setting");
  }
  return TRUE;
}

void T_RADAR_CLIENT_vHandleReceiveSUDP(U8* body, U32 length) {
  // A null body has nothing to free. Any other body is freed at the end on every path.
  if (body == nullptr) return;
  if (length == 0) {
    log_me("RADAR CLIENT: empty body from the radar group, dropped");
  } else if (body[0] == '&') {
    // The antenna's reports are the master's business.
  } else if (body[0] == '{') {
    // Every sweep resets the silence time, in a radar view or not.
    s_u64LastPacketMs = s_u64NowMs();
    RADAR_SWEEP_INFO head;
    // A sweep is forwarded only in a radar view, with a readable head, a position below
    // sweeps-per-revolution, and a position other than the last one forwarded. So the same
    // position twice running goes only once.
    if (s_bInRadarView() && U_RADAR_bReadSweepHead(body, length, &head, "RADAR CLIENT") &&
        head.u32Position < head.u32PerRevolution && (S32)head.u32Position != s_s32LastPosition) {
      s_s32LastPosition = (S32)head.u32Position;
      s_vSendToRadarData(body, head);
    }
  } else if (body[0] == '#') {
    // A '#' body whose second byte is 0x9C needs at least 6 bytes. Other '#' bodies are dropped
    // without a note.
    if (length >= 2 && body[1] == 0x9C) {
      if (length >= 6) {
        U32 start = 0, end = 0;
        // The sector is worked out with the heading adjust the master last sent.
        U_RADAR_SERVER_vSectorFromReport(body, s_local.u32HeadingAdjust, &start, &end);
        s_vSendSectorBlankToRadarData(start, end);
      } else {
        log_me("RADAR CLIENT: sector report of %u bytes, dropped", (unsigned)length);
      }
    }
  } else {
    log_me("RADAR CLIENT: body beginning 0x%02X from the radar group not handled", body[0]);
  }
  H_MEMORY_vFree(body);
}

void T_RADAR_CLIENT_vInit(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TRDC"), M_RADAR_CLIENT, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  // The mailbox key is read back. Any other owner is fatal.
  if (U_RADAR_u32Fetch("TRDC", 0) != (U32)M_RADAR_CLIENT) FATAL_ERROR("Somebody else registered the RadarClient Task Maibox");
  // These STC defaults cover ranges 0..7. Ranges 8..16 get 175, and every gain gets 128.
  static const U8 stc[8] = {170, 170, 160, 155, 155, 170, 170, 170};
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    s_local.au32GainTable[i] = 128;
    s_local.au32STCTable[i] = i < 8 ? stc[i] : 175;
  }
  // The timers are cancelled before the state is reset, so a repeated init releases the old
  // timers.
  s_vCancelTimer(&s_pNetworkTimer);
  s_vCancelTimer(&s_pTimedTimer);
  s_u32MasterIp = 0;
  s_bMasterAddressKnown = false;
  s_acGroup[0] = 0;
  s_u64LastPacketMs = 0;
  s_bMulticastJoined = false;
  s_bMailboxRegistered = false;
  s_bRegisteredWithMaster = false;
  s_bRadarRestartTransmissionMessage = false;
  s_bSectorStartSet = s_bSectorEndSet = false;
  s_s32LastPosition = -1;
  s_u32CurrentView = 0;
  s_u32SystemState = 0;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_bRunSystem = false;
  // Not a factory reset.
  s_vSetDefaults(FALSE);
  static const char* const keys[] = {"CVEW", "CRXM", "CRXT", "SRTR", "SRTP", "SRTD", "SRMB",
                                     "CRGN", "SRHA", "CRAT", "CRMT", "SRCT", "SRFT", "SRSB",
                                     "SRSE", "SRPP", "SRIR", "CRSC", "SRFC", "CRRG"};
  for (const char* key : keys) {
    const FOURCHARID k = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    // The last condition is TRUE only for SRSB and SRSE.
    const bool every = k == FCID("SRSB") || k == FCID("SRSE");
    (void)H_DATABASE_bRegisterForDataWithConditions(k, M_RADAR_CLIENT, TRUE, FALSE, every ? TRUE : FALSE);
  }
  // Set last, so network mail handled before this point is skipped.
  s_bStarted = true;
}

void T_RADAR_CLIENT_vHandleMessage(void* p) { s_vHandleMail(p); }

void T_RADAR_CLIENT_vHandleSema(S32 fired) {
  switch (fired) {
    case SEMA_MBOX_RADAR_CLIENT:
      while (void* p = L_MBOX_Receive(M_RADAR_CLIENT)) s_vHandleMail(p);
      break;
    case SEMA_TIMER_RADAR_CLIENT_XMIT:
      s_vTimedTransmissionTimer();
      break;
    case SEMA_TIMER_RADAR_CLIENT_HB:
      // The heartbeat does its work only after run-system.
      if (s_bRunSystem) T_RADAR_CLIENT_vSetupNetworkInterface();
      break;
    default:
      break;
  }
}

void T_RADAR_CLIENT_vTask(void) {
  T_RADAR_CLIENT_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_CLIENT, SEMA_TIMER_RADAR_CLIENT_XMIT, SEMA_TIMER_RADAR_CLIENT_HB, 0};
  // Each wake handles the one semaphore that fired.
  for (;;) T_RADAR_CLIENT_vHandleSema(L_SEMA_WaitMultiple(waitList));
}
