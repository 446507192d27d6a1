// The speed task and the trip-log box (see t_speed.h). The trip log counts
// its distance in metres (internal speed units times seconds) and its time
// in whole seconds with the milliseconds left over kept aside; it runs
// whenever there is a speed, the GPS's in preference to the paddle wheel's.
#include "source/accessory/t_speed.h"

#include <string.h>

#include <atomic>
#include <random>

#include "data/fonts.h"
#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/core/h_speed.h"
#include "source/core/model.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/u_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Runs the speed task: a 1 s timer makes it read the paddle-wheel sensor, apply the calibration
// percentage, publish water speed and speed, and advance the trip log, while its mailbox brings
// the system state, calibration changes, resets to defaults and shutdown. Speed is the GPS speed
// over ground when the database has a valid one, and the calibrated sensor reading otherwise; in
// point-of-sale mode a simulated reading stands in for a missing one. The first speed registers
// the speed menus and the trip-log box and reloads the saved distance and time, and each later
// speed adds one trip-log step. The trip-log box draws time, distance and average speed from the
// database keys this task keeps.
#define SPEED_TEXT_RECORD(name, text)                                                             \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
// Each record repeats its English text in every language slot. The macro supplies 22 copies; with
// fewer languages it would not compile, and with more the extra entries would be null.
SPEED_TEXT_RECORD(s_txtSpeedCalibration, "Speed Calibration");
SPEED_TEXT_RECORD(s_txtWaterSpeed, "Water Speed");
SPEED_TEXT_RECORD(s_txtSpeed, "Speed");
SPEED_TEXT_RECORD(s_txtTriplog, "Triplog");
SPEED_TEXT_RECORD(s_txtTriplogReset, "Triplog Reset");
SPEED_TEXT_RECORD(s_txtUnitsSpeed, "Units - Speed");
SPEED_TEXT_RECORD(s_txtUnitsDistance, "Units - Distance");
SPEED_TEXT_RECORD(s_txtPercent, "%");
SPEED_TEXT_RECORD(s_txtMph, "mph");
SPEED_TEXT_RECORD(s_txtKts, "kts");
SPEED_TEXT_RECORD(s_txtKph, "kph");
SPEED_TEXT_RECORD(s_txtStatuteMiles, "Statute Miles");
SPEED_TEXT_RECORD(s_txtNauticalMiles, "Nautical Miles");
SPEED_TEXT_RECORD(s_txtMetersKilometers, "Meters/Kilometers");
SPEED_TEXT_RECORD(s_txtMetersNauticalMiles, "Meters/Nautical Miles");
SPEED_TEXT_RECORD(s_txtFeetStatuteMiles, "Feet/Statute Miles");
SPEED_TEXT_RECORD(s_txtFeetNauticalMiles, "Feet/Nautical Miles");

// Each text list is paired by position with the unit list that follows it, and the counts passed
// to the menus (2, 3, 2 and 4) match their lengths.
const DB_TEXT_RECORD s_apSpeedDomestic[] = {s_txtMph, s_txtKts};
const U32 s_au32SpeedDomestic[] = {U_MPH, U_KNOTS};
const DB_TEXT_RECORD s_apSpeedOther[] = {s_txtKph, s_txtMph, s_txtKts};
const U32 s_au32SpeedOther[] = {U_KPH, U_MPH, U_KNOTS};
const DB_TEXT_RECORD s_apDistanceDomestic[] = {s_txtStatuteMiles, s_txtNauticalMiles};
const U32 s_au32DistanceDomestic[] = {U_STAT_MILES, U_NAUT_MILES_FT};
const DB_TEXT_RECORD s_apDistanceOther[] = {s_txtMetersKilometers, s_txtMetersNauticalMiles, s_txtFeetStatuteMiles,
                                            s_txtFeetNauticalMiles};
const U32 s_au32DistanceOther[] = {U_KM, U_NAUT_MILES_M, U_STAT_MILES, U_NAUT_MILES_FT};

