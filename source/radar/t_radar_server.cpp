// The radar server task (see t_radar_server.h), with the master's side of
// radar sharing: the registry of client units, their registration and
// synchronisation, the settings sent to them and the multicast of sweeps
// and sector reports.
#include "source/radar/t_radar_server.h"

#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/u_netdest.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/lsvc/l_repeat.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/platform/platform.h"
#include "source/radar/t_radar.h"
#include "source/radar/u_radar.h"
#include "source/radar/u_radar_server.h"

namespace {

// ---------------------------------------------------------------- state
struct TIMER_SLOT {
  // The semaphore the timer signals; s_pSlot searches by it, and each semaphore appears once in
  // s_timers.
  SEMA sema;
  // nullptr while no timer is held: s_vStartTimer and s_vRestartTimed allocate one, s_vCancelTimer
  // releases it and clears the pointer.
  TIMER_INFO* pTimer;
  // Text passed to FATAL_ERROR when L_TIMER_Allocate returns nullptr for this slot.
  const char* pcFatal;
};
// One slot per timer semaphore that T_RADAR_SERVER_vTask waits on, so the task holds at most one
// timer per semaphore.
TIMER_SLOT s_timers[] = {
    {SEMA_TIMER_RADAR_WARMUP, nullptr, "T_RADAR_SERVER_vStart Timer Warmup Timer- Out of timers"},
    {SEMA_TIMER_RADAR_HEARTBEAT, nullptr, "T_RADAR_SERVER_vStartTimer Heartbeat TImer - Out of timers"},
    {SEMA_TIMER_RADAR_PLAYBACK, nullptr, "T_RADAR_SERVER_vStart Timer Playback Timer- Out of timers"},
    {SEMA_TIMER_RADAR_SERVER_HB, nullptr, "T_RADAR_SERVER_vStart Server network Timer- Out of timers"},
    {SEMA_TIMER_RADAR_XMIT, nullptr, "T_RADAR_SERVER TImed Transmission - Out of timers"},
};

// First delay and period of the warm-up timer in ms; s_vWarmupTimer cancels it on its first fire,
// so in effect it fires once.
constexpr U32 WARMUP_MS = 5000;
// Heartbeat period in ms; each tick sends a heartbeat, checks the silence limit and checks the
// auto-tune time-out.
constexpr U32 HEARTBEAT_MS = 10000;
// Playback period: one recorded record is read every 20 ms while simulated transmission is on.
constexpr U32 PLAYBACK_MS = 20;
// Period of SEMA_TIMER_RADAR_SERVER_HB, which re-checks the master role and synchronises
// out-of-step clients again.
constexpr U32 MASTER_CHECK_MS = 10000;
// Seconds without a '#' or '{' datagram after which the heartbeat tick marks the antenna not
// present.
constexpr U64 SILENCE_S = 30;
// Seconds an auto-tune may stay in RADAR_STATE_AUTO_TUNE before s_vCheckAutoTune marks it failed.
constexpr U64 AUTO_TUNE_S = 20;

// Local copies of the settings (this task only).
RADAR_LOCAL_SETTINGS s_local;
// Set when the sector start key arrives; s_vSectorMark sends the sector only once start and end
// are both set, then clears both.
bool s_bSectorStartSet = false;
// Set when the sector end key arrives; see s_bSectorStartSet.
bool s_bSectorEndSet = false;
// Atomic because T_RADAR_SERVER_u32State reads it from outside; s_vSetRadarState makes the
// changes, except s_vResetLocalItems, which loads it from the database.
std::atomic<U32> s_eRadarState{RADAR_STATE_NOT_PRESENT};
// Last CVEW value; sweeps reach the picture task only while RADAR_bIsRadarViewNumber accepts it.
U32 s_u32CurrentView = 0;
// The CCST value fetched on CMD_ID_RUN_SYSTEM; compared with STATE_NORMAL_RUN, STATE_SIMULATION
// and STATE_POINT_OF_SALE to choose between antenna and playback paths.
U32 s_u32SystemState = 0;

// Link state.
BOOLEAN s_bMaster = TRUE;
// True once the antenna mailbox is registered; until then s_bHandleRunSystem tries the setup again
// on each call.
bool s_bSocketsRegistered = false;
// True until s_bHandleRunSystem has done its one-time start; set back to true when the master role
// is lost, so the start runs again when it returns.
bool s_bFirstTime = true;
bool s_bRunSystem = false;
// Set at the end of T_RADAR_SERVER_vInit; received network messages are skipped until then.
bool s_bStarted = false;
// Group address for sweeps and sector reports to clients, filled by
// T_ETHERNET_vGetMulticastIpAddress during the network setup.
U32 s_u32MulticastGroup = 0;
// Refreshed by every '#' or '{' datagram; the heartbeat tick compares it with SILENCE_S.
U64 s_u64LastResponseS = 0;  // monotonic seconds, 0 = none
// Start of the running auto-tune in s_u64NowS seconds, 0 when none runs; a tune report, a sweep
// during AUTO_TUNE or the time-out clears it.
U64 s_u64AutoTuneStartS = 0;
// True in simulation or point-of-sale state; the playback timer does nothing without it.
bool s_bSimulation = false;
// The recording read by s_vSimulateRadar; closed on a read error, on shutdown and on init.
FILE* s_pPlayback = nullptr;
// Sweep position last passed to the picture task, -1 for none, so the same position is not sent
// twice in a row.
S32 s_s32LastPosition = -1;
// Image error bits: replaced by status byte 4 and by each sweep's RADAR_SWEEP_IMAGE_ERROR byte,
// and bits are added by error reports.
U32 s_u32ImageErrorMask = 0;
// System error bits: replaced by status byte 3, and bits are added by error reports.
U32 s_u32SystemErrorMask = 0;

// The client registry (this task only): each entry is a client's message
// address with its MAC value; a client whose sends fail more than
// CLIENT_FAILURE_LIMIT times in a row is dropped. A client that missed a
// setting is out of step: at the next network tick it is synchronised
// again, which brings it every setting it missed.
NetworkDestinationsType* s_pNetworkDestinations = nullptr;
// Consecutive failed sends per registry slot; reset by a good send or a new registration, and the
// client is dropped once it passes CLIENT_FAILURE_LIMIT.
U32 s_au32SendFailures[NETWORKDEST_SLOTS];
// Per-slot flag: the client missed a setting, and s_vSynchronizeClientsOutOfStep will send it
// every setting again.
bool s_abOutOfStep[NETWORKDEST_SLOTS];
// Registered clients that are out of step, recomputed by s_vCountClients.
std::atomic<U32> s_u32OutOfStep{0};
// Registered clients, recomputed by s_vCountClients.
std::atomic<U32> s_u32Clients{0};
// Clients dropped for failing sends; only ever incremented, init does not reset it.
std::atomic<U32> s_u32Dropped{0};
// Timeout given to each setting message sent to a client.
constexpr U32 CLIENT_SEND_TIMEOUT_MS = 500;
// The drop comes when the count passes the limit: the 11th failure in a row drops the client.
constexpr U32 CLIENT_FAILURE_LIMIT = 10;

// Seconds on the monotonic clock, never 0 (0 means none).
U64 s_u64NowS(void) { return PLATFORM_u64MonotonicNs() / 1000000000ull + 1; }

// ---------------------------------------------------------------- timers
TIMER_SLOT* s_pSlot(SEMA sema) {
  // Linear search of s_timers; nullptr for a semaphore without a slot.
  for (TIMER_SLOT& t : s_timers) {
    if (t.sema == sema) return &t;
  }
  return nullptr;
}
void s_vStartTimer(U32 first, U32 period, SEMA sema) {
  TIMER_SLOT* t = s_pSlot(sema);
  // A second start leaves a running timer with its old delay and period.
  if (t == nullptr || t->pTimer != nullptr) return;  // a running timer keeps running
  t->pTimer = L_TIMER_Allocate();
  // Running out of timers is fatal; the slot's own text names the timer.
  if (t->pTimer == nullptr) FATAL_ERROR(t->pcFatal);
  (void)L_TIMER_Start(t->pTimer, first, period, sema);
}
// Stops and releases the slot's timer; does nothing when none is held or the semaphore has no
// slot.
void s_vCancelTimer(SEMA sema) {
  TIMER_SLOT* t = s_pSlot(sema);
  if (t == nullptr || t->pTimer == nullptr) return;
  (void)L_TIMER_Stop(t->pTimer);
  (void)L_TIMER_Release(t->pTimer);
  // A null pointer marks the slot free for s_vStartTimer and makes s_vTimedTransmissionTimer
  // ignore a late fire.
  t->pTimer = nullptr;
}
// The one-shot timer of timed transmission, restarted for each phase.
void s_vRestartTimed(U32 ms, const char* fatal) {
  // Unlike s_vStartTimer, a held timer is stopped and started again with the new delay; period 0
  // makes each phase fire once.
  TIMER_SLOT* t = s_pSlot(SEMA_TIMER_RADAR_XMIT);
  if (t->pTimer == nullptr) {
    t->pTimer = L_TIMER_Allocate();
    if (t->pTimer == nullptr) FATAL_ERROR(fatal);
  } else {
    (void)L_TIMER_Stop(t->pTimer);
  }
  (void)L_TIMER_Start(t->pTimer, ms, 0, SEMA_TIMER_RADAR_XMIT);
}

// ---------------------------------------------------------------- clients
U32 s_u32Ip(const GMSG_ADDRESS& a) { return a.uAddr.Socket.u32Address; }
void s_vTraceClient(const char* what, const GMSG_ADDRESS& a, U32 mac) {
  const U32 ip = s_u32Ip(a);
  log_me("T_RADAR_SERVER: client %u.%u.%u.%u (MAC %06X) %s", ip & 0xFF, ip >> 8 & 0xFF, ip >> 16 & 0xFF, ip >> 24,
         (unsigned)mac, what);
}

// Recomputes both client counters from the registry, logging only when the client count changed.
void s_vCountClients(void) {
  U32 n = 0, behind = 0;
  U32 index = 0;
  // The loop uses index - 1 as the slot just found; a null registry counts as zero clients.
  while (s_pNetworkDestinations != nullptr && U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, nullptr)) {
    ++n;
    if (s_abOutOfStep[index - 1]) ++behind;
  }
  if (n != s_u32Clients.load()) log_me("T_RADAR_SERVER: clients registered: %u", (unsigned)n);
  s_u32Clients = n;
  s_u32OutOfStep = behind;
}

