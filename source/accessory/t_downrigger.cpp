// The downrigger task (see t_downrigger.h): controller presence, firmware,
// settings and defaults, the periodic tick (bottom depth, simulation, zone
// alarm, work dispatch), the other head's data and the tabs of the setup
// dialog built from the link masks.
#include "source/accessory/t_downrigger.h"

#include <stdio.h>
#include <string.h>

#include <utility>

#include "data/downrigger_image.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/accessory_upcalls.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/core/u_sound.h"
#include "source/sonar/s_depthalarm.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"

namespace downrigger {

// One record per downrigger slot, indexed by downrigger number minus one. Most writes here take
// DR_LOCK first, and so should new code that changes them.
DOWNRIGGER_CONTROL s_aDownrigger[DR_MAX_DOWNRIGGERS];
SNT_CONTROL s_aSnTModules[DR_MAX_SNTS];
DL_MENU_TAB s_aMenuTabs[DR_MENU_TABS];
DL_LINK_CTRL s_eLinks[DR_LINKS];
DL_TAB_SETTINGS s_aTabSettings[DR_TAB_SETTINGS];
DL_MENU_CTRL s_DLMenuCtrl;
// Counts the downriggers the controller reports. Every loop over live records stops here, not at
// DR_MAX_DOWNRIGGERS.
std::atomic<U8> s_u8NumDownRiggers{0};
std::atomic<U8> s_u8ActiveSnts{0};
U8 s_u8LastNumDwnrggrs = 0, s_u8LastNumSNTs = 0;
// Link masks: entry 0 holds the downriggers in no link, entries 1-3 hold links A-C.
// T_DOWNRIGGER_vUpdateTabs reads bit 5 as downrigger 1 and bit 0 as downrigger 6. 0x3F in entry 0
// means all six are unlinked.
U8 s_aSavedLinks[4] = {0x3F, 0, 0, 0};
std::atomic<bool> s_bUnitFound{false}, s_bAccessoryUnit{false}, s_bGatewayUnit{false}, s_bGwReady{false},
    s_bPOS_mode{false}, s_bSimulationStarted{false}, s_bRunSystemFlag{false};
std::atomic<U32> s_eAccesoryStatus{ACCESSORY_NOT_FOUND};
U16 s_u16SoftwareVersion = 0;
std::atomic<U32> s_tWhichSNT{SNT_UNKNOWN};
// Bits added by vAddPending. The tick serves them through T_DOWNRIGGER_vServePending before any
// cyclic status request.
std::atomic<U32> s_nPendingSequence{0};
// Nonzero while a request sequence is running. The tick then does no dispatch at all. It is set to
// DR_SEQ_CYCLIC_STATUS when the tick sends a status request.
U32 s_nActiveSequence = 0;
U32 s_nResponseRetryCount = 0;
U8 s_u8CurrentDownrigger = 0;
U8 s_u8ActiveDownrigger = 0;
// Mean bottom depth in quarter feet, set by the tick. It feeds the bottom register, bottom
// tracking in the simulation and the zone alarm's gap.
U16 s_u16DrAvgDepth = 0;
// Set when the other head cancels the alarm. It makes the next automatic clear in vZoneAlarm skip
// its own post once.
std::atomic<bool> s_bAlarmCleared{false};
// Swapped back to false by the tick. While it is set, the tick only restarts the timer at
// PERIOD_MS and does nothing else.
std::atomic<bool> s_bStartPoll{false};
// Replaced with the accessory task's mailbox in vRunSystem and T_DOWNRIGGER_vTestSetup. Requests
// are sent to it.
MBOX s_mboxAccTsk = M_ACC_COMM;

namespace {

ACC_TEXT_RECORD(s_txtOrdvanLink, "OrdvanLink");
ACC_TEXT_RECORD(s_txtDownriggerView, "Downrigger View");
ACC_TEXT_RECORD(s_txtChartPlusDownriggerView, "Chart/Downrigger View");
ACC_TEXT_RECORD(s_txtVelotherm1, "Velotherm 1");
ACC_TEXT_RECORD(s_txtDravik1, "Dravik 1");
ACC_TEXT_RECORD(s_txtZoneAlarm, "Downrigger Zone Alarm");
ACC_TEXT_RECORD(s_txtLinkA, "Link A");
ACC_TEXT_RECORD(s_txtLinkB, "Link B");
ACC_TEXT_RECORD(s_txtLinkC, "Link C");
ACC_TEXT_RECORD(s_txtAll, "All");

// The normal tick period. The simulation ticks at the faster period below, which the cycle timer
// counts against.
constexpr U32 PERIOD_MS = 500;
constexpr U32 SIMULATION_PERIOD_MS = 250;
// Ticks in a row without a depth mean before bottom-tracking downriggers are parked.
constexpr U8 DEPTH_LOST_TICKS = 3;
// With no downriggers counted, the unit count is asked for once the tick counter passes this
// value, so on the fourth tick.
constexpr U8 UNIT_COUNT_TICKS = 3;
// Once in alarm, the alarm stays up this long after the last in-alarm tick, but only while some
// downrigger is still near the bottom.
constexpr U32 ALARM_HOLD_MS = 5000;
// 20 quarter feet is 5 feet of gap between a downrigger and the mean bottom.
constexpr F32 NEAR_BOTTOM_FTX4 = 20.0f;

// Settings keys of downrigger n: SDn + letter, in the order of the
// record fields below.
const char s_acKeyLetters[DR_SAVED_SETTINGS + 1] = "MFUCWIRPOLHDB";
// Member pointers in the same order as the key letters. vLoadRecords, vSaveKeys and vCopySettings
// loop over them by field index.
U32 DOWNRIGGER_CONTROL::*const s_apSavedFields[DR_SAVED_SETTINGS] = {
    &DOWNRIGGER_CONTROL::u32Mode,        &DOWNRIGGER_CONTROL::u32SpeedDown,
    &DOWNRIGGER_CONTROL::u32SpeedUp,     &DOWNRIGGER_CONTROL::u32CycleTimeSeconds,
    &DOWNRIGGER_CONTROL::u32Wave,        &DOWNRIGGER_CONTROL::u32PosIonCtrlVoltsX10,
    &DOWNRIGGER_CONTROL::u32Reel,        &DOWNRIGGER_CONTROL::u32ParkDepth,
    &DOWNRIGGER_CONTROL::u32Offset,      &DOWNRIGGER_CONTROL::u32UpperLimit,
    &DOWNRIGGER_CONTROL::u32LowerLimit,  &DOWNRIGGER_CONTROL::u32ManualDepth,
    &DOWNRIGGER_CONTROL::u32MaxBottom};
// Normal defaults in field order. For example, Reel 1600 gives a maximum depth of 1600 * 95 / 100
// = 1520 in vLoadRecords.
const U32 s_au32Defaults[DR_SAVED_SETTINGS] = {1, 3, 3, 20, 20, 7, 1600, 0, 10, 5, 6, 0, 300};
// Defaults used in the point-of-sale state, same field order.
const U32 s_au32PosDefaults[DR_SAVED_SETTINGS] = {1, 3, 3, 10, 0, 7, 1600, 0, 40, 20, 80, 40, 200};
// Simulated mode of each downrigger. It overrides field 0 and the SDn M key when the simulation
// loads its records.
const U32 s_au32PosModes[DR_MAX_DOWNRIGGERS] = {DL_MODE_CYCLE,  DL_MODE_BOTTOM_TRACK, DL_MODE_CYCLE,
                                                DL_MODE_MANUAL, DL_MODE_MANUAL,       DL_MODE_BOTTOM_TRACK};
// Simulated link of each downrigger, matching the masks below. For example, 0x28 has bits 5 and 3,
// so downriggers 1 and 3 are in link 1.
const U8 s_au8PosLinkNo[DR_MAX_DOWNRIGGERS] = {1, 2, 1, 3, 3, 2};
// Entry 0 is zero, so no simulated downrigger is left out of a link.
const U8 s_au8PosLinks[4] = {0, 0x28, 0x11, 0x06};

// Builds the key name. For example, n 2 and field 12 give S, D, '3', 'B'.
FOURCHARID s_SavedDLSettings(U32 n, U32 field) {
  return MAKE_FOURCHARID('S', 'D', (char)('1' + n), s_acKeyLetters[field]);
}

// Task-only state.
TIMER_INFO* s_pclkblk = nullptr;
U32 s_u32TimerPeriod = 0;
U8 u8TimerCtr = 0;
U8 u8DepthTimeout = 0;
ACC_DEPTH_AVERAGE s_depth;
F32 db_fDownriggerAlarm = 0.0f;
bool s_bAlarmActive = false;
U64 s_tTimeAlarmTriggered = 0;
bool s_bModeBoxEnable = true;
void* s_vpDownloadControl = nullptr;

// ------------------------------------------------------------ timer
void vReleaseTimer(void) {
  // Does nothing when there is no timer. The period is zeroed with the block so the state read
  // shows no timer.
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Release(s_pclkblk);
  s_pclkblk = nullptr;
  s_u32TimerPeriod = 0;
}
void vStartTimer(U32 u32PeriodMs) {
  // Reuses a block that is already allocated, so a restart only changes the period. The period is
  // used for both the first expiry and the repeat.
  if (s_pclkblk == nullptr) s_pclkblk = L_TIMER_Allocate();
  if (s_pclkblk == nullptr) {
    // On allocation failure the stored period is left as it was.
    log_me("DOWNRIGGER: no timer");
    return;
  }
  (void)L_TIMER_Start(s_pclkblk, u32PeriodMs, u32PeriodMs, SEMA_TIMER_DOWNRIGGER);
  s_u32TimerPeriod = u32PeriodMs;
}

// ------------------------------------------------------------ depth
F32 fFeetFromInternal(F32 fDepth) { return (F32)dConvertFromInternal(fDepth, D_DEPTH, U_FEET); }

void vTakeDepth(void) {
  // Restarts the depth average, then asks for IDEP notices.
  s_depth.vStart();
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IDEP"), M_DOWNRIGGER, FALSE, TRUE, TRUE);
}

// ------------------------------------------------------------ keys and records
void vOfferViews(bool bForce) {
  // Forcing writes both view keys at normal priority. Without forcing, read-or-set-default keeps a
  // value that is already stored.
  if (bForce) {
    (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVDR"), TRUE, P_NORMAL, D_UNKNOWN, s_txtDownriggerView,
                                              DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVDC"), TRUE, P_NORMAL, D_UNKNOWN, s_txtChartPlusDownriggerView,
                                              DB_NO_TIMEOUT);
    return;
  }
  for (const auto& v : {std::make_pair(FCID("SVDR"), s_txtDownriggerView),
                        std::make_pair(FCID("SVDC"), s_txtChartPlusDownriggerView)}) {
    DB_DATA_TYPE value{};
    value.u32Val = TRUE;
    DB_ATTRIBUTES a{};
    a.DataType = D_UNKNOWN;
    a.ppcText = v.second;
    a.u32TimeOut = DB_NO_TIMEOUT;
    H_DATABASE_vReadOrSetDefault(v.first, &value, P_NORMAL, &a);
  }
}

void vSetKey(FOURCHARID key, U32 value, U32 priority) {
  // At default priority the key is set only when it holds no value yet. Any other priority
  // overwrites it.
  if (priority == P_DEFAULT_SETTING) {
    DB_DATA_TYPE v{};
    v.u32Val = value;
    DB_ATTRIBUTES a{};
    a.DataType = D_UNKNOWN;
    a.u32TimeOut = DB_NO_TIMEOUT;
    H_DATABASE_vReadOrSetDefault(key, &v, priority, &a);
  } else {
    (void)H_DATABASE_bUpdateEverythingU32(key, value, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
}

// Every record from its keys (or the given defaults), then the links.
void vLoadRecords(const U32* pu32Defaults, U32 priority) {
  // Sampled once, so the whole load follows one state even if the flag changes during it.
  const bool simulated = s_bSimulationStarted;
  for (U32 n = 0; n < DR_MAX_DOWNRIGGERS; ++n) {
    for (U32 f = 0; f < DR_SAVED_SETTINGS; ++f) vSetKey(s_SavedDLSettings(n, f), pu32Defaults[f], priority);
  }
  // The keys are written first and then read back under the lock. A value kept by default priority
  // therefore wins over the given default.
  DR_LOCK lock;
  for (U32 n = 0; n < DR_MAX_DOWNRIGGERS; ++n) {
    DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
    for (U32 f = 0; f < DR_SAVED_SETTINGS; ++f) d.*s_apSavedFields[f] = ACC_u32Fetch(s_SavedDLSettings(n, f), pu32Defaults[f]);
    d.u16CycleTimerCount = 0;
    d.bCycleToLower = TRUE;
    // Limits the depth to 95 percent of the reel length.
    d.u32MaxDepth = d.u32Reel * 95 / 100;
    // Start depth of 15 quarter feet, which is 3.75 ft.
    d.u32CurrentDepthFtX4 = 15;
    d.u8DrNo = (U8)n;
    d.u8LinkNo = 0;
    // A simulated downrigger starts active with power. A real one stays inactive until the
    // controller reports it.
    if (simulated) {
      d.u32ReportedMode = d.u32Mode;
      d.bCommsPowerLoss = FALSE;
      d.bDownriggerActive = TRUE;
    } else {
      d.bDownriggerActive = FALSE;
      d.bCommsPowerLoss = TRUE;
    }
  }
  // The simulation replaces the links, the link numbers and the modes with its tables. It also
  // writes each mode back to the SDn M key.
  if (simulated) {
    memcpy(s_aSavedLinks, s_au8PosLinks, sizeof s_aSavedLinks);
    for (U32 n = 0; n < DR_MAX_DOWNRIGGERS; ++n) {
      s_aDownrigger[n].u8LinkNo = s_au8PosLinkNo[n];
      s_aDownrigger[n].u32Mode = s_au32PosModes[n];
      s_aDownrigger[n].u32ReportedMode = s_au32PosModes[n];
      vSetKey(s_SavedDLSettings(n, 0), s_au32PosModes[n], priority);
    }
  } else {
    const U8 none[4] = {0x3F, 0, 0, 0};
    memcpy(s_aSavedLinks, none, sizeof s_aSavedLinks);
  }
}

// ------------------------------------------------------------ unit found
void vUnitFound(bool bOn) {
  // Coming online starts the depth average and registers IDEP. Views, defaults and menus follow
  // only outside point of sale, or with SDPS set.
  s_bUnitFound = bOn;
  if (bOn) {
    vTakeDepth();
    const bool showPos = ACC_bFetch(FCID("SDPS"), false);
    if (!s_bPOS_mode || showPos) {
      vOfferViews(false);
      vRegisterViews();
      // A real controller ends any running simulation before the defaults are loaded.
      s_bSimulationStarted = false;
      T_DOWNRIGGER_vSetDefaults(s_bPOS_mode ? TRUE : FALSE);
      T_DOWNRIGGER_vSetupMenus();
      // The zone slider is offered only when a depth is already valid.
      if (s_depth.bValid) vRegisterZoneSlider();
      db_fDownriggerAlarm = ACC_fFetch(FCID("SDDA"), 0.0f);
    }
  } else {
    // Going offline releases the timer, zeroes both counts and marks every record inactive with
    // power lost.
    s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
    vReleaseTimer();
    DR_LOCK lock;
    s_u8NumDownRiggers = 0;
    s_u8ActiveSnts = 0;
    s_u8LastNumDwnrggrs = s_u8LastNumSNTs = 0;
    for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
      d.bDownriggerActive = d.bConfigChanged = d.bSyncPending = FALSE;
      d.bCommsPowerLoss = TRUE;
    }
  }
  T_DOWNRIGGER_vSetupAccessoryMenu(bOn ? TRUE : FALSE);
}

void vSendOnOffLine(void) {
  // A single byte, 1 when the controller hangs on this head.
  const U8 b = s_bAccessoryUnit ? 1 : 0;
  vSendGateway(GW_DL_Unit_OnOffLine, &b, 1);
}

void vHandleUnitFound(bool bOn, U16 u16Version) {
  if (bOn) {
    s_eAccesoryStatus = ACCESSORY_FOUND;
    s_bAccessoryUnit = true;
    s_u16SoftwareVersion = u16Version;
    // Before the run message, only the controller and its version are recorded. vRunSystem replays
    // this call with the stored version.
    if (!s_bRunSystemFlag) return;
    s_bUnitFound = true;
    vUnitFound(true);
    // Only the wanted version starts polling. Any other version is reprogrammed, with the timer
    // released during the download.
    if (u16Version == DR_WANTED_VERSION) {
      s_eAccesoryStatus = ACCESSORY_READY;
      vStartTimer(PERIOD_MS);
      log_me("DOWNRIGGER: controller ready, version %u", (unsigned)u16Version);
    } else {
      s_eAccesoryStatus = ACCESSORY_PROGRAMMING;
      vReleaseTimer();
      vShowMessage();
      // The image is sent without its first DOWNRIGGER_IMAGE_SKIPPED bytes. The LRC is taken over
      // the same bytes that are sent.
      const U8* image = g_au8DownriggerImage + DOWNRIGGER_IMAGE_SKIPPED;
      const U32 size = DOWNRIGGER_IMAGE_BYTES - DOWNRIGGER_IMAGE_SKIPPED;
      log_me("DOWNRIGGER: reprogramming the controller (version %u)", (unsigned)u16Version);
      s_vpDownloadControl = U_ACCESSORY_pvStartCodeDownload(DR_ADDRESS, image, size, M_DOWNRIGGER,
                                                            U_ACCESSORY_u32CalculateLRC(image, size), DR_RSP_DOWNLOAD,
                                                            DESTINATION_LITTLE_ENDIAN);
    }
  } else {
    s_bAccessoryUnit = false;
    vUnitFound(false);
    log_me("DOWNRIGGER: controller lost");
  }
  BOOLEAN ready = FALSE;
  // Gateway readiness is read and then followed through NLUF notices. The on/off word goes out at
  // once only if the gateway is ready.
  s_bGwReady = H_DATABASE_bFetchBoolean(FCID("NLUF"), &ready) && ready;
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("NLUF"), M_DOWNRIGGER, TRUE, FALSE, FALSE);
  if (s_bGwReady) vSendOnOffLine();
}

void vDownloadReply(MSG_SEND_2_ACCESSORY* m) {
  // A reply with no download in progress is dropped, with its receive buffer.
  if (s_vpDownloadControl == nullptr) {
    H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m);
    return;
  }
  const E_STATUS e = U_ACCESSORY_eProcessProgramming(s_vpDownloadControl, m);
  // While the download runs, the reply stays with U_ACCESSORY_eProcessProgramming.
  if (e == DOWNLOAD_RUNNING) return;
  s_vpDownloadControl = nullptr;
  // The controller is reset whether the download succeeded or failed.
  T_DOWNRIGGER_vTransmitReset(0);
  if (e == DOWNLOAD_SUCCESS) {
    s_eAccesoryStatus = ACCESSORY_PROGRAMMING_SUCCESSFUL;
    log_me("DOWNRIGGER: controller reprogrammed");
  } else {
    s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_REPROGRAMMING;
    log_me("DOWNRIGGER: reprogramming failed");
  }
}

// ------------------------------------------------------------ point of sale
void vStartSimulation(void) {
  // Point of sale pretends a full set of downriggers and one probe, found and online. The forced
  // view offer overwrites stored view keys.
  s_u8NumDownRiggers = DR_MAX_DOWNRIGGERS;
  s_bSimulationStarted = true;
  s_bPOS_mode = true;
  s_u8ActiveSnts = 1;
  s_eAccesoryStatus = ACCESSORY_FOUND;
  s_bUnitFound = true;
  s_bAccessoryUnit = true;
  T_DOWNRIGGER_vSetDefaults(TRUE);
  vTakeDepth();
  vOfferViews(true);
  vRegisterViews();
  vOfferProbe(SNT_VELOTHERM);
  db_fDownriggerAlarm = ACC_fFetch(FCID("SDDA"), 0.0f);
  T_DOWNRIGGER_vSetupMenus();
  T_DOWNRIGGER_vSetupAccessoryMenu(TRUE);
  if (s_depth.bValid) vRegisterZoneSlider();
  // The simulation ticks at 250 ms, four ticks per second, which the cycle count relies on.
  vStartTimer(SIMULATION_PERIOD_MS);
  log_me("DOWNRIGGER: point-of-sale simulation of %u downriggers", (unsigned)DR_MAX_DOWNRIGGERS);
}

// Moves depth one step toward target without overshooting. Depth 10, target 14, step 6 gives 14;
// depth 20, target 14, step 3 gives 17.
U32 u32Toward(U32 depth, U32 target, U32 step) {
  if (depth < target) return depth + step > target ? target : depth + step;
  if (depth > target) return depth - target < step ? target : depth - step;
  return depth;
}

void vSimulationStep(void) {
  DR_LOCK lock;
  for (U32 k = 0; k < s_u8NumDownRiggers; ++k) {
    DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
    static const U32 steps[] = {6, 1, 3, 5, 8, 10};
    // The step in quarter feet per tick comes from the speed-down setting through the table.
    // Out-of-range settings use 6.
    const U32 step = d.u32SpeedDown <= DL_SPEED_HIGH ? steps[d.u32SpeedDown] : 6;
    // The limits come from the record's tab, with tab 0 for an out-of-range tab number, converted
    // back to quarter feet.
    const DL_MENU_TAB& tab = s_aMenuTabs[d.u8TabNo < DR_MENU_TABS ? d.u8TabNo : 0];
    const U32 depth = d.u32CurrentDepthFtX4;
    d.u32PrevDepth = depth;
    if (d.bDownriggerActive && d.u32Mode == DL_MODE_CYCLE) {
      ++d.u16CycleTimerCount;
      const U32 upper = (U32)(tab.fUpperLimit * 4.0f);
      const U32 target = d.bCycleToLower ? (U32)(tab.fLowerLimit * 4.0f) : upper;
      d.u32CurrentDepthFtX4 = u32Toward(depth, target, step);
      // The direction flips only once the cycle time has passed, at four ticks per second, and the
      // depth is at least the upper limit. A 20 s cycle needs 80 ticks.
      if (d.u16CycleTimerCount >= 4 * d.u32CycleTimeSeconds && d.u32CurrentDepthFtX4 >= upper) {
        d.bCycleToLower = !d.bCycleToLower;
        d.u16CycleTimerCount = 0;
      }
    } else if (d.bDownriggerActive && d.u32Mode == DL_MODE_BOTTOM_TRACK) {
      // The target is the mean bottom minus the offset, clamped from 0 to the maximum bottom.
      // Bottom 200 and offset 10 ft give 160.
      S16 target = (S16)(s_u16DrAvgDepth - (S16)(tab.fOffset * 4.0f));
      const S16 deepest = (S16)(tab.fMaxBottom * 4.0f);
      if (target < 0) target = 0;
      if (target > deepest) target = deepest;
      d.u32CurrentDepthFtX4 = u32Toward(depth, (U32)target, step);
    } else if (d.bDownriggerActive && d.u32Mode == DL_MODE_MANUAL) {
      // Held in place while the user drives the downrigger directly.
      if (s_DLMenuCtrl.eState != CTRL_DOWNRIGGER) {
        d.u32CurrentDepthFtX4 = u32Toward(depth, (U32)(tab.fManualDepth * 4.0f), step);
      }
    } else if (!d.bDownriggerActive && d.u32ReportedMode == DL_MODE_OFF && depth != 0) {
      // A downrigger that is off but still let out reels up by one step per tick until it reaches
      // 0.
      d.u32CurrentDepthFtX4 = depth > step ? depth - step : 0;
    }
    d.bMoving = d.u32CurrentDepthFtX4 != depth ? TRUE : FALSE;
  }
  const DOWNRIGGER_CONTROL& first = s_aDownrigger[0];
  SNT_CONTROL& p = s_aSnTModules[0];
  const U32 depth = first.u32CurrentDepthFtX4;
  // Probe 0 follows downrigger 1. Its depth is in tenths of a foot, so 40 quarter feet gives 100.
  p.u16Depth = (U16)(depth * 10 / 4);
  const F32 temp = (F32)dConvertFromInternal(ACC_fFetch(FCID("ITMP"), 0.0f), D_TEMPERATURE, U_CELSIUS);
  // Temperature in hundredths of a degree C, falling 0.05 per quarter foot. At 20 C and depth 40
  // it is (20 - 2) * 100 = 1800.
  const F32 t = (temp - 0.05f * (F32)depth) * 100.0f;
  p.u16Temp = (U16)(t > 0.0f ? t : 0.0f);
  const F32 speed = (F32)dConvertFromInternal(ACC_fFetch(FCID("ISPD"), 0.0f), D_SPEED, U_KPH) * 10.0f;
  p.u16Speed = (U16)(speed > 0.0f ? speed : 0.0f);
  // The battery is the boat voltage less 3.5, lowered in half-volt steps until below 10. 14.4
  // becomes 9.9, reported as 99.
  F32 volts = ACC_fFetch(FCID("IVLT"), 12.0f) - 3.5f;
  while (volts >= 10.0f) volts -= 0.5f;
  p.u16BatteryVoltage = (U16)(volts > 0.0f ? volts * 10.0f : 0.0f);
  // The percentage of reel not let out. Depth 400 on reel 1600 gives 75. A zero reel gives 0.
  p.u16Light = first.u32Reel != 0 && depth < first.u32Reel ? (U16)(100 - depth * 100 / first.u32Reel) : 0;
}

// ------------------------------------------------------------ zone alarm
void vZoneAlarm(void) {
  // A zero setting or no downriggers turns the alarm off. Only an active alarm posts the clear.
  if (db_fDownriggerAlarm == 0.0f || s_u8NumDownRiggers == 0) {
    // Cleared once: the flag goes with the clear, so that the alarm is
    // raised again when the setting returns.
    if (s_bAlarmActive) {
      s_bAlarmActive = false;
      T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
    }
    return;
  }
  // The setting is converted from internal depth to feet, then to quarter feet. 10 ft gives 40.
  const F32 setpoint = fFeetFromInternal(db_fDownriggerAlarm) * 4.0f;
  bool inAlarm = false, nearBottom = false;
  {
    DR_LOCK lock;
    for (U32 k = 0; k < s_u8NumDownRiggers; ++k) {
      const DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      if (!d.bDownriggerActive) continue;
      // Gap from the mean bottom to each active downrigger. Bottom 200 with a downrigger at 170
      // gives 30, which is at most 40, so the alarm sounds.
      const F32 gap = (F32)s_u16DrAvgDepth - (F32)d.u32CurrentDepthFtX4;
      if (gap <= setpoint) inAlarm = true;
      if (gap < NEAR_BOTTOM_FTX4) nearBottom = true;
    }
  }
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (inAlarm) {
    // Refreshed on every in-alarm tick, so the hold counts from the last tick that was in alarm.
    s_tTimeAlarmTriggered = now;
    if (!s_bAlarmActive) {
      s_bAlarmActive = true;
      T_DOWNRIGGER_vPostDownRiggerAlarm(TRUE);
    }
  } else if (s_bAlarmActive && (now - s_tTimeAlarmTriggered > ALARM_HOLD_MS || !nearBottom)) {
    s_bAlarmActive = false;
    // After a cancel from the other head, the clear was already posted, so it only drops the flag.
    if (s_bAlarmCleared) {
      s_bAlarmCleared = false;
    } else {
      T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
    }
  }
}

// ------------------------------------------------------------ other head
void vRemoteCommand(U32 c) {
  // Ignores no command and anything out of range. Cancel posts the clear and sets the flag that
  // vZoneAlarm consumes.
  if (c == DL_CMD_NONE || c >= DL_CMD_LAST_CMD) return;
  log_me("DOWNRIGGER: command %u from the other head", (unsigned)c);
  if (c == DL_CMD_CANCEL_ALARM) {
    T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
    s_bAlarmCleared = true;
    return;
  }
  bool refused = false;
  {
    DR_LOCK lock;
    if (c == DL_CMD_STOP_ALL) {
      vAddPending(DR_PEND_STOP_ALL);
    } else if (c == DL_CMD_PARK_ALL) {
      vAddPending(DR_PEND_PARK_ALL);
    } else if (c < DL_CMD_ACTIVATE_ALL) {
      vFlagWithLink(c - DL_CMD_PARK_1, &DOWNRIGGER_CONTROL::bParkPending);
      vAddPending(DR_PEND_PARK);
    } else if (c == DL_CMD_ACTIVATE_ALL) {
      // Only downriggers whose target can be reached are started.
      for (U32 k = 0; k < s_u8NumDownRiggers; ++k) {
        if (bTargetReachable(s_aDownrigger[k])) {
          s_aDownrigger[k].bModeChanged = TRUE;
        } else {
          refused = true;
        }
      }
      // The activate request is queued even when no downrigger could be started.
      vAddPending(DR_PEND_ACTIVATE);
    } else {
      // Any remaining command activates one downrigger, number c - DL_CMD_ACTIVATE_1, if its
      // target is reachable.
      const U32 n = c - DL_CMD_ACTIVATE_1;
      if (bTargetReachable(s_aDownrigger[n])) {
        vFlagWithLink(n, &DOWNRIGGER_CONTROL::bModeChanged);
        vAddPending(DR_PEND_ACTIVATE);
      } else {
        refused = true;
      }
    }
  }
  // The too-shallow message is raised after the lock is released.
  if (refused) vDepthTooShallow();
}

void vGatewayData(const GATEWAY_DATA_MESSAGE* m) {
  // The blocks are copies of accessory replies; their length is the
  // reply's own byte count.
  const U8* data = m->gwdata;
  if (data == nullptr) return;
  // The unit link's word that the other head's controller came or went.
  if (m->datatype == GW_DL_Unit_OnOffLine) {
    T_DOWNRIGGER_vGatewayUnitFound(data[0] != 0 ? TRUE : FALSE);
    return;
  }
  // Whole reply length: three header bytes plus the byte count in byte 2.
  const U32 bytes = 3u + data[2];
  // Relies on the six config types being numbered in a row, so the offset is the downrigger
  // number.
  if (m->datatype >= GW_DL_Unit1Config && m->datatype <= GW_DL_Unit6Config) {
    const U32 k = (U32)(m->datatype - GW_DL_Unit1Config);
    // A config needs at least 17 registers, which is 34 bytes. Shorter blocks are ignored.
    if (data[2] < 2 * 17) return;
    {
      DR_LOCK lock;
      DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      auto reg = [data](int i) { return (U32)U_ACCESSORY_vExtractRegister(data, i); };
      d.u32Mode = reg(0);
      d.u32SpeedUp = reg(1);
      // Register order is not the saved-field order: speed up comes before speed down, and
      // register 9 is the maximum depth.
      d.u32SpeedDown = reg(2);
      d.u32CycleTimeSeconds = reg(3);
      d.u32Wave = reg(4);
      d.u32PosIonCtrlVoltsX10 = reg(5);
      d.u32Reel = reg(6);
      d.u32ParkDepth = reg(7);
      d.u32Offset = reg(8);
      d.u32MaxDepth = reg(9);
      d.u32UpperLimit = reg(10);
      d.u32LowerLimit = reg(11);
      d.u32ManualDepth = reg(12);
      const U32 flags = reg(13);
      // The low byte of register 13 is the active flag and the high byte is power loss.
      d.bDownriggerActive = (flags & 0xFF) != 0 ? TRUE : FALSE;
      d.bCommsPowerLoss = (flags >> 8) != 0 ? TRUE : FALSE;
      // A link number above DR_LINKS or a tab number out of range is stored as 0.
      d.u8LinkNo = (U8)(reg(14) <= DR_LINKS ? reg(14) : 0);
      d.u8TabNo = (U8)(reg(15) < DR_MENU_TABS ? reg(15) : 0);
      d.u32MaxBottom = reg(16);
    }
    // Saved here without asking to sync back, which rebuilds the links and tabs.
    T_DOWNRIGGER_vSaveDownriggerControl((U8)k, FALSE);
    // The head that owns the controller queues the new config to it, unless it also counts as a
    // gateway unit.
    if (s_bAccessoryUnit) {
      s_aDownrigger[k].bConfigChanged = TRUE;
      if (!s_bGatewayUnit) vAddPending(DR_PEND_CONFIG);
    }
    return;
  }
  switch (m->datatype) {
    case GW_DL_Command:
      // A command body needs at least one 16-bit register.
      if (data[2] >= 2) vRemoteCommand(U_ACCESSORY_vExtractRegister(data, 0));
      break;
    case GW_DL_OpData:
      T_DOWNRIGGER_vSaveStatusResponse(data, bytes);
      break;
    case GW_DL_Velotherm:
      T_DOWNRIGGER_vSaveFishData(data, bytes);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ notices
void vNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    case FCID("SDDA"):
      db_fDownriggerAlarm = m->dbValue.fVal;
      break;
    case FCID("SDME"):
      s_bModeBoxEnable = m->dbValue.u32Val != 0;
      break;
    case FCID("NLUF"):
      // Sends the on/off word when the gateway was not ready before this notice, then stores the
      // new state.
      if (!s_bGwReady) vSendOnOffLine();
      s_bGwReady = m->dbValue.u32Val != 0;
      break;
    case FCID("IDEP"):
      s_depth.vUpdate(m->bValid != FALSE, m->dbValue.fVal);
      break;
    case FCID("CCST"):
      s_bPOS_mode = m->dbValue.u32Val == (U32)STATE_POINT_OF_SALE;
      break;
    case FCID("CVEW"):
      vViewChanged((S32)m->dbValue.u32Val);
      break;
    case FCID("CVAS"):
      vSplitSideChanged((S32)m->dbValue.u32Val);
      break;
    default:
      break;
  }
}

void vRunSystem(void) {
  // Set first, so that the replayed vHandleUnitFound goes past its early return.
  s_bRunSystemFlag = true;
  if (ACC_u32Fetch(FCID("CCST"), 0) == (U32)STATE_POINT_OF_SALE) {
    vStartSimulation();
  } else {
    s_bPOS_mode = false;
    // Replays a controller found before the run.
    if (s_bAccessoryUnit) vHandleUnitFound(true, s_u16SoftwareVersion);
  }
  s_mboxAccTsk = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
}

void vResetRecords(void) {
  DR_LOCK lock;
  // The records are zeroed under the lock, then each slot gets its number back.
  memset(s_aDownrigger, 0, sizeof s_aDownrigger);
  memset(s_aSnTModules, 0, sizeof s_aSnTModules);
  memset(s_aMenuTabs, 0, sizeof s_aMenuTabs);
  for (U32 n = 0; n < DR_MAX_DOWNRIGGERS; ++n) s_aDownrigger[n].u8DrNo = (U8)n;
}

}  // namespace