// Calibration runs from -20 % to +20 % in steps of 1.
const MENU_LIMITS s_calibrationLimits = {U_NONE, -20.0f, 20.0f, 1.0f};

constexpr U32 POLL_PERIOD_MS = 1000;
// Seconds without an update after which the water speed and speed values time out in the database.
constexpr U32 WATER_SPEED_TIMEOUT_S = 4;
constexpr U32 SPEED_TIMEOUT_S = 2;
constexpr F32 SIMULATED_START = 4.0f;
// The info box that the speed is placed in when first detected.
constexpr U32 INFO_BOX_SPEED = 4;

// Task state (speed task only: the trip-log reset of the menu task only
// asks for the reset, which the speed task makes before its next step).
S32 s_s32Calibration = 0;
// Trip-log distance so far, in metres.
F32 s_fDistance = 0.0f;
// Trip-log time in whole seconds; s_u32LeftoverMs holds the part of a second not yet counted.
U32 s_u32Time = 0;
U32 s_u32LeftoverMs = 0;
// The millisecond clock at the previous step; unsigned subtraction in vTripLogStep keeps elapsed
// time correct across a clock wrap.
U32 s_u32StampMs = 0;
bool s_bPointOfSale = false;
bool s_bInlineTest = false;
bool s_bPollingBegun = false;
// True when the previous poll had a valid sensor reading; water speed is published only from the
// second valid reading in a row.
bool s_bPaddleWheelBefore = false;
bool s_bWaterSpeedSeen = false;
bool s_bSpeedSeen = false;
F32 s_fSimulated = SIMULATED_START;
// Seeded with a fixed value, so the simulated speeds repeat the same sequence each time the
// program starts.
std::minstd_rand s_random(1);
bool s_bShutdown = false;
// Set by the menu task's reset, consumed by the next poll of the speed task.
std::atomic<bool> s_bResetAsked{false};

// Reads the system state; a failed fetch gives 0.
U32 u32State(void) {
  U32 state = 0;
  (void)H_DATABASE_bFetchU32(FCID("CCST"), &state);
  return state;
}

F32 T_SPEED_fSimulateSpeed(void) {
  static const F32 s_afStep[] = {1.25f, 1.0f, 0.75f, 0.5f, 0.25f, -0.25f, -0.5f, -0.75f, -1.0f, -1.25f};
  // Each call moves the simulated speed by one of ten steps between -1.25 and +1.25, picked at
  // random.
  s_fSimulated += s_afStep[s_random() % (sizeof s_afStep / sizeof s_afStep[0])];
  // Leaving the range 4.0 to 9.9 returns the speed to 4.0; for example 9.5 + 1.0 = 10.5 starts
  // again at 4.0.
  if (s_fSimulated > 9.9f || s_fSimulated < 4.0f) s_fSimulated = SIMULATED_START;
  return s_fSimulated;
}

// Runs on the first water-speed reading: adds the calibration menu, sets up the water-speed box
// and publishes its first value.
void T_SPEED_vHandleWaterSpeedDetected(F32 fSpeed) {
  (void)U_MENU_bRegisterMainProgBarMenu(s_txtSpeedCalibration, g_MENU_txtSetupTab, MENU_SPEED_CALIBRATION,
                                        FCID("SCAS"), &s_calibrationLimits, nullptr, nullptr, s_txtPercent,
                                        M_ADVANCED);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("BSTW"), FCID("ISTW"), P_NORMAL, D_FCID, s_txtWaterSpeed,
                                        DB_NO_TIMEOUT);
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), fSpeed, P_NORMAL, D_SPEED, s_txtWaterSpeed,
                                          WATER_SPEED_TIMEOUT_S);
  log_me("SPEED: water speed detected");
}

// Average speed is distance over time including the leftover milliseconds; 900 m in 90 s gives 10.
// No time yet gives 0 rather than a division by zero.
F32 fAverage(U32 u32Time, U32 u32LeftoverMs) {
  if (u32Time == 0) return 0.0f;
  return s_fDistance / ((F32)u32Time + (F32)u32LeftoverMs * 0.001f);
}