// One setting to the client of a registry slot, at its address with the
// port of the clients' mailbox. FALSE once the client has been dropped.
bool s_bSendToClient(U32 slot, FOURCHARID key, U32 bits) {
  // Address and MAC are copied first, because a drop below unregisters this slot while they are
  // still needed for the log.
  const GMSG_ADDRESS client = s_pNetworkDestinations->slot[slot];
  const U32 mac = s_pNetworkDestinations->userData[slot];
  GMSG_ADDRESS to;
  // Only the client's IP is kept; the port is always RADAR_CLIENT_TCP_PORT.
  GMSG_vMakeSocketAddress(&to, s_u32Ip(client), RADAR_CLIENT_TCP_PORT);
  const RADAR_SETTING_CHANGE body{CMD_ID_RADAR_SETTING_CHANGE, key, bits, TRUE};
  if (U_GMSG_bSendMsgNoWaitAsync(M_RADAR_SERVER_TCP, &to, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE,
                                 &body, 0, CLIENT_SEND_TIMEOUT_MS)) {
    // A good send resets the failure run but leaves the out-of-step flag: only a full
    // synchronisation clears it.
    s_au32SendFailures[slot] = 0;
    return true;
  }
  // The first miss marks the client out of step and recounts; later misses only add to the failure
  // count.
  if (!s_abOutOfStep[slot]) {
    s_abOutOfStep[slot] = true;
    s_vTraceClient("missed a setting, to be synchronised again", client, mac);
    s_vCountClients();
  }
  // Up to CLIENT_FAILURE_LIMIT failures the client stays registered and true is returned, so the
  // caller goes on.
  if (++s_au32SendFailures[slot] <= CLIENT_FAILURE_LIMIT) return true;
  s_vTraceClient("does not answer, dropped", client, mac);
  // Cleared before the unregister, so the freed slot does not pass the flag to the next client
  // that takes it.
  s_abOutOfStep[slot] = false;
  (void)U_GMSG_bDisconnect(M_RADAR_SERVER_TCP, &to);
  (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pNetworkDestinations, &client, FALSE, mac);
  // Recount after the unregister, so the counters no longer include this client.
  s_vCountClients();
  ++s_u32Dropped;
  return false;
}

// A setting to every registered client (CRRG and SRPP as float bits, CRXM
// and CRXT as 0 or 1).
void s_vSendSettingsAll(FOURCHARID key, U32 bits) {
  // No registry yet: nothing to send.
  if (s_pNetworkDestinations == nullptr) return;
  U32 index = 0;
  // The result is ignored; a drop affects only that client and the walk goes on from the current
  // index.
  while (U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, nullptr) != nullptr) {
    (void)s_bSendToClient(index - 1, key, bits);
  }
}

// True when the first registry walk finds at least one client.
bool s_bActiveClients(void) {
  U32 index = 0;
  return s_pNetworkDestinations != nullptr && U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, nullptr) != nullptr;
}

// Bytes from the antenna (a sweep packet or a sector report) to the
// clients' multicast group, as one segmented message.
void s_vSendRadarMessageMulticast(const U8* bytes, U32 length) {
  // Without a client nothing is multicast, and an empty packet is skipped.
  if (!s_bActiveClients() || length == 0) return;
  // The bytes are copied to the heap because the caller's buffer is reused; the block is freed
  // here only if the send fails.
  auto* block = static_cast<U8*>(H_MEMORY_pvMallocNoWait(length));
  if (block == nullptr) {
    // Dropped: the next sweep comes within milliseconds.
    static L_REPEAT s_noBlock;
    (void)L_REPEAT_bNote(&s_noBlock, "T_RADAR_SERVER_vSendRadarMessageMulticast no mem");
    return;
  }
  memcpy(block, bytes, length);
  GMSG_ADDRESS group;
  GMSG_vMakeSocketAddress(&group, s_u32MulticastGroup, RADAR_MULTICAST_PORT);
  const GMSG_ALT_TRANSPORT alt{TRUE, length, 1};
  if (!U_GMSG_bSendMsgNoReplyAlt(M_RADAR_SERVER, &group, GMSG_ID_RADAR_RECEIVE_DATA, nullptr, block, 0, &alt)) {
    H_MEMORY_vFree(block);
  }
}

// ---------------------------------------------------------------- state
void s_vSetRadarState(U32 state) {
  // Logs only on change, but the database updates and the send to clients run on every call, even
  // with the same state.
  if (state != s_eRadarState.load()) log_me("RADAR: state %s", RADAR_pcStateName(state));
  s_eRadarState = state;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CRSE"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  s_vSendSettingsAll(FCID("CRSE"), state);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IRDR"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Publishes the current gain and STC, e.g. after a range change picked new table values.
void s_vWriteGainSTC(void) {
  (void)H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_local.u32Gain, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_local.u32STC, P_NORMAL);
}

// Model 10 gets gain 200 for every range and any other model 128; STC comes from the fixed table.
// Each entry is written under its table key, then the current range's values are applied.
void s_vSetTables(U32 model) {
  // STC per range index, index 0 first.
  static const U8 stc[RADAR_RANGE_COUNT] = {170, 170, 160, 155, 155, 170, 170, 170, 175,
                                            175, 175, 175, 175, 175, 175, 175, 175};
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    s_local.au32GainTable[i] = model == 10 ? 200 : 128;
    s_local.au32STCTable[i] = stc[i];
    (void)H_DATABASE_bUpdateEverythingU32(U_RADAR_u32TableKey('G', i), s_local.au32GainTable[i], P_NORMAL, D_UNKNOWN, nullptr,
                                          DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(U_RADAR_u32TableKey('S', i), s_local.au32STCTable[i], P_NORMAL, D_UNKNOWN, nullptr,
                                          DB_NO_TIMEOUT);
  }
  // Gain and STC follow the current range index, which must be below RADAR_RANGE_COUNT.
  s_local.u32Gain = s_local.au32GainTable[s_local.u32RangeIndex];
  s_local.u32STC = s_local.au32STCTable[s_local.u32RangeIndex];
  s_vWriteGainSTC();
}

// Reloads s_local and the radar state from the database, replacing what this task held in memory.
void s_vResetLocalItems(void) {
  U_RADAR_vReadLocalSettings(&s_local);
  s_eRadarState = U_RADAR_u32Fetch("CRSE", RADAR_STATE_NOT_PRESENT);
}

// Writes default settings (factory ones when bFactory is TRUE), then reloads s_local from the
// database.
void s_vSetDefaults(BOOLEAN bFactory) {
  U_RADAR_vWriteDefaultSettings(bFactory, s_local.au32GainTable, s_local.au32STCTable);
  s_vResetLocalItems();
}

// Fixed default commands sent to the antenna after warm-up, before the preset request.
void s_vSetDefaultValues(void) {
  U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
  U_RADAR_SERVER_vOnSetTransferMode();
  U_RADAR_SERVER_vOnSetImageSize();
  U_RADAR_SERVER_vOnDefaultUnknown_62();
  U_RADAR_SERVER_vOnAntennaRotationSpeed();
  U_RADAR_SERVER_vOnDemoMode();
  U_RADAR_SERVER_vOnBroadcastSetting();
  U_RADAR_SERVER_vOnDefaultUnknown_9b();
  U_RADAR_SERVER_vOnDefaultUnknown_fb();
  U_RADAR_SERVER_vOnDefaultUnknown_fc();
}