// ------------------------------------------------------------ shared helpers
bool bModeBoxShown(void) { return s_bModeBoxEnable; }

void vCopySettings(DOWNRIGGER_CONTROL& to, const DOWNRIGGER_CONTROL& from) {
  // Copies only the 13 saved settings. State, depth and link fields are left alone.
  for (U32 f = 0; f < DR_SAVED_SETTINGS; ++f) to.*s_apSavedFields[f] = from.*s_apSavedFields[f];
}

void vSaveKeys(U32 n, U32 priority) {
  for (U32 f = 0; f < DR_SAVED_SETTINGS; ++f) vSetKey(s_SavedDLSettings(n, f), s_aDownrigger[n].*s_apSavedFields[f], priority);
}

// Link table from the masks (cells of the valid links), and entry 0.
void vRebuildLinkTable(void) {
  const DB_TEXT_RECORD names[DR_LINKS] = {s_txtLinkA, s_txtLinkB, s_txtLinkC};
  const U32 count = s_u8NumDownRiggers;
  // Two downriggers to a link at least: the links that can be used follow
  // the count, also when a record comes in before the dialog was opened.
  s_DLMenuCtrl.u8ValidNumLinks = (U8)(count / 2);
  const U32 valid = s_DLMenuCtrl.u8ValidNumLinks;
  for (U32 l = 0; l < DR_LINKS; ++l) {
    s_eLinks[l].pLinkName = names[l];
    for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
      s_eLinks[l].eLinkStatus[k] = (l < valid && k < count) ? NOT_IN_LINK : DISABLED;
    }
  }
  U8 joined = 0;
  for (U32 l = 0; l < valid && l < DR_LINKS; ++l) {
    for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
      if ((s_aSavedLinks[l + 1] & u8LinkBit(k)) == 0) continue;
      if (s_eLinks[l].eLinkStatus[k] == NOT_IN_LINK) {
        // Joining a link disables this downrigger in every other valid link.
        for (U32 o = 0; o < valid && o < DR_LINKS; ++o) s_eLinks[o].eLinkStatus[k] = o == l ? IN_LINK : DISABLED;
      } else if (s_eLinks[l].eLinkStatus[k] == IN_LINK) {
        for (U32 o = 0; o < valid && o < DR_LINKS; ++o) s_eLinks[o].eLinkStatus[k] = NOT_IN_LINK;
      } else {
        // A member no longer counted, or already in an earlier link: it
        // leaves this link.
        s_aSavedLinks[l + 1] &= (U8)~u8LinkBit(k);
        log_me("DOWNRIGGER: downrigger %u dropped from link %c", (unsigned)(k + 1), (char)('A' + l));
      }
    }
    // Only valid links count toward joined. For example, links 0x28 and 0x11 join 0x39, which
    // leaves 0x06 in entry 0.
    joined |= s_aSavedLinks[l + 1];
  }
  s_aSavedLinks[0] = (U8)(0x3F ^ joined);
}