// Runs on the first speed: registers the unit menus for the model's market, the trip-log reset and
// box, and the speed box, then resumes the trip log from its saved values.
void T_SPEED_vHandleSpeedDetected(F32 fSpeed) {
  if (MODEL_bDomesticModel()) {
    (void)U_MENU_bRegisterMainSelectorMenu(s_txtUnitsSpeed, g_MENU_txtSetupTab, MENU_UNITS_SPEED, FCID("SUSP"), 2,
                                           s_apSpeedDomestic, s_au32SpeedDomestic, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(s_txtUnitsDistance, g_MENU_txtSetupTab, MENU_UNITS_DISTANCE,
                                           FCID("SUDS"), 2, s_apDistanceDomestic, s_au32DistanceDomestic, M_BASIC);
  } else {
    (void)U_MENU_bRegisterMainSelectorMenu(s_txtUnitsSpeed, g_MENU_txtSetupTab, MENU_UNITS_SPEED, FCID("SUSP"), 3,
                                           s_apSpeedOther, s_au32SpeedOther, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(s_txtUnitsDistance, g_MENU_txtSetupTab, MENU_UNITS_DISTANCE,
                                           FCID("SUDS"), 4, s_apDistanceOther, s_au32DistanceOther, M_BASIC);
  }
  (void)U_MENU_bRegisterMainActionMenu(s_txtTriplogReset, g_MENU_txtSetupTab, MENU_RESET_TRIP_LOG,
                                       &T_SPEED_vResetTripLog, FALSE, M_BASIC);
  (void)H_DATABASE_bUpdateEverythingVoidPointer(FCID("BTLX"), reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox),
                                                P_NORMAL, D_POINTER, s_txtTriplog, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("BSPD"), FCID("ISPD"), P_NORMAL, D_FCID, s_txtSpeed, DB_NO_TIMEOUT);
  BOOLEAN shown = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SFSP"), &shown);
  // The speed is offered info box 4 the first time it is seen, or every time in point-of-sale
  // mode. SFSP records that it was placed, so later starts do not move a box the user changed.
  if (!shown || s_bPointOfSale) {
    if (U_INFO_bDisplayInInfoBox(FCID("BSPD"), INFO_BOX_SPEED)) {
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SFSP"), TRUE, P_NORMAL);
    }
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  // Starting the step clock here means the first trip-log step measures only from this moment.
  s_u32StampMs = lm_gettime(nullptr);
  s_u32LeftoverMs = 0;
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), fSpeed, P_NORMAL, D_SPEED, s_txtSpeed, SPEED_TIMEOUT_S);
  // The trip log goes on from its saved values.
  DB_DATA_TYPE value{};
  value.fVal = 0.0f;
  const DB_ATTRIBUTES distance = {D_DISTANCE, nullptr, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("STLD"), &value, P_NORMAL, &distance);
  s_fDistance = value.fVal;
  value.u32Val = 0;
  const DB_ATTRIBUTES time = {D_TIME, nullptr, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("STLT"), &value, P_NORMAL, &time);
  s_u32Time = value.u32Val;
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ITLS"), fAverage(s_u32Time, 0), P_NORMAL, D_SPEED, nullptr,
                                          DB_NO_TIMEOUT);
  log_me("SPEED: speed detected, trip log at %.0f m in %u s", (double)s_fDistance, (unsigned)s_u32Time);
}