// Sends the antenna every command built from s_local, in this order, sets READY, then sends the
// sector; used after warm-up, before a transmission start and for timed transmission.
void s_vSetupForTransmission(void) {
  U_RADAR_SERVER_vOnAutoGainPreset();
  U_RADAR_SERVER_vOnManualGainPreset();
  U_RADAR_SERVER_vOnAutoSTCPreset();
  U_RADAR_SERVER_vOnManualSTCPreset();
  U_RADAR_SERVER_vOnHarborSTCPreset();
  U_RADAR_SERVER_vOnSTCCurvePreset();
  U_RADAR_SERVER_vOnMainBangSuppression(s_local.u32MainBang);
  U_RADAR_SERVER_vOnUnknown1();
  U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
  U_RADAR_SERVER_vOnSetTransferMode();
  U_RADAR_SERVER_vOnSetImageSize();
  U_RADAR_SERVER_vOnSetPulseWidth();
  U_RADAR_SERVER_vOnSetOpRange(s_local.u32RangeIndex);
  U_RADAR_SERVER_vOnManualTuneEnd();
  U_RADAR_SERVER_vOnSetIR(s_local.u32InterferenceRejection);
  U_RADAR_SERVER_vOnEXPOnOff();
  U_RADAR_SERVER_vOnDirectionMode();
  U_RADAR_SERVER_vOnBearing();
  U_RADAR_SERVER_vOnTrailSetting();
  U_RADAR_SERVER_vOnBroadcastSetting();
  U_RADAR_SERVER_vOnAutoGain();
  U_RADAR_SERVER_vOnAutoSTC_FTC();
  U_RADAR_SERVER_vOnSetGain(s_local.u32Gain);
  U_RADAR_SERVER_vOnSetSTC(s_local.u32STC);
  U_RADAR_SERVER_vOnSetFTC(s_local.u32FTC);
  U_RADAR_SERVER_vOnTriggerDelay(s_local.u32TriggerDelay);
  U_RADAR_SERVER_vOnHeadingLineAdjustment(s_local.u32HeadingAdjust);
  s_vSetRadarState(RADAR_STATE_READY);
  // The last argument is 1024 minus the heading adjust; e.g. an adjust of 24 gives 1000.
  U_RADAR_SERVER_vOnSectorTransmissionOff(s_local.u32SectorStart, s_local.u32SectorEnd, 1024 - s_local.u32HeadingAdjust);
}

// Standby after warm-up: the antenna is set up and ready.
void s_vPostWarmUpProcessing(void) {
  // STANDBY first, then the defaults and the preset request; the full set-up that follows ends in
  // READY.
  s_vSetRadarState(RADAR_STATE_STANDBY);
  s_vSetDefaultValues();
  U_RADAR_SERVER_vPresetValuesRequest();
  s_vSetupForTransmission();
}

void s_vStartAutoTune(void) {
  // If the antenna refuses the start, the state falls back to READY and no time-out clock runs.
  if (U_RADAR_SERVER_bAutoTuneStart()) {
    s_vSetRadarState(RADAR_STATE_AUTO_TUNE);
    // Starts the clock that s_vCheckAutoTune compares with AUTO_TUNE_S.
    s_u64AutoTuneStartS = s_u64NowS();
  } else {
    s_vSetRadarState(RADAR_STATE_READY);
  }
}

void s_vCheckAutoTune(void) {
  // Fails only after more than AUTO_TUNE_S whole seconds: a start at 100 and now 121 gives 21 >
  // 20.
  if (s_u64AutoTuneStartS != 0 && s_eRadarState == RADAR_STATE_AUTO_TUNE &&
      s_u64NowS() - s_u64AutoTuneStartS > AUTO_TUNE_S) {
    s_vSetRadarState(RADAR_STATE_TUNE_FAIL);
    // Clearing the start time keeps the failure from being reported again.
    s_u64AutoTuneStartS = 0;
  }
}

// ---------------------------------------------------------------- replies
bool s_bLong(U32 length, U32 needed, const U8* data) {
  // True when the datagram has at least needed bytes; otherwise logs the first byte and, if there
  // is one, the second, and returns false.
  if (length >= needed) return true;
  log_me("RADAR: reply '%c' 0x%02X of %u bytes is shorter than its %u, ignored", data[0], length > 1 ? data[1] : 0,
         (unsigned)length, (unsigned)needed);
  return false;
}

void s_vHeartbeatAnswer(void) {
  // The first heartbeat answer from an antenna not yet known runs the post-warm-up set-up, which
  // leaves the state READY before the checks below.
  if (s_eRadarState == RADAR_STATE_NOT_PRESENT) s_vPostWarmUpProcessing();
  // ACTIVE without a valid, true CRXT goes back to READY and transmission is stopped; in timed
  // mode the state is left alone.
  if (s_eRadarState == RADAR_STATE_ACTIVE) {
    BOOLEAN timed = FALSE;
    BOOLEAN valid = FALSE;
    if (!(H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, &valid) && valid && timed)) {
      s_vSetRadarState(RADAR_STATE_READY);
      RADAR_vToggleStopTransmission();
    }
  } else if (s_u64AutoTuneStartS != 0) {
    s_vCheckAutoTune();
  } else if (s_eRadarState == RADAR_STATE_AUTO_TUNING_START) {
    s_vStartAutoTune();
  } else if (s_eRadarState == RADAR_STATE_MANUAL_TUNING_START) {
    s_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
  }
}

void s_vParseStatus(const U8* d) {
  // Status bytes 3 and 4 replace both error masks.
  s_u32SystemErrorMask = d[3];
  s_u32ImageErrorMask = d[4];
  // The heading is the low 10 bits of bytes 7 and 8 read big-endian: 0x04 and 0x10 give 0x410 &
  // 0x3FF = 16.
  log_me("RADAR: status flags 0x%02X system errors 0x%02X image errors 0x%02X tune %s trigger %u heading %u "
         "range ids %u %u gain %u %u park %u",
         d[2], d[3], d[4], (d[5] & 1) ? "manual" : "auto", d[6], (unsigned)((d[7] << 8 | d[8]) & 0x3FF), d[14],
         d[15], d[19], d[20], (unsigned)(d[65] << 8 | d[66]));
  // Bit 0 of byte 2 while no antenna is known yet runs the post-warm-up set-up.
  if ((d[2] & 1) != 0 && s_eRadarState == RADAR_STATE_NOT_PRESENT) s_vPostWarmUpProcessing();
}