void vDepthTooShallow(void) {
  s_eAccesoryStatus = ACCESSORY_DEPTH_TOO_SHALLOW;
  vShowMessage();
  log_me("DOWNRIGGER: Downrigger settings exceed current depth");
}

void vSendGateway(S32 s32Type, const U8* pu8Body, U32 u32Bytes) {
  U_GATEWAY_vPostData((GATEWAY_DATA_IDS)s32Type, pu8Body, u32Bytes);
}

void vSendRemoteCommand(U32 u32Command) {
  log_me("DOWNRIGGER: command %u to the other head", (unsigned)u32Command);
  const U16 v = (U16)u32Command;
  U8 body[2];
  memcpy(body, &v, sizeof body);
  vSendGateway(GW_DL_Command, body, sizeof body);
}

void vOfferProbe(SNT_TYPES eType) {
  s_tWhichSNT = eType;
  const DB_TEXT_RECORD name = eType == SNT_DRAVIK ? s_txtDravik1 : s_txtVelotherm1;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IST1"), 1, P_NORMAL, D_UNKNOWN, name, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingVoidPointer(FCID("BST1"), reinterpret_cast<void*>(&IBRF_vRenderFishInfoBox1),
                                                P_NORMAL, D_POINTER, name, DB_NO_TIMEOUT);
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  // Logs the probe's first language text.
  log_me("DOWNRIGGER: probe %s", name[0]);
}

}  // namespace downrigger