// Adds one poll's travel: speed times elapsed seconds, then carries whole seconds from the
// leftover into s_u32Time.
void vTripLogStep(F32 fSpeed) {
  const U32 now = lm_gettime(nullptr);
  const U32 elapsed = now - s_u32StampMs;
  s_u32StampMs = now;
  // For example, 5 units for 1200 ms adds 6 to the distance.
  s_fDistance += fSpeed * 0.001f * (F32)elapsed;
  s_u32LeftoverMs += elapsed;
  if (s_u32LeftoverMs >= 1000) {
    // With leftover 2500 ms, (1500 / 1000) + 1 = 2 seconds are carried and 1500 % 1000 = 500 ms
    // are kept.
    s_u32Time += (s_u32LeftoverMs - 1000) / 1000 + 1;
    s_u32LeftoverMs = (s_u32LeftoverMs - 1000) % 1000;
  }
  (void)H_DATABASE_bUpdateValueFloat(FCID("ISPD"), fSpeed, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("STLD"), s_fDistance, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("STLT"), s_u32Time, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("ITLS"), fAverage(s_u32Time, s_u32LeftoverMs), P_NORMAL);
}

// Takes the system state into the point-of-sale and inline-test flags and subscribes to state
// changes, which then arrive as new-data messages.
void vRunSystem(void) {
  U32 state = 0;
  if (!s_bPollingBegun || H_DATABASE_bFetchU32(FCID("CCST"), &state)) {
    state = u32State();
    s_bPointOfSale = state == STATE_POINT_OF_SALE;
    s_bInlineTest = state == STATE_INLINE_TEST;
    s_bPollingBegun = true;
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_SPEED, TRUE, FALSE, FALSE);
}

// Every message is freed after it is handled, including those with an unknown command.
void vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* m = static_cast<const MESSAGE_NEW_DATA*>(pMsg);
      // Calibration and state changes arrive here because the task subscribed to SCAS and CCST.
      if (m->FourCharId == FCID("SCAS")) s_s32Calibration = m->dbValue.s32Val;
      if (m->FourCharId == FCID("CCST")) s_bPointOfSale = m->dbValue.u32Val == STATE_POINT_OF_SALE;
      break;
    }
    case CMD_ID_RESET_POS:
      T_SPEED_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_SHUTDOWN:
      s_bShutdown = true;
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

// Before the run-system message, the timer starts polling only when the state is inline test;
// otherwise ticks do nothing.
void vTick(void) {
  if (!s_bPollingBegun) {
    if (u32State() != STATE_INLINE_TEST) return;
    s_bInlineTest = true;
    s_bPointOfSale = false;
    s_bPollingBegun = true;
  }
  T_SPEED_vPollSensor();
}

}  // namespace

// Resets all task state to start-up values, taking the calibration from the database (0 if the
// fetch fails).
void T_SPEED_vStartState(void) {
  S32 calibration = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCAS"), &calibration)) calibration = 0;
  s_s32Calibration = calibration;
  s_fDistance = 0.0f;
  s_u32Time = 0;
  s_u32LeftoverMs = 0;
  s_u32StampMs = 0;
  s_bPointOfSale = false;
  s_bInlineTest = false;
  s_bPollingBegun = false;
  s_bPaddleWheelBefore = false;
  s_bWaterSpeedSeen = false;
  s_bSpeedSeen = false;
  s_fSimulated = SIMULATED_START;
  s_bShutdown = false;
  s_bResetAsked.store(false);
}