void s_vHandleAck(const U8* d, U32 length) {
  // Every ack needs its type byte d[1]; each case checks the length it reads before reading
  // further.
  if (!s_bLong(length, 2, d)) return;
  switch (d[1]) {
    case 0x41:
      if (!s_bLong(length, 3, d)) return;
      // 0x22 in a 0x41 ack ends TUNING_DONE in READY; other states are left alone.
      if (d[2] == 0x22 && s_eRadarState == RADAR_STATE_TUNING_DONE) s_vSetRadarState(RADAR_STATE_READY);
      break;
    case 0x72:
      if (!s_bLong(length, 3, d)) return;
      (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMC"), d[2], P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
      // The model code also sets the highest range index, which clamps CRRG changes.
      s_local.u32MaxRangeIndex = U_RADAR_u32MaxOperationalRange(d[2]);
      // Tables are rewritten only when the model changes, so gain and STC edited per range survive
      // repeated 0x72 acks.
      if (d[2] != s_local.u32ModelCode) {
        s_local.u32ModelCode = d[2];
        s_vSetTables(d[2]);
      }
      break;
    case 0x74:
      if (!s_bLong(length, 3, d)) return;
      // 0x11 sets ACTIVE; 0x00 ends it, and a tune request that waited for this stop (CRAT or CRMT
      // while ACTIVE) goes ahead now.
      if (d[2] == 0x11) {
        s_vSetRadarState(RADAR_STATE_ACTIVE);
      } else if (d[2] == 0x00) {
        if (s_eRadarState == RADAR_STATE_AUTO_TUNING_START) {
          s_vStartAutoTune();
        } else if (s_eRadarState == RADAR_STATE_MANUAL_TUNING_START) {
          s_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        } else {
          s_vSetRadarState(RADAR_STATE_READY);
        }
      }
      break;
    case 0x9A:
      // Parsed only with RADAR_STATUS_LENGTH bytes, since s_vParseStatus reads up to d[66].
      if (s_bLong(length, RADAR_STATUS_LENGTH, d)) s_vParseStatus(d);
      break;
    case 0x9C: {
      if (!s_bLong(length, 6, d)) return;
      U32 start = 0;
      U32 end = 0;
      // The sector from the report, with the heading adjust applied, goes to the picture task;
      // clients get the raw report.
      U_RADAR_SERVER_vSectorFromReport(d, s_local.u32HeadingAdjust, &start, &end);
      T_RADAR_SERVER_vSendSectorBlankToRadarData(start, end);
      s_vSendRadarMessageMulticast(d, length);
      break;
    }
    case 0xA9:
    case 0xFD:
      if (!s_bLong(length, 6, d)) return;
      // 0xA9 and 0xFD share a layout of four address bytes; both are only logged.
      log_me("RADAR: antenna %s %u.%u.%u.%u", d[1] == 0xA9 ? "address" : "subnet mask", d[2], d[3], d[4], d[5]);
      break;
    case 0xAB:
      // The heartbeat answer moves the state machine on.
      s_vHeartbeatAnswer();
      break;
    default:
      break;
  }
}

void s_vHandleReport(const U8* d, U32 length) {
  // Every report needs three bytes, since each case reads d[2].
  if (!s_bLong(length, 3, d)) return;
  switch (d[1]) {
    case 0x61:
      // 0x11 ends warm-up: acknowledge and run the set-up; 0xA5 is ignored; any other value is
      // logged as the seconds left.
      if (d[2] == 0x11) {
        U_RADAR_SERVER_vWarmupACK();
        s_vPostWarmUpProcessing();
      } else if (d[2] != 0xA5) {
        log_me("RADAR: warming up, %u s left", d[2]);
        // An antenna first heard warming up is asked who it is now, so that
        // its model's gain and STC tables are in place for the set-up that
        // follows the warm-up.
        if (s_eRadarState == RADAR_STATE_NOT_PRESENT) U_RADAR_SERVER_vPresetValuesRequest();
        s_vSetRadarState(RADAR_STATE_WARMING_UP);
      }
      break;
    case 0x65: {
      // Image error letters by bit: 'A' bit 0, 'S' bit 1, 'T' bit 2, 's' bit 3; e.g. 'T' ORs 4
      // into the mask, and case matters.
      static const char image[] = "ASTs";
      static const struct {
        char letter;
        U32 bit;
      } system[] = {{'r', 0}, {'R', 1}, {'D', 4}};
      for (U32 i = 0; i < 4; ++i) {
        if (d[2] == (U8)image[i]) s_u32ImageErrorMask |= 1u << i;
      }
      for (const auto& s : system) {
        if (d[2] == (U8)s.letter) s_u32SystemErrorMask |= 1u << s.bit;
      }
      // Codes outside printable ASCII are logged as '?'; reports only add bits, never clear them.
      log_me("RADAR: antenna error '%c', image errors 0x%02X system errors 0x%02X", d[2] >= 0x20 && d[2] < 0x7F ? d[2] : '?',
             (unsigned)s_u32ImageErrorMask, (unsigned)s_u32SystemErrorMask);
      break;
    }
    case 0x41:
      // Only '3' ends the tune: the clock stops, TUNING_DONE is published and reported, then
      // READY.
      if (d[2] == '3') {
        s_u64AutoTuneStartS = 0;
        s_vSetRadarState(RADAR_STATE_TUNING_DONE);
        U_RADAR_SERVER_vAutoTuneDone('3');
        s_vSetRadarState(RADAR_STATE_READY);
      }
      break;
    default:
      break;
  }
}

void s_vHandleSweep(const U8* d, U32 length) {
  RADAR_SWEEP_INFO head;
  // A sweep whose head fails U_RADAR_bReadSweepHead is dropped without touching any state.
  if (!U_RADAR_bReadSweepHead(d, length, &head, "RADAR")) return;
  const U32 count = head.u32Count;
  const U32 perRevolution = head.u32PerRevolution;
  const U32 position = head.u32Position;
  const U32 useful = head.u32Useful;
  // A sweep while at or below READY in the state order means the antenna transmits, so the state
  // becomes ACTIVE.
  if (s_eRadarState <= RADAR_STATE_READY) s_vSetRadarState(RADAR_STATE_ACTIVE);
  // A sweep during AUTO_TUNE stops the time-out clock but leaves the state.
  if (s_eRadarState == RADAR_STATE_AUTO_TUNE) s_u64AutoTuneStartS = 0;
  // Clients get every sweep, whatever view this unit shows.
  s_vSendRadarMessageMulticast(d, length);
  if (!RADAR_bIsRadarViewNumber(s_u32CurrentView)) return;
  // The sweep's own byte replaces the image error mask.
  s_u32ImageErrorMask = d[RADAR_SWEEP_IMAGE_ERROR];
  // Only in-range, new positions go on; the step is 4096 / perRevolution, e.g. 2048 per revolution
  // gives 2.
  if (position < perRevolution && (S32)position != s_s32LastPosition) {
    s_s32LastPosition = (S32)position;
    T_RADAR_SERVER_vSendToRadarData(d, 4096 / perRevolution, position, useful, perRevolution, count);
  }
}

// ---------------------------------------------------------------- master role
BOOLEAN s_bHandleDataRecieve(MBOX, GMSG_INFO* pInfo, void*, void*) {
  // Raw antenna datagrams come here from the message layer; TRUE is returned in every case.
  if (pInfo != nullptr && pInfo->pRawMsg != nullptr) {
    T_RADAR_SERVER_vHandleDatagram(static_cast<const U8*>(pInfo->pRawMsg), pInfo->u32UdpLength);
  }
  return TRUE;
}
// Both mailboxes use this map, so a setting change or register request is handled on either port.
const GMSG_MAP_INFO s_RADAR_SERVER_MsgMapInfo[] = {
    {GMSG_ID_RADAR_RECEIVE_DATA, &s_bHandleDataRecieve, nullptr, nullptr, nullptr},
    {GMSG_ID_RADAR_SETTING_CHANGE, &T_RADAR_SERVER_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
    {GMSG_ID_RADAR_REQUEST_DATA, &T_RADAR_SERVER_bHandleNewRegisterRequest, &DT_RADAR_REQUEST_DATA, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// The antenna mailbox must register or the setup fails; the sharing mailbox failing is only
// logged.
bool s_bSetupNetworkInterface(void) {
  if (!U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER, RES_RADAR_SERVER, SEMA_GMSG_RADAR_SERVER,
                                  s_RADAR_SERVER_MsgMapInfo, RADAR_ANTENNA_PORT, TRUE)) {
    log_me("T_RADAR_SERVER: network interface not set up");
    return false;
  }
  T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &s_u32MulticastGroup);
  s_bSocketsRegistered = true;
  U_RADAR_SERVER_vSetLinkOpen(TRUE);
  // An existing registry is kept, so clients registered before are not lost.
  if (s_pNetworkDestinations == nullptr) s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  if (!U_GMSG_bRegisterMailbox(M_RADAR_SERVER_TCP, RES_RADAR_SERVER_TCP, SEMA_GMSG_RADAR_SERVER_TCP,
                               s_RADAR_SERVER_MsgMapInfo, RADAR_SERVER_TCP_PORT)) {
    log_me("T_RADAR_SERVER: sharing port %u not set up", (unsigned)RADAR_SERVER_TCP_PORT);
  }
  // The view is read once here; later CVEW changes come in as new data.
  s_u32CurrentView = U_RADAR_u32Fetch("CVEW", 0);
  return true;
}

// Opens the recording under the path from L_UTILS_cpGetPathnamePtr; snprintf cuts the path at 511
// characters.
void s_vOpenPlayback(void) {
  char path[512];
  snprintf(path, sizeof path, "%s/RadarRecording", L_UTILS_cpGetPathnamePtr());
  s_pPlayback = fopen(path, "rb");
  if (s_pPlayback == nullptr) log_me("RADAR: no recording \"RadarRecording\" to play");
}

// Runs on run-system and on each network tick: decides the master role, tries the socket setup
// once the address is ready, and on the first master pass starts antenna or playback timers.
// Callers store the result in s_bMaster.
BOOLEAN s_bHandleRunSystem(void) {
  BOOLEAN master = T_SLP_CLIENT_bIsRadarMaster(nullptr);
  // The setup waits for the master role and a ready address; a failed setup counts as not master
  // for this pass.
  if (!s_bSocketsRegistered && master && T_ETHERNET_bIsAddressReady() && !s_bSetupNetworkInterface()) {
    master = FALSE;
  }
  // Losing the role stops the antenna and playback timers and arms the first-time start again; the
  // network and timed transmission timers keep running.
  if (!master) {
    s_vCancelTimer(SEMA_TIMER_RADAR_HEARTBEAT);
    s_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
    s_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
    s_bFirstTime = true;
    return FALSE;
  }
  // After the first start, calls only confirm the role.
  if (!s_bFirstTime) return TRUE;
  // With an antenna the start waits for the socket: the warm-up timer's
  // requests must reach it.
  if (s_u32SystemState == STATE_NORMAL_RUN && !s_bSocketsRegistered) return TRUE;
  s_vResetLocalItems();
  // With an antenna, heartbeat and warm-up timers drive detection; in simulation or point of sale
  // the state goes to READY at once, the recording opens and SRMC is set to 6.
  if (s_u32SystemState == STATE_NORMAL_RUN) {
    s_vStartTimer(HEARTBEAT_MS, HEARTBEAT_MS, SEMA_TIMER_RADAR_HEARTBEAT);
    s_vStartTimer(WARMUP_MS, WARMUP_MS, SEMA_TIMER_RADAR_WARMUP);
  } else if (s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE) {
    s_vSetRadarState(RADAR_STATE_STANDBY);
    s_bSimulation = true;
    s_vOpenPlayback();
    s_vSetRadarState(RADAR_STATE_READY);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMC"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_vStartTimer(WARMUP_MS, WARMUP_MS, SEMA_TIMER_RADAR_WARMUP);
  }
  s_bFirstTime = false;
  return TRUE;
}

// ---------------------------------------------------------------- keys
void s_vSendSector(void) {
  U_RADAR_SERVER_vOnSectorTransmissionOff(s_local.u32SectorStart, s_local.u32SectorEnd, 1024 - s_local.u32HeadingAdjust);
}

// Stores the value masked to 0..1023 (1030 becomes 6) and sends the sector once both ends arrived;
// either may come first, and a repeated start before an end overwrites it.
void s_vSectorMark(bool start, U32 value) {
  (start ? s_local.u32SectorStart : s_local.u32SectorEnd) = value & 0x3FFu;
  (start ? s_bSectorStartSet : s_bSectorEndSet) = true;
  if (s_bSectorStartSet && s_bSectorEndSet) {
    s_vSendSector();
    s_bSectorStartSet = s_bSectorEndSet = false;
    T_RADAR_SERVER_vSendSectorBlankToRadarData(s_local.u32SectorStart, s_local.u32SectorEnd);
  }
}

// On: full set-up, then start the antenna, or in simulation the playback timer with state ACTIVE.
// Off: stop antenna or playback, end any timed cycle and call RADAR_vLoadStandbyMessageLayer with
// FALSE.
void s_vTransmission(BOOLEAN on) {
  s_local.bTransmissionOn = on;
  if (on) {
    s_vSetupForTransmission();
    // With an antenna, ACTIVE comes later from its 0x74 ack or its first sweep.
    if (s_u32SystemState == STATE_NORMAL_RUN) {
      U_RADAR_SERVER_vOnStartTransmission();
    } else {
      s_vStartTimer(PLAYBACK_MS, PLAYBACK_MS, SEMA_TIMER_RADAR_PLAYBACK);
      s_vSetRadarState(RADAR_STATE_ACTIVE);
    }
  } else {
    if (s_u32SystemState == STATE_NORMAL_RUN) {
      (void)U_RADAR_SERVER_bStopTransmission();
    } else {
      s_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
      s_vSetRadarState(RADAR_STATE_READY);
    }
    // A stop also ends the timed cycle, so the XMIT timer cannot start transmission again.
    s_local.bTimedPhase = FALSE;
    s_vCancelTimer(SEMA_TIMER_RADAR_XMIT);
    RADAR_vLoadStandbyMessageLayer(FALSE);
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Each watched key updates s_local, sends the antenna its command where there is one and forwards
// the value to every client; other keys are ignored.
void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U32 v = m->dbValue.u32Val;
  const FOURCHARID k = m->FourCharId;
  if (k == FCID("SRHA")) {
    s_local.u32HeadingAdjust = v;
    U_RADAR_SERVER_vOnHeadingLineAdjustment(v);
    // The sector command uses the heading adjust, so it is sent again with the new value.
    s_vSendSector();
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("SRMB")) {
    s_local.u32MainBang = v;
    U_RADAR_SERVER_vOnMainBangSuppression(v);
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("SRSB") || k == FCID("SRSE")) {
    s_vSectorMark(k == FCID("SRSB"), v);
    // Clients get the masked value, not the raw one.
    s_vSendSettingsAll(k, k == FCID("SRSB") ? s_local.u32SectorStart : s_local.u32SectorEnd);
  } else if (k == FCID("SRFC")) {
    s_local.u32FTC = v;
    U_RADAR_SERVER_vOnSetFTC(v);
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("CRSC")) {
    s_local.u32STC = v;
    U_RADAR_SERVER_vOnSetSTC(v);
    s_vSendSettingsAll(k, v);
    // The STC is also stored for the current range, so returning to this range restores it.
    s_local.au32STCTable[s_local.u32RangeIndex] = v;
    (void)H_DATABASE_bUpdateValueU32(U_RADAR_u32TableKey('S', s_local.u32RangeIndex), v, P_NORMAL);
    s_vSendSettingsAll(U_RADAR_u32TableKey('S', s_local.u32RangeIndex), v);
  } else if (k == FCID("SRTD")) {
    s_local.u32TriggerDelay = v;
    U_RADAR_SERVER_vOnTriggerDelay(v);
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("CRRG")) {
    s_local.fRange = m->dbValue.fVal;
    // Clients get the range as float bits; the antenna gets the index.
    s_vSendSettingsAll(k, U_RADAR_u32FloatBits(s_local.fRange));
    U32 index = U_RADAR_SERVER_u32ConvertRangeToIdx(s_local.fRange);
    // Clamped to the model's highest range: index 12 with a maximum of 9 becomes 9.
    if (index > s_local.u32MaxRangeIndex) index = s_local.u32MaxRangeIndex;
    s_local.u32RangeIndex = index;
    U_RADAR_SERVER_vOnSetOpRange(index);
    (void)H_DATABASE_bUpdateValueU32(FCID("SRRI"), index, P_NORMAL);
    s_vSendSettingsAll(FCID("SRRI"), index);
    // The new range's stored gain and STC become current and are written to the database.
    s_local.u32Gain = s_local.au32GainTable[index];
    s_local.u32STC = s_local.au32STCTable[index];
    s_vWriteGainSTC();
  } else if (k == FCID("CRXM")) {
    // Only the value 1 turns transmission on; clients get the resulting flag.
    s_vTransmission(v == 1);
    s_vSendSettingsAll(k, s_local.bTransmissionOn ? 1 : 0);
  } else if (k == FCID("CRGN")) {
    s_local.u32Gain = v;
    U_RADAR_SERVER_vOnSetGain(v);
    s_vSendSettingsAll(k, v);
    s_local.au32GainTable[s_local.u32RangeIndex] = v;
    (void)H_DATABASE_bUpdateValueU32(U_RADAR_u32TableKey('G', s_local.u32RangeIndex), v, P_NORMAL);
    s_vSendSettingsAll(U_RADAR_u32TableKey('G', s_local.u32RangeIndex), v);
  } else if (k == FCID("SRPP")) {
    F32 degrees = m->dbValue.fVal;
    // 360 and 0 are the same direction: 360.0 is stored and sent as 0.0.
    if (degrees == 360.0f) degrees = 0.0f;
    s_local.fParkDegrees = degrees;
    s_local.u32ParkSteps = U_RADAR_u32ParkSteps(degrees);
    U_RADAR_SERVER_vOnParkPosition(degrees);
    s_vSendSettingsAll(k, U_RADAR_u32FloatBits(degrees));
  } else if (k == FCID("SRTP")) {
    s_local.u32StandbyPeriod = v;
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("SRIR")) {
    s_local.u32InterferenceRejection = v;
    U_RADAR_SERVER_vOnSetIR(v);
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("SRTR")) {
    s_local.u32TransmitPeriod = v;
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("CRAT")) {
    s_vSendSettingsAll(k, v);
    // Clients see every CRAT value; only 1 starts an auto-tune.
    if (v != 1) return;
    // While ACTIVE the tune waits: transmission stops and the tune starts on the stop ack; at or
    // below READY it starts at once; other states ignore it.
    if (s_eRadarState == RADAR_STATE_ACTIVE) {
      RADAR_vToggleStopTransmission();
      s_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
    } else if (s_eRadarState <= RADAR_STATE_READY) {
      s_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
      s_vStartAutoTune();
    }
  } else if (k == FCID("SRCT") || k == FCID("SRFT")) {
    (k == FCID("SRCT") ? s_local.u32CoarseTune : s_local.u32FineTune) = v;
    // Each coarse or fine value is a whole manual tune: start, set, TUNING_DONE, end; READY
    // follows from a later 0x41 ack.
    U_RADAR_SERVER_vManualTuneStart();
    if (k == FCID("SRCT")) {
      U_RADAR_SERVER_vOnCoarseTuneSet(v);
    } else {
      U_RADAR_SERVER_vOnFineTuneSet(v);
    }
    s_vSetRadarState(RADAR_STATE_TUNING_DONE);
    U_RADAR_SERVER_vOnManualTuneEnd();
    s_vSendSettingsAll(k, v);
  } else if (k == FCID("CRMT")) {
    s_vSendSettingsAll(k, v);
    if (v != 1) return;
    // As with CRAT, a running transmission is stopped first; otherwise the state goes straight to
    // MANUAL_TUNE.
    if (s_eRadarState == RADAR_STATE_ACTIVE) {
      RADAR_vToggleStopTransmission();
      s_vSetRadarState(RADAR_STATE_MANUAL_TUNING_START);
    } else {
      s_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
    }
  } else if (k == FCID("CRXT")) {
    // Timed mode: full set-up, arm the transmit phase when a standby period is set, then start;
    // e.g. SRTR 60 arms a 60000 ms one-shot.
    if (v == 1) {
      s_vSetupForTransmission();
      // With a zero standby period there is no cycle and transmission simply stays on.
      if (s_local.u32StandbyPeriod != 0) {
        s_vRestartTimed(s_local.u32TransmitPeriod * 1000, "T_RADAR_SERVER TImed Transmission - Out of timers");
        s_local.bTimedPhase = TRUE;
      }
      RADAR_vToggleStartTransmission();
    } else {
      s_local.bTimedPhase = FALSE;
      s_vCancelTimer(SEMA_TIMER_RADAR_XMIT);
    }
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    // Clients see 1 only while a timed cycle runs.
    s_vSendSettingsAll(k, s_local.bTimedPhase ? 1 : 0);
  } else if (k == FCID("CVEW")) {
    s_u32CurrentView = v;
  }
}

// ---------------------------------------------------------------- timers
void s_vTimedTransmissionTimer(void) {
  // A fire arriving after the timer was cancelled is ignored.
  if (s_pSlot(SEMA_TIMER_RADAR_XMIT)->pTimer == nullptr) return;
  // True means the transmit phase just ended: stop and wait the standby period; false means
  // standby ended: start and wait the transmit period.
  const BOOLEAN phase = s_local.bTimedPhase;
  // In simulation only the phases and flags change; no antenna command is sent.
  if (s_u32SystemState == STATE_NORMAL_RUN) {
    if (phase) {
      (void)U_RADAR_SERVER_bStopTransmission();
    } else {
      U_RADAR_SERVER_vOnStartTransmission();
    }
    RADAR_vLoadStandbyMessageLayer(phase);
  }
  // e.g. SRTP 120 arms a 120000 ms one-shot for the standby phase.
  s_vRestartTimed((phase ? s_local.u32StandbyPeriod : s_local.u32TransmitPeriod) * 1000,
                  "T_RADAR_SERVER Timed Transmission - Out of timers");
  s_local.bTimedPhase = !phase;
  // Transmission is on exactly during the transmit phase.
  s_local.bTransmissionOn = !phase;
}

void s_vWarmupTimer(void) {
  // Cancelled on its first fire, so warm-up acts once.
  s_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
  if (s_u32SystemState == STATE_NORMAL_RUN) {
    // With an antenna that has not been heard, ask for status and presets; in simulation the
    // playback transmission starts.
    if (s_eRadarState == RADAR_STATE_NOT_PRESENT) {
      U_RADAR_SERVER_vOnStatusRequest();
      U_RADAR_SERVER_vPresetValuesRequest();
    }
  } else if (s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE) {
    RADAR_vToggleStartTransmission();
  }
}

void s_vHeartbeatTimer(void) {
  U_RADAR_SERVER_vSendHeartBeat();
  // Silence past SILENCE_S (last answer at 100, now 131: 31 > 30) stops any transmission and marks
  // the antenna absent; clearing the time makes this fire once until it answers again.
  if (s_u64LastResponseS != 0 && s_u64NowS() - s_u64LastResponseS > SILENCE_S) {
    log_me("RADAR: no answer from the antenna for more than %u s", (unsigned)SILENCE_S);
    if (s_local.bTransmissionOn) {
      RADAR_vToggleStopTransmission();
      s_vSetRadarState(RADAR_STATE_READY);
    }
    s_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    s_u64LastResponseS = 0;
  }
  // The auto-tune time-out is also checked here, so it fires even when the antenna sends nothing.
  s_vCheckAutoTune();
}

void s_vSimulateRadar(void) {
  // Each call plays one record: a four-byte "CRDR" tag, then RADAR_RECORD_BYTES bytes.
  if (s_pPlayback == nullptr || !s_local.bTransmissionOn) return;
  U8 tag[4];
  size_t got = fread(tag, 1, 4, s_pPlayback);
  // A full tag that does not match is skipped, and the next tick reads the following four bytes,
  // so the file is scanned four bytes at a time.
  if (got == 4 && memcmp(tag, "CRDR", 4) != 0) return;
  static U8 s_record[RADAR_RECORD_BYTES];
  // got counts the tag too, so a whole record gives 4 + RADAR_RECORD_BYTES.
  if (got == 4) got = fread(s_record, 1, RADAR_RECORD_BYTES, s_pPlayback) + 4;
  if (got == 4 + RADAR_RECORD_BYTES) {
    static MSG_RADAR_DATA s_msg;
    if (!RADAR_bDecodeRecord(s_record, &s_msg)) return;
    // A range index outside the table falls back to 0.
    const U32 index = s_msg.u32RangeIdx < RADAR_RANGE_COUNT ? s_msg.u32RangeIdx : 0;
    (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(index), P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_msg.u32Gain, P_NORMAL);
    // The multicast is capped at RADAR_DATA_BYTES; T_RADAR_SERVER_vSendToRadarData caps its copy
    // the same way.
    s_vSendRadarMessageMulticast(reinterpret_cast<const U8*>(s_msg.u32Data),
                                 s_msg.u32DataLen < RADAR_DATA_BYTES ? s_msg.u32DataLen : RADAR_DATA_BYTES);
    T_RADAR_SERVER_vSendToRadarData(reinterpret_cast<const U8*>(s_msg.u32Data), s_msg.u32Step,
                                    s_msg.u32SweepPosition, s_msg.u32DataLen, s_msg.u32SweepsPerRevolution,
                                    s_msg.u32SweepsPerPacket);
    return;
  }
  // A short read at end of file rewinds, looping the recording; any other short read stops
  // transmission and closes the file.
  if (feof(s_pPlayback)) {
    rewind(s_pPlayback);
    return;
  }
  log_me("T_RADAR_SERVER_vSimulateRadar read error");
  RADAR_vToggleStopTransmission();
  fclose(s_pPlayback);
  s_pPlayback = nullptr;
}

// Stops transmission, cancels the timer of each slot in s_timers and closes the recording.
void s_vShutdown(void) {
  (void)U_RADAR_SERVER_bStopTransmission();
  for (TIMER_SLOT& t : s_timers) s_vCancelTimer(t.sema);
  if (s_pPlayback != nullptr) {
    fclose(s_pPlayback);
    s_pPlayback = nullptr;
  }
}

// Each path releases the mail with H_MEMORY_vDumpMail; run-system and received messages are
// handled in any role, other commands only while master.
void s_vHandleMail(void* p) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
  if (g->Cmd == CMD_ID_RUN_SYSTEM) {
    s_bRunSystem = true;
    U32 state = 0;
    // The role check and the network timer start only when CCST can be fetched.
    if (H_DATABASE_bFetchU32(FCID("CCST"), &state)) {
      s_u32SystemState = state;
      s_bMaster = s_bHandleRunSystem();
      // A second run-system mail leaves the running network timer as it is.
      s_vStartTimer(MASTER_CHECK_MS, MASTER_CHECK_MS, SEMA_TIMER_RADAR_SERVER_HB);
    }
    H_MEMORY_vDumpMail(p);
    return;
  }
  if (g->Cmd == CMD_ID_GMSG_RECEIVE) {
    // The message layer frees what it read; the mail itself is ours.
    auto* r = static_cast<MSG_GMSG_RECEIVE*>(p);
    // Antenna traffic is read only by a started master with a real antenna; otherwise
    // U_GMSG_bSkipReceive is called.
    if (s_bMaster && s_bStarted && s_u32SystemState == STATE_NORMAL_RUN) {
      (void)U_GMSG_bHandleReceive(r);
    } else {
      (void)U_GMSG_bSkipReceive(r);
    }
    H_MEMORY_vDumpMail(p);
    return;
  }
  if (s_bMaster) {
    switch (g->Cmd) {
      case CMD_ID_SHUTDOWN:
        s_vShutdown();
        break;
      case CMD_ID_NEW_DATA:
        s_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(p));
        break;
      case CMD_ID_RESET_POS:
        // A reset writes factory defaults, then restarts the simulated warm-up or asks the antenna
        // for its presets again.
        s_vSetDefaults(TRUE);
        if (s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE) {
          s_vStartTimer(WARMUP_MS, WARMUP_MS, SEMA_TIMER_RADAR_WARMUP);
        } else {
          U_RADAR_SERVER_vPresetValuesRequest();
        }
        break;
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(p);
}

}  // namespace

// ---------------------------------------------------------------- outside
U32 T_RADAR_SERVER_u32State(void) { return s_eRadarState.load(); }

// ---------------------------------------------------------------- sharing
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(NetworkDestinationsType* list, const GMSG_ADDRESS* address,
                                                   BOOLEAN reg, U32 mac) {
  // Removes the first entry whose address or MAC matches, so a client with a new address, or a MAC
  // seen on another address, replaces the old entry; with reg FALSE, TRUE means something was
  // removed.
  if (list == nullptr || address == nullptr) return FALSE;
  U32 index = 0;
  U32 user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(list, &index, &user)) {
    // A match on either the address or the MAC counts.
    if (!GMSG_bAddressEqual(a, address) && user != mac) continue;
    // Copied before unregistering, since the pointer comes from the list being changed.
    const GMSG_ADDRESS old = *a;
    (void)U_NETWORKDEST_bRegisterNetworkDestination(list, &old, FALSE, user);
    if (!reg) return TRUE;
    // Only the first match is removed.
    break;
  }
  if (!reg) return FALSE;
  // A full registry refuses the client.
  if (!U_NETWORKDEST_bRegisterNetworkDestination(list, address, TRUE, mac)) {
    s_vTraceClient("not registered: the registry is full", *address, mac);
    return FALSE;
  }
  // In the task's own registry, the slot now holding the address starts with no failures and in
  // step.
  if (list == s_pNetworkDestinations) {
    for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
      if (GMSG_bAddressEqual(&list->slot[i], address)) {
        s_au32SendFailures[i] = 0;
        s_abOutOfStep[i] = false;
      }
    }
  }
  return TRUE;
}