using namespace downrigger;

// ------------------------------------------------------------ records
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(U8 u8Index) {
  // Null for any index at or beyond the reported count.
  return u8Index < s_u8NumDownRiggers ? &s_aDownrigger[u8Index] : nullptr;
}

DR_OPERATIONAL_DATA* T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* p) {
  p->u16NumDRs = s_u8NumDownRiggers;
  p->u16NumSNTs = s_u8ActiveSnts;
  for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    // Depth and reported mode in pairs, low 16 bits each, for all six slots whatever the count.
    p->au32DepthMode[2 * k] = s_aDownrigger[k].u32CurrentDepthFtX4 & 0xFFFF;
    p->au32DepthMode[2 * k + 1] = s_aDownrigger[k].u32ReportedMode & 0xFFFF;
  }
  return p;
}

SNT_CONTROL* T_DOWNRIGGER_pGetSNTData(U8 u8Index) { return u8Index < DR_MAX_SNTS ? &s_aSnTModules[u8Index] : nullptr; }

void T_DOWNRIGGER_vSyncConfig2Conjunx(void) {
  // Marks every slot, counted or not.
  for (DOWNRIGGER_CONTROL& d : s_aDownrigger) d.bSyncPending = TRUE;
}

void T_DOWNRIGGER_vRefreshTempSettings(U8 u8Tab) {
  if (u8Tab >= DR_MENU_TABS) return;
  DL_MENU_TAB& t = s_aMenuTabs[u8Tab];
  if (t.pDownrigger[0] == nullptr) return;
  const DOWNRIGGER_CONTROL& d = *t.pDownrigger[0];
  DOWNRIGGER_CONTROL& w = t.dlTempSettings;
  vCopySettings(w, d);
  w.u32MaxDepth = d.u32MaxDepth;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  // Integer division drops the quarter feet before conversion. 1522 quarter feet shows as 380 ft.
  auto shown = [unit](U32 ftx4) { return (F32)dGenericConvert((F64)(ftx4 / 4), U_FEET, unit); };
  t.fUpperLimit = shown(w.u32UpperLimit);
  t.fLowerLimit = shown(w.u32LowerLimit);
  t.fParkDepth = shown(w.u32ParkDepth);
  t.fReel = shown(w.u32Reel);
  t.fManualDepth = shown(w.u32ManualDepth);
  t.fOffset = shown(w.u32Offset);
  t.fWave = shown(w.u32Wave);
  t.fMaxBottom = shown(w.u32MaxBottom);
  t.fMax = shown(w.u32MaxDepth);
}