void T_SPEED_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  // A forced reset writes at normal priority; otherwise the values are written at default-setting
  // priority.
  const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  if (domestic) {
    // Domestic models have their stored units checked against the domestic lists, with statute
    // miles and mph as the fallbacks.
    H_DATABASE_vCheckForValidUnits(FCID("SUDS"), s_au32DistanceDomestic, 2, U_STAT_MILES);
    H_DATABASE_vCheckForValidUnits(FCID("SUSP"), s_au32SpeedDomestic, 2, U_MPH);
  }
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SCAS"), 0, priority, D_PERCENT, s_txtSpeedCalibration, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), domestic ? U_STAT_MILES : U_KM, priority, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), domestic ? U_MPH : U_KPH, priority, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SFSP"), FALSE, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The menu task shows the cleared keys at once; the speed task clears its
// own distance and time before its next step, so that no step of the old
// values lands after the reset.
void T_SPEED_vResetTripLog(void) {
  s_bResetAsked.store(true);
  (void)H_DATABASE_bUpdateValueFloat(FCID("STLD"), 0.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("STLT"), 0, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// One poll: applies a pending reset, reads and calibrates the sensor, publishes water speed, picks
// the speed and either announces the first speed or adds a trip-log step.
void T_SPEED_vPollSensor(void) {
  // The reset is applied before anything else so that no step built on the old distance and time
  // lands after it.
  if (s_bResetAsked.exchange(false)) {
    s_fDistance = 0.0f;
    s_u32Time = 0;
    (void)H_DATABASE_bUpdateValueFloat(FCID("STLD"), 0.0f, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("STLT"), 0, P_NORMAL);
  }
  const U32 state = u32State();
  // Nothing is read or logged during playback.
  if (state == STATE_PLAYBACK) return;
  F32 reading = 0.0f;
  bool valid = H_SPEED_bGetSpeed(&reading) != FALSE;
  if (!valid && s_bPointOfSale) {
    reading = T_SPEED_fSimulateSpeed();
    valid = true;
  }
  // In inline test, every valid reading counts as a second one in a row, so water speed is
  // published at once.
  if (s_bInlineTest) s_bPaddleWheelBefore = true;
  F32 speed = 0.0f;
  if (valid) {
    // Calibration is a percentage: a reading of 10 with calibration 5 gives 10.5.
    speed = (1.0f + (F32)s_s32Calibration * 0.01f) * reading;
    if (s_bPaddleWheelBefore) {
      if (!s_bWaterSpeedSeen) {
        s_bWaterSpeedSeen = true;
        T_SPEED_vHandleWaterSpeedDetected(speed);
      } else {
        (void)H_DATABASE_bUpdateValueFloat(FCID("ISTW"), speed, P_NORMAL);
      }
    }
    s_bPaddleWheelBefore = true;
  } else {
    // An invalid reading breaks the run, so the next valid reading is not published as water
    // speed.
    s_bPaddleWheelBefore = false;
  }
  F32 sog = 0.0f;
  BOOLEAN sogValid = FALSE;
  // Speed over ground, when the database has a valid one, replaces the sensor speed for the speed
  // value and trip log.
  if (H_DATABASE_bFetchFloat(FCID("ISOG"), &sog, &sogValid) && sogValid) {
    speed = sog;
  } else if (!valid) {
    // With neither a valid sensor reading nor speed over ground, the poll ends with no speed and
    // no trip-log step.
    return;
  }
  if (!s_bSpeedSeen) {
    s_bSpeedSeen = true;
    T_SPEED_vHandleSpeedDetected(speed);
    // The first speed only sets up the menus and trip log; stepping starts with the next poll.
    return;
  }
  vTripLogStep(speed);
}

namespace {

// The task's start: its mailbox key, the defaults, the sensor and the
// poll timer.
TIMER_INFO* s_pSpeedTimer = nullptr;

// Claims the task's mailbox key, then registers defaults before reading state, so that the
// calibration fetch in T_SPEED_vStartState finds a stored value, and finally starts a repeating 1
// s timer that signals SEMA_TIMER_SPEED.
void T_SPEED_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSPD"), M_SPEED, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Speed Task Maibox");
  }
  T_SPEED_vSetDefaultSettings(FALSE);
  T_SPEED_vStartState();
  if (!H_DATABASE_bRegisterForDataWithConditions(FCID("SCAS"), M_SPEED, TRUE, FALSE, FALSE)) {
    FATAL_ERROR("T_SPEED: Database problem");
  }
  H_SPEED_vInit();
  s_pSpeedTimer = L_TIMER_Allocate();
  if (s_pSpeedTimer == nullptr) FATAL_ERROR("No Timers");
  (void)L_TIMER_Start(s_pSpeedTimer, POLL_PERIOD_MS, POLL_PERIOD_MS, SEMA_TIMER_SPEED);
}

}  // namespace