// Sends one client every setting in a fixed order, both per-range tables included; it stops at the
// first failure, leaving the client out of step for the next network tick, and returns TRUE only
// if all went through.
BOOLEAN T_RADAR_SERVER_bSynchronizeNewClientControls(const GMSG_ADDRESS* client) {
  if (s_pNetworkDestinations == nullptr || client == nullptr) return FALSE;
  U32 slot = NETWORKDEST_SLOTS;
  // Finds the client's slot by address; the last match wins, and an unknown address returns FALSE.
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
    if (GMSG_bAddressEqual(&s_pNetworkDestinations->slot[i], client)) slot = i;
  }
  if (slot == NETWORKDEST_SLOTS) return FALSE;
  struct SETTING {
    FOURCHARID key;
    U32 bits;
  };
  // 20 single settings plus two tables of RADAR_RANGE_COUNT each; with 17 ranges that is 20 + 17 +
  // 17 = 54.
  SETTING settings[54];
  U32 n = 0;
  auto add = [&](FOURCHARID key, U32 bits) { settings[n++] = {key, bits}; };
  add(FCID("CRSE"), s_eRadarState.load());
  add(FCID("SRMC"), s_local.u32ModelCode);
  add(FCID("CRXM"), s_local.bTransmissionOn ? 1 : 0);
  add(FCID("CRXT"), s_local.bTimedPhase ? 1 : 0);
  add(FCID("SRIR"), s_local.u32InterferenceRejection);
  add(FCID("SRHA"), s_local.u32HeadingAdjust);
  add(FCID("SRPP"), U_RADAR_u32FloatBits(s_local.fParkDegrees));
  add(FCID("CRSC"), s_local.u32STC);
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) add(U_RADAR_u32TableKey('S', i), s_local.au32STCTable[i]);
  add(FCID("SRFC"), s_local.u32FTC);
  add(FCID("CRRG"), U_RADAR_u32FloatBits(s_local.fRange));
  add(FCID("SRRI"), s_local.u32RangeIndex);
  add(FCID("SRCT"), s_local.u32CoarseTune);
  add(FCID("SRFT"), s_local.u32FineTune);
  add(FCID("SRSB"), s_local.u32SectorStart);
  add(FCID("SRSE"), s_local.u32SectorEnd);
  add(FCID("SRTR"), s_local.u32TransmitPeriod);
  add(FCID("SRTP"), s_local.u32StandbyPeriod);
  add(FCID("SRTD"), s_local.u32TriggerDelay);
  add(FCID("SRMB"), s_local.u32MainBang);
  add(FCID("CRGN"), s_local.u32Gain);
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) add(U_RADAR_u32TableKey('G', i), s_local.au32GainTable[i]);
  // A send that fails leaves the client out of step: the whole
  // synchronisation is tried again at the next network tick.
  s_abOutOfStep[slot] = false;
  for (U32 i = 0; i < n; ++i) {
    // Failed means the client was dropped or missed this setting, which sets its flag again.
    if (!s_bSendToClient(slot, settings[i].key, settings[i].bits) || s_abOutOfStep[slot]) {
      s_vCountClients();
      return FALSE;
    }
  }
  s_vCountClients();
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX, GMSG_INFO* info, void*, void*) {
  // Only a decoded body from a socket sender with a non-zero IP is used; TRUE is returned in every
  // case.
  const auto* body = info != nullptr ? static_cast<const radarRequestDataType*>(info->pStructMsg) : nullptr;
  if (body == nullptr || info->bDecodeFailed || info->Header.SrcAddress.MsgAddressType != GMSG_ADDRESS_SOCKET ||
      s_u32Ip(info->Header.SrcAddress) == 0) {
    log_me("T_RADAR_SERVER: register request without a body or a sender, ignored");
    return TRUE;
  }
  const GMSG_ADDRESS client = info->Header.SrcAddress;
  const U32 mac = body->u32MacAddress;
  // A non-zero flag registers the client and synchronises it at once; zero unregisters it.
  if (body->registerFlag != 0) {
    if (T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, &client, TRUE, mac)) {
      s_vCountClients();
      s_vTraceClient("registered", client, mac);
      // A failed synchronisation leaves the client registered, to be tried again at the next
      // network tick.
      if (T_RADAR_SERVER_bSynchronizeNewClientControls(&client)) s_vTraceClient("synchronised", client, mac);
    }
  } else if (T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, &client, FALSE, mac)) {
    s_vCountClients();
    s_vTraceClient("unregistered", client, mac);
  }
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX, GMSG_INFO* info, void*, void*) {
  const auto* body = info != nullptr ? static_cast<const RADAR_SETTING_CHANGE*>(info->pStructMsg) : nullptr;
  if (body == nullptr || info->bDecodeFailed) {
    log_me("T_RADAR_SERVER: setting change without a body, ignored");
    return TRUE;
  }
  const FOURCHARID key = body->FourCharId;
  const U32 bits = body->dbValue;
  char name[5];
  U_RADAR_vKeyText(key, name);
  // A client changes the radar's settings and nothing else in this unit.
  if (!U_RADAR_bIsSharedSetting(key)) {
    log_me("T_RADAR_SERVER: setting change of key \"%s\" from a client refused", name);
    return TRUE;
  }
  // Transmission keys go through the toggle functions, not the database; CRXT 0 from a client does
  // nothing.
  if (key == FCID("CRXM")) {
    if (bits == 1) {
      RADAR_vToggleStartTransmission();
    } else {
      RADAR_vToggleStopTransmission();
    }
  } else if (key == FCID("CRXT")) {
    if (bits == 1) RADAR_vToggleTimedTransmission();
  } else if (U_RADAR_bIsFloatSetting(key)) {
    const F32 f = U_RADAR_fFromBits(bits);
    // Float values must be finite, and SRPP within 0..360; NaN or 400.0 is refused.
    if (!std::isfinite(f) || (key == FCID("SRPP") && (f < 0.0f || f > 360.0f))) {
      log_me("T_RADAR_SERVER: setting change of key \"%s\" to %g from a client refused", name, (double)f);
      return TRUE;
    }
    (void)H_DATABASE_bUpdateEverythingFloat(key, f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  } else {
    (void)H_DATABASE_bUpdateEverythingU32(key, bits, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  return TRUE;
}

U32 T_RADAR_SERVER_u32ClientCount(void) { return s_u32Clients.load(); }
U32 T_RADAR_SERVER_u32DroppedClients(void) { return s_u32Dropped.load(); }
U32 T_RADAR_SERVER_u32ClientsOutOfStep(void) { return s_u32OutOfStep.load(); }

void T_RADAR_SERVER_vHandleDatagram(const U8* d, U32 length) {
  // The first byte sorts datagrams: '#' acks, '$' and '&' reports, '{' sweeps; others are ignored.
  if (d == nullptr || length == 0) return;
  // Longer datagrams are cut to RADAR_MAX_DATAGRAM before parsing.
  if (length > RADAR_MAX_DATAGRAM) length = RADAR_MAX_DATAGRAM;
  // Only acks and sweeps count as an answer for the silence check; reports do not.
  if (d[0] == '#' || d[0] == '{') s_u64LastResponseS = s_u64NowS();
  switch (d[0]) {
    case '#':
      s_vHandleAck(d, length);
      break;
    case '$':
    case '&':
      s_vHandleReport(d, length);
      break;
    case '{':
      s_vHandleSweep(d, length);
      break;
    default:
      break;
  }
}

void T_RADAR_SERVER_vSendToRadarData(const U8* packet, U32 step, U32 position, U32 length, U32 perRevolution,
                                     U32 perPacket) {
  // Caps the copy at the size of the message's data buffer.
  if (length > RADAR_DATA_BYTES) length = RADAR_DATA_BYTES;
  // Without waiting: a picture task that falls behind loses sweeps, the
  // server and the clients it serves go on.
  auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_RADAR_DATA)));
  if (m == nullptr) {
    static L_REPEAT s_noBlock;
    (void)L_REPEAT_bNote(&s_noBlock, "T_RADAR_SERVER_vSendToRadarData no mem, sweep dropped");
    return;
  }
  // Zeroed so fields not set below and bytes past length read as 0.
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = step;
  m->u32SweepPosition = position;
  m->u32DataLen = length;
  m->u32SweepsPerRevolution = perRevolution;
  m->u32SweepsPerPacket = perPacket;
  // Range index and gain come from the current settings, not from the packet.
  m->u32RangeIdx = s_local.u32RangeIndex;
  m->u32Gain = s_local.u32Gain;
  memcpy(m->u32Data, packet, length);
  // On success the message is not freed here; a refused send frees it.
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void T_RADAR_SERVER_vSendSectorBlankToRadarData(U32 start, U32 end) {
  auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  m->u32SectorBlankStart = start;
  m->u32SectorBlankEnd = end;
  // Freed here only if the mailbox refuses it.
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Claims both mailboxes in the database and stops fatally if another value is there; then resets
// tables, timers, flags, registry and recording, loads defaults and registers the watched keys.
// s_bStarted comes last and opens message handling.
void T_RADAR_SERVER_vInit(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TRDS"), M_RADAR_SERVER, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  if (U_RADAR_u32Fetch("TRDS", 0) != (U32)M_RADAR_SERVER) FATAL_ERROR("Somebody else registered the RadarServer Task Maibox");
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TRDT"), M_RADAR_SERVER_TCP, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
  if (U_RADAR_u32Fetch("TRDT", 0) != (U32)M_RADAR_SERVER_TCP) {
    FATAL_ERROR("Somebody else registered the RadarServer TCP Task Maibox");
  }
  // The first eight ranges get these STC values, the rest 175; gain is 128 for every range.
  static const U8 stc[8] = {170, 170, 160, 155, 155, 170, 170, 170};
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    s_local.au32GainTable[i] = 128;
    s_local.au32STCTable[i] = i < 8 ? stc[i] : 175;
  }
  // Releases any timers still held from a previous run.
  for (TIMER_SLOT& t : s_timers) s_vCancelTimer(t.sema);
  s_bMaster = TRUE;
  s_bSocketsRegistered = false;
  U_RADAR_SERVER_vSetLinkOpen(FALSE);
  s_bFirstTime = true;
  s_bSimulation = false;
  s_local.bTransmissionOn = FALSE;
  s_local.bTimedPhase = FALSE;
  s_bSectorStartSet = s_bSectorEndSet = false;
  s_u64LastResponseS = 0;
  s_u64AutoTuneStartS = 0;
  s_s32LastPosition = -1;
  s_u32CurrentView = 0;
  s_u32SystemState = 0;
  // An empty client registry: clients register once the sharing port is open.
  if (s_pNetworkDestinations != nullptr) U_NETWORKDEST_pvFree(s_pNetworkDestinations);
  s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  s_u32Clients = 0;
  if (s_pPlayback != nullptr) {
    fclose(s_pPlayback);
    s_pPlayback = nullptr;
  }
  s_vSetDefaults(FALSE);
  s_bRunSystem = false;
  static const char* const keys[] = {"CVEW", "CRXM", "CRXT", "SRTR", "SRTP", "SRTD", "SRMB",
                                     "CRGN", "SRHA", "CRAT", "CRMT", "SRCT", "SRFT", "SRSB",
                                     "SRSE", "SRPP", "SRIR", "CRSC", "SRFC", "CRRG"};
  for (const char* k : keys) {
    const FOURCHARID key = MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
    // Sector start and end are registered with the last flag TRUE, unlike the other keys.
    const bool every = key == FCID("SRSB") || key == FCID("SRSE");
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_RADAR_SERVER, TRUE, FALSE, every ? TRUE : FALSE);
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  s_bStarted = true;
}

void T_RADAR_SERVER_vHandleMessage(void* p) { s_vHandleMail(p); }

namespace {
// Every client that missed a setting is synchronised again; one that is
// still unreachable stays out of step, its failures counting toward its drop.
void s_vSynchronizeClientsOutOfStep(void) {
  if (s_pNetworkDestinations == nullptr) return;
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
    if (!s_abOutOfStep[i]) continue;
    // gapNext from i returns the next registered slot; if that is not slot i itself, slot i is
    // empty, so its flag is stale and is cleared.
    U32 index = i;
    U32 mac = 0;
    const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &mac);
    if (a == nullptr || index != i + 1) {
      s_abOutOfStep[i] = false;
      continue;
    }
    // Copied because synchronising may drop the client and free its slot.
    const GMSG_ADDRESS client = *a;
    if (T_RADAR_SERVER_bSynchronizeNewClientControls(&client)) s_vTraceClient("synchronised again", client, mac);
  }
  // Recount once after the pass.
  s_vCountClients();
}
}  // namespace