void T_DOWNRIGGER_vUpdateTabs(BOOLEAN bAll) {
  // Places all six, or only the counted ones.
  const U32 n = bAll ? DR_MAX_DOWNRIGGERS : (U32)s_u8NumDownRiggers;
  U8 masks[4];
  memcpy(masks, s_aSavedLinks, sizeof masks);
  // Only downriggers that take part are placed.
  const U8 present = (U8)(0x3F & ~((1u << (6 - n)) - 1));
  for (U8& m : masks) m &= present;
  U32 t = 1, placed = 0;
  // Tabs start at 1. One slot is always kept for the All tab.
  while (placed < n && t + 1 < DR_MENU_TABS) {
    U32 pick = 0;
    for (U32 e = 1; e < 4; ++e) {
      // Takes the mask with the largest value first, with ties going to the lower index. For masks
      // that share no bits, this puts the group holding the lowest-numbered downrigger first.
      if (masks[e] > masks[pick]) pick = e;
    }
    if (masks[pick] == 0) break;
    DL_MENU_TAB& tab = s_aMenuTabs[t];
    memset(tab.tabName, 0, sizeof tab.tabName);
    tab.u8NumLinks = 0;
    DOWNRIGGER_CONTROL* previous = nullptr;
    for (int bit = 5; bit >= 0; --bit) {
      if ((masks[pick] & (1u << bit)) == 0) continue;
      const U32 k = 5 - (U32)bit;
      DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      if (previous != nullptr) {
        const U8 no = d.u8DrNo;
        // Later link members take a copy of the first member's record but keep their own number,
        // so a link shares one set of settings.
        d = *previous;
        d.u8DrNo = no;
      }
      tab.pDownrigger[tab.u8NumLinks++] = &d;
      d.u8TabNo = (U8)t;
      tab.tabName[strlen(tab.tabName)] = (char)('1' + k);
      masks[pick] &= (U8)~(1u << bit);
      ++placed;
      // Unlinked downriggers, entry 0, get one tab each.
      if (pick == 0) break;
      previous = &d;
    }
    for (U32 i = tab.u8NumLinks; i < DR_MAX_DOWNRIGGERS; ++i) tab.pDownrigger[i] = nullptr;
    T_DOWNRIGGER_vRefreshTempSettings((U8)t);
    ++t;
  }
  DL_MENU_TAB& all = s_aMenuTabs[t];
  memset(all.tabName, 0, sizeof all.tabName);
  snprintf(all.tabName, sizeof all.tabName, "%s", ACC_pcText(s_txtAll));
  all.u8NumLinks = 0;
  for (DOWNRIGGER_CONTROL*& p : all.pDownrigger) p = nullptr;
  // Counts tab 0 too. With three unlinked downriggers, tabs 1-3 are "1", "2" and "3", All is 4,
  // and the count is 5.
  s_DLMenuCtrl.u8NumTabs = (U8)(t + 1);
}