void T_SPEED_vTask(void) {
  T_SPEED_vInit();
  static const SEMA s_waitList[] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, 0};
  while (!s_bShutdown) {
    // Either semaphore wakes the task; the list ends with 0.
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_SPEED) {
      vTick();
    } else if (fired == SEMA_MBOX_SPEED) {
      // A mailbox signal drains every queued message, stopping when the box is empty or a shutdown
      // arrives.
      while (!s_bShutdown) {
        void* pMsg = L_MBOX_Receive(M_SPEED);
        if (pMsg == nullptr) break;
        vHandleMessage(pMsg);
      }
    } else {
      log_me("SPEED: cannot wait on its semaphores (%d)", (int)fired);
      // A failed wait sleeps 1 s so that the loop does not spin.
      L_CLOCK_Sleep(1000);
    }
  }
  (void)L_TIMER_Stop(s_pSpeedTimer);
  (void)L_TIMER_Release(s_pSpeedTimer);
  s_pSpeedTimer = nullptr;
  // After shutdown the task keeps freeing arriving messages so that they are not left in the
  // mailbox.
  for (;;) H_MEMORY_vDumpMail(L_MBOX_ReceiveWait(M_SPEED));
}

// ------------------------------------------------------------ trip-log box
namespace {

// The trip-log box's size in pixels.
constexpr S32 BOX_WIDTH = 158;
constexpr S32 BOX_HEIGHT = 101;
constexpr U32 COLOUR_RULE = 129;

// The trip-log icon, 16 x 12, '#' drawn in the rules' colour: a flag on a
// pole over a road's dashes.
const char* const s_apcIcon[] = {
    "##########      ", "#  #  #  #      ", "##########      ", "#  #  #  #      ",
    "##########      ", "#               ", "#               ", "#               ",
    "#               ", "#               ", "                ", "### ### ### ### ",
};
// Number of rows in the icon; each row is 16 characters.
constexpr S32 ICON_ROWS = (S32)(sizeof s_apcIcon / sizeof s_apcIcon[0]);

void vRule(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h) {
  G_BOX_vDrawFilled(pBitmap, G_COLOR_Load(gCOLOR_pcolColorTable + COLOUR_RULE), POINT{(PIXEL)x, (PIXEL)y}, w, h);
}

// Top row at y; logical y upward.
void vIcon(BITMAP* pBitmap, S32 x, S32 yTop) {
  for (S32 row = 0; row < ICON_ROWS; ++row) {
    for (S32 col = 0; s_apcIcon[row][col] != '\0'; ++col) {
      if (s_apcIcon[row][col] == '#') vRule(pBitmap, x + col, yTop - row, 1, 1);
    }
  }
}

}  // namespace

// Draws the trip-log box: the time across the top, and below a rule the distance on the left and
// the average speed on the right, split by a vertical rule. Nothing is drawn while the speed key
// cannot be fetched.
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  if (pBitmap == nullptr || ppt == nullptr) return;
  F32 speed = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("ISPD"), &speed)) return;
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, BOX_WIDTH, BOX_HEIGHT, x, y,
                      T_RADAR_bIsMyRadarInfoView() ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
  vRule(pBitmap, x + 4, y + 65, 150, 2);
  // The 12-row icon runs from y+97 down to y+86, the top left corner of the box.
  vIcon(pBitmap, x + 4, y + 97);
  const FONT_DEF* pValue = f15x21_font_def_ptr;
  const FONT_DEF* pUnits = std_16x17_font_def_ptr.load();
  // The lower row starts 1 px below y, clamped at 0.
  const S32 below = y <= 1 ? 0 : y - 1;
  (void)T_INFO_nDrawInfoBox(pBitmap, 155, 34, x, y + 67, FCID("STLT"), pValue, pValue, IBS_NONE,
                            INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  (void)T_INFO_nDrawInfoBox(pBitmap, 78, 63, x, below, FCID("STLD"), pValue, pUnits, IBS_NONE,
                            INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  (void)T_INFO_nDrawInfoBox(pBitmap, 75, 63, x + 80, below, FCID("ITLS"), pValue, pUnits, IBS_NONE,
                            INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  vRule(pBitmap, x + 78, y + 4, 2, 61);
}