void T_RADAR_SERVER_vHandleSema(S32 fired) {
  switch (fired) {
    case SEMA_MBOX_RADAR_SERVER:
      while (void* p = L_MBOX_Receive(M_RADAR_SERVER)) s_vHandleMail(p);
      break;
    case SEMA_MBOX_RADAR_SERVER_TCP:
      while (void* p = L_MBOX_Receive(M_RADAR_SERVER_TCP)) {
        const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
        log_me("T_RADAR_SERVER: TCP mailbox command %d", (int)g->Cmd);
        if (g->Cmd == CMD_ID_GMSG_RECEIVE) {
          auto* r = static_cast<MSG_GMSG_RECEIVE*>(p);
          // Unlike the antenna mailbox, the sharing mailbox is read in any system state,
          // simulation included.
          if (s_bMaster && s_bStarted) {
            (void)U_GMSG_bHandleReceive(r);
          } else {
            (void)U_GMSG_bSkipReceive(r);
          }
        }
        // Each mail is released, whatever its command.
        H_MEMORY_vDumpMail(p);
      }
      break;
    case SEMA_TIMER_RADAR_WARMUP:
      if (s_bMaster) s_vWarmupTimer();
      break;
    case SEMA_TIMER_RADAR_HEARTBEAT:
      if (s_bMaster) s_vHeartbeatTimer();
      break;
    case SEMA_TIMER_RADAR_PLAYBACK:
      // Playback needs the master role, simulation and transmission on.
      if (s_bMaster && s_bSimulation && s_local.bTransmissionOn) s_vSimulateRadar();
      break;
    case SEMA_TIMER_RADAR_XMIT:
      // Timed transmission runs regardless of the master role.
      s_vTimedTransmissionTimer();
      break;
    case SEMA_TIMER_RADAR_SERVER_HB:
      // The role is checked again every MASTER_CHECK_MS; only a master synchronises its clients.
      s_bMaster = s_bHandleRunSystem();
      if (s_bMaster) s_vSynchronizeClientsOutOfStep();
      break;
    default:
      break;
  }
}

void T_RADAR_SERVER_vTask(void) {
  T_RADAR_SERVER_vInit();
  // Zero-terminated wait list with one entry per semaphore the dispatcher handles.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_SERVER,    SEMA_MBOX_RADAR_SERVER_TCP, SEMA_TIMER_RADAR_WARMUP,
                                  SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_PLAYBACK,  SEMA_TIMER_RADAR_XMIT,
                                  SEMA_TIMER_RADAR_SERVER_HB, 0};
  // Waits for any semaphore and dispatches it, forever.
  for (;;) T_RADAR_SERVER_vHandleSema(L_SEMA_WaitMultiple(waitList));
}