void T_DOWNRIGGER_vSaveDownriggerControl(U8 u8Downrigger, BOOLEAN bSyncRqd) {
  if (u8Downrigger >= DR_MAX_DOWNRIGGERS) return;
  // The keys are written before the lock. The link table, tabs and tab settings are then rebuilt
  // in that order under it.
  vSaveKeys(u8Downrigger, P_NORMAL);
  DR_LOCK lock;
  vRebuildLinkTable();
  T_DOWNRIGGER_vUpdateTabs(FALSE);
  T_DOWNRIGGER_vUpdateTabSettings();
  s_aDownrigger[u8Downrigger].bSyncPending = bSyncRqd;
}

// ------------------------------------------------------------ task
void T_DOWNRIGGER_vSetDefaults(BOOLEAN bForce) {
  // Forcing overwrites at normal priority. Otherwise only missing keys get defaults.
  const U32 p = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  if (!s_bPOS_mode) {
    vSetKey(FCID("SDPS"), FALSE, p);
  }
  vLoadRecords(s_bPOS_mode ? s_au32PosDefaults : s_au32Defaults, p);
  vSetKey(FCID("SZDR"), 60, p);
  // Outside point of sale the zone alarm defaults to 10 ft in internal units. In point of sale it
  // is 0, which vZoneAlarm treats as off.
  const F32 alarm = s_bPOS_mode ? 0.0f : (F32)dConvertToInternal(10.0, D_DEPTH, U_FEET);
  if (p == P_DEFAULT_SETTING) {
    DB_DATA_TYPE v{};
    v.fVal = alarm;
    DB_ATTRIBUTES a{};
    a.DataType = D_DEPTH;
    a.ppcText = s_txtZoneAlarm;
    a.u32TimeOut = DB_NO_TIMEOUT;
    H_DATABASE_vReadOrSetDefault(FCID("SDDA"), &v, p, &a);
  } else {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("SDDA"), alarm, p, D_DEPTH, s_txtZoneAlarm, DB_NO_TIMEOUT);
  }
  vSetKey(FCID("SDME"), TRUE, p);
  {
    DR_LOCK lock;
    s_u8ActiveDownrigger = 0;
    // The first real tab, since tab 0 is never filled by the tab builder.
    s_DLMenuCtrl.u8activeMenuTab = 1;
    T_DOWNRIGGER_vUpdateTabs(TRUE);
    T_DOWNRIGGER_vRefreshTempSettings(s_aDownrigger[0].u8TabNo);
    T_DOWNRIGGER_vUpdateTabSettings();
  }
  vCloseSetup();
  for (FOURCHARID key : {FCID("CVEW"), FCID("CVAS"), FCID("SDME")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_DOWNRIGGER, TRUE, FALSE, FALSE);
  }
  s_bModeBoxEnable = ACC_bFetch(FCID("SDME"), true);
}

void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN bOnOffLine) {
  const bool on = bOnOffLine != FALSE;
  // Ignored while this head has its own controller, and when the state does not change.
  if (s_bAccessoryUnit || on == s_bGatewayUnit) return;
  log_me("DOWNRIGGER: controller of the other head %s", on ? "taken" : "given up");
  s_bGatewayUnit = on;
  s_bUnitFound = on;
  // The other head's on/off word came through the gateway, so the gateway counts as ready.
  s_bGwReady = true;
  vUnitFound(on);
  T_ACC_vAddGatewayAccessory(bOnOffLine, "OrdvanLink", DR_ADDRESS);
  if (on) {
    vStartTimer(PERIOD_MS);
  } else {
    vReleaseTimer();
  }
}

void T_DOWNRIGGER_vHandleTimer(void) {
  // The poll of a freshly reprogrammed controller starts once its message
  // has been shown.
  if (s_bStartPoll.exchange(false)) {
    vStartTimer(PERIOD_MS);
    return;
  }
  const bool simulated = s_bSimulationStarted;
  F32 mean = 0.0f;
  if (s_depth.bTakeMean(&mean)) {
    u8DepthTimeout = 0;
    const F32 ftx4 = fFeetFromInternal(mean) * 4.0f;
    // Quarter feet, with a negative or oversized mean stored as 0. Only a head's own real
    // controller is sent the bottom register.
    s_u16DrAvgDepth = (U16)(ftx4 > 0.0f && ftx4 < 65536.0f ? (U32)ftx4 : 0);
    if (s_bAccessoryUnit && !simulated && !s_bGatewayUnit) {
      const U16 v = s_u16DrAvgDepth;
      U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, DR_ADDRESS);
      buffer[2] = 0;
      buffer[3] = (U8)DR_REG_BOTTOM;
      U_ACCESSORY_vInsertRegister(buffer, 0, v);
      U_ACCESSORY_vSendTransmitMessage(buffer, DR_RSP_NO_FOLLOW_UP, 0, s_mboxAccTsk, M_DOWNRIGGER);
    }
  } else if (!simulated && !s_bGatewayUnit && ++u8DepthTimeout >= DEPTH_LOST_TICKS) {
    u8DepthTimeout = 0;
    DR_LOCK lock;
    bool any = false;
    for (U32 k = 0; k < s_u8NumDownRiggers; ++k) {
      if (s_aDownrigger[k].u32Mode != DL_MODE_BOTTOM_TRACK) continue;
      vFlagWithLink(k, &DOWNRIGGER_CONTROL::bParkPending);
      any = true;
    }
    if (any) vAddPending(DR_PEND_PARK);
  }
  ++u8TimerCtr;
  if (simulated) vSimulationStep();
  // The zone alarm runs only with a valid depth.
  if (s_depth.bValid) vZoneAlarm();
  // Dispatch waits for a running sequence and for a navigation sync.
  if (s_nActiveSequence != 0 || T_GATEWAY_NAV_bIsSyncInProgress()) return;
  if (s_u8NumDownRiggers == 0) {
    // While no downriggers are counted, the count is asked for every fourth tick.
    if (u8TimerCtr > UNIT_COUNT_TICKS) {
      if (!simulated && !s_bGatewayUnit) T_DOWNRIGGER_vUpdateActiveUnits(0);
      u8TimerCtr = 0;
    }
  } else if (s_nPendingSequence != 0) {
    T_DOWNRIGGER_vServePending();
  } else {
    // The counter was just raised, so it is zero here only after wrapping. Normally every idle
    // tick asks for status.
    if (u8TimerCtr != 0 && !simulated && !s_bGatewayUnit) {
      T_DOWNRIGGER_vRequestDownriggerStatus(DR_RSP_STATUS);
      s_nActiveSequence = DR_SEQ_CYCLIC_STATUS;
    }
    u8TimerCtr = 0;
  }
}

void T_DOWNRIGGER_vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SEND_2_ACCESSORY: {
      auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(pMsg);
      if (m->private1 == DR_RSP_DOWNLOAD) {
        vDownloadReply(m);
      } else if (s_eAccesoryStatus == ACCESSORY_NOT_FOUND) {
        H_MEMORY_vFree(m->pu8Receive);
        // A reply for a controller that is not found is dropped. The transmit buffer is freed only
        // when it differs from the receive buffer.
        if (m->pu8Transmit != m->pu8Receive) H_MEMORY_vFree(m->pu8Transmit);
        H_MEMORY_vFree(m);
      } else {
        T_DOWNRIGGER_vHandleReply(m);
      }
      // Returns without the mail dump that the other messages get.
      return;
    }
    case CMD_ID_GATEWAY_DATA: {
      auto* m = static_cast<GATEWAY_DATA_MESSAGE*>(pMsg);
      vGatewayData(m);
      // The payload is freed after handling. The message itself goes to the dump below.
      H_MEMORY_vFree(m->gwdata);
      break;
    }
    case CMD_ID_NEW_DATA:
      vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_KEY_CHANGE:
      T_DOWNRIGGER_vHandleKeys(static_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      // The factory defaults: the shop's set only in the point-of-sale
      // state. A unit in use (also the first start's restore, before the
      // run) gets the normal set, its zone alarm at 10 ft.
      s_bPOS_mode = ACC_u32Fetch(FCID("CCST"), 0) == (U32)STATE_POINT_OF_SALE;
      // Forced defaults overwrite the stored settings.
      T_DOWNRIGGER_vSetDefaults(TRUE);
      break;
    case CMD_ID_UNIT_FOUND: {
      const auto* m = static_cast<const MSG_UNIT_FOUND*>(pMsg);
      vHandleUnitFound(m->state != FALSE, m->versionSoftware);
      break;
    }
    case CMD_ID_ATTENTION: {
      // Writes 0 to the attention register with no follow-up reply.
      U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, DR_ADDRESS);
      buffer[2] = 0;
      buffer[3] = (U8)DR_REG_ATTENTION;
      U_ACCESSORY_vInsertRegister(buffer, 0, 0);
      U_ACCESSORY_vSendTransmitMessage(buffer, DR_RSP_NO_FOLLOW_UP, 0, s_mboxAccTsk, M_DOWNRIGGER);
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

void T_DOWNRIGGER_vResetState(void) {
  vReleaseTimer();
  vResetRecords();
  s_u8NumDownRiggers = s_u8ActiveSnts = 0;
  s_u8LastNumDwnrggrs = s_u8LastNumSNTs = 0;
  // All six unlinked, as at start.
  const U8 none[4] = {0x3F, 0, 0, 0};
  memcpy(s_aSavedLinks, none, sizeof s_aSavedLinks);
  s_bUnitFound = s_bAccessoryUnit = s_bGatewayUnit = s_bGwReady = false;
  s_bPOS_mode = s_bSimulationStarted = s_bRunSystemFlag = false;
  s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
  s_u16SoftwareVersion = 0;
  s_tWhichSNT = SNT_UNKNOWN;
  s_nPendingSequence = 0;
  s_nActiveSequence = s_nResponseRetryCount = 0;
  s_u8CurrentDownrigger = s_u8ActiveDownrigger = 0;
  s_u16DrAvgDepth = 0;
  s_bAlarmCleared = false;
  s_bStartPoll = false;
  u8TimerCtr = u8DepthTimeout = 0;
  s_depth = ACC_DEPTH_AVERAGE();
  db_fDownriggerAlarm = 0.0f;
  s_bAlarmActive = false;
  s_tTimeAlarmTriggered = 0;
  s_bModeBoxEnable = true;
  s_vpDownloadControl = nullptr;
  s_DLMenuCtrl = DL_MENU_CTRL{};
  s_DLMenuCtrl.eState = NO_STATE;
  vResetKeys();
}

void T_DOWNRIGGER_vStart(void) {
  // A true return is treated as the mailbox key already being taken, and stops with a fatal error.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TX04"), M_DOWNRIGGER, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Downrigger Task Maibox");
  }
  if (H_DATABASE_bUpdateEverythingU32(FCID("XX04"), M_DOWNRIGGER, P_NORMAL, D_MAILBOX, s_txtOrdvanLink,
                                      DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Downrigger Accessory");
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_DOWNRIGGER, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SDDA"), M_DOWNRIGGER, TRUE, FALSE, FALSE);
  // Written at default priority, so an SDPS already stored is kept.
  vSetKey(FCID("SDPS"), FALSE, P_DEFAULT_SETTING);
  U_SOUND_vRegisterSound(&depth_alarm_sound, TRUE);
  U_SOUND_vRegisterSound(&depth_reminder_sound, TRUE);
  // The state is reset after the registrations, so no records survive into the start.
  T_DOWNRIGGER_vResetState();
}

void T_DOWNRIGGER_vTask(void) {
  T_DOWNRIGGER_vStart();
  static const SEMA s_waitList[] = {SEMA_MBOX_DOWNRIGGER, SEMA_TIMEOUT_DR, SEMA_TIMER_DOWNRIGGER, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_DOWNRIGGER) {
      T_DOWNRIGGER_vHandleTimer();
    } else if (fired == SEMA_TIMEOUT_DR) {
      T_DOWNRIGGER_vDirectControlTimeout();
    } else if (fired == SEMA_MBOX_DOWNRIGGER) {
      while (void* pMsg = L_MBOX_Receive(M_DOWNRIGGER)) T_DOWNRIGGER_vHandleMessage(pMsg);
    } else {
      // Waits a second before retrying the wait.
      log_me("DOWNRIGGER: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}

// ------------------------------------------------------------ for tests
void T_DOWNRIGGER_vReadState(DR_STATE_VIEW* s) {
  s->u8NumDownRiggers = s_u8NumDownRiggers;
  s->u8ActiveSnts = s_u8ActiveSnts;
  s->u32Pending = s_nPendingSequence;
  s->u32Active = s_nActiveSequence;
  s->eStatus = (ACCESSORY_STATUS)s_eAccesoryStatus.load();
  s->u16SoftwareVersion = s_u16SoftwareVersion;
  s->u16DrAvgDepth = s_u16DrAvgDepth;
  s->bUnitFound = s_bUnitFound;
  s->bAccessoryUnit = s_bAccessoryUnit;
  s->bGatewayUnit = s_bGatewayUnit;
  s->bSimulation = s_bSimulationStarted;
  s->bAlarmActive = s_bAlarmActive;
  s->bTimerRunning = s_pclkblk != nullptr;
  s->eWhichSnt = (SNT_TYPES)s_tWhichSNT.load();
  memcpy(s->au8SavedLinks, s_aSavedLinks, sizeof s->au8SavedLinks);
  s->u32TimerPeriodMs = s_u32TimerPeriod;
}

void T_DOWNRIGGER_vReadRecords(DOWNRIGGER_CONTROL* p) {
  DR_LOCK lock;
  memcpy(p, s_aDownrigger, sizeof s_aDownrigger);
}

void T_DOWNRIGGER_vReadTab(U8 u8Tab, DL_MENU_TAB* p) {
  DR_LOCK lock;
  if (u8Tab < DR_MENU_TABS) *p = s_aMenuTabs[u8Tab];
}

void T_DOWNRIGGER_vTestSetup(U8 u8Count, BOOLEAN bAccessoryUnit, BOOLEAN bGatewayUnit, BOOLEAN bSimulation) {
  // Sets both the count and the last count. It also marks the controller found and ready.
  s_u8NumDownRiggers = s_u8LastNumDwnrggrs = u8Count;
  s_bAccessoryUnit = bAccessoryUnit != FALSE;
  s_bGatewayUnit = bGatewayUnit != FALSE;
  s_bSimulationStarted = bSimulation != FALSE;
  s_bUnitFound = true;
  s_eAccesoryStatus = ACCESSORY_READY;
  s_mboxAccTsk = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
}

void T_DOWNRIGGER_vTestSetLinks(const U8* pu8Masks) {
  memcpy(s_aSavedLinks, pu8Masks, sizeof s_aSavedLinks);
  for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    s_aDownrigger[k].u8LinkNo = 0;
    for (U8 l = 1; l < 4; ++l) {
      // A downrigger whose bit is in several masks takes the highest link number.
      if (s_aSavedLinks[l] & u8LinkBit(k)) s_aDownrigger[k].u8LinkNo = l;
    }
  }
}

void T_DOWNRIGGER_vTestSetPending(U32 u32Bits) { s_nPendingSequence = u32Bits; }

DOWNRIGGER_CONTROL* T_DOWNRIGGER_pTestRecord(U8 u8Index) {
  return u8Index < DR_MAX_DOWNRIGGERS ? &s_aDownrigger[u8Index] : nullptr;
}

DL_MENU_TAB* T_DOWNRIGGER_pTestTab(U8 u8Tab) { return u8Tab < DR_MENU_TABS ? &s_aMenuTabs[u8Tab] : nullptr; }
