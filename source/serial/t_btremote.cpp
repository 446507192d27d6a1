// The wireless remote task: the dongle's messages, the remote's keys, the
// requests to the dongle and their acknowledgement (see t_btremote.h).
#include "source/serial/t_btremote.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view_review.h"
#include "source/graphics/u_view.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"
#include "source/sonar/s_sonarmenus.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"

// Puts the same English text in every language slot of a row label.
#define BTR_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

// Row texts of the key tables.
BTR_TEXT(Sensitivity, "Sensitivity");
BTR_TEXT(Chart_Speed, "Chart Speed");
BTR_TEXT(Lower_Range, "Lower Range");
BTR_TEXT(Noise_Filter, "Noise Filter");
BTR_TEXT(Sonar_Recording, "Sonar Recording");
BTR_TEXT(Sonar, "Sonar");
BTR_TEXT(Down_Sensitivity, "Down Sensitivity");
BTR_TEXT(Contrast, "Contrast");
BTR_TEXT(Sharpness, "Sharpness");
BTR_TEXT(Imaging_Frequency, "Imaging Frequency");
BTR_TEXT(Imaging_Colors, "Imaging Colors");
BTR_TEXT(SI_Sensitivity, "SI Sensitivity");
BTR_TEXT(SI_Range, "SI Range");
BTR_TEXT(Contour_Mode, "Contour Mode");
BTR_TEXT(SI_Side, "SI Side");
BTR_TEXT(SI_Colors, "SI Colors");
BTR_TEXT(Zoom, "Zoom");
BTR_TEXT(Vessel_Offset, "Vessel Offset");
BTR_TEXT(Waypoint_Proximity_Flags, "Waypoint Proximity Flags");
BTR_TEXT(Chart_Declutter, "Chart Declutter");
BTR_TEXT(Chart_Aerial_Overlay, "Chart Aerial Overlay");
BTR_TEXT(Range, "Range");
// Rows that share a label with a menu item use that item's own record.
constexpr DB_TEXT_RECORD Gain = g_MENU_txtRadarGain;
BTR_TEXT(STC, "STC");
BTR_TEXT(FTC, "FTC");
BTR_TEXT(Transmit, "Transmit");
BTR_TEXT(Timed_Transmit, "Timed Transmit");
constexpr DB_TEXT_RECORD Interference_Rejection = g_MENU_txtInterferenceRejection;
constexpr DB_TEXT_RECORD Radar_Colors = g_MENU_txtRadarColors;
constexpr DB_TEXT_RECORD Range_Rings = g_MENU_txtRangeRings;
BTR_TEXT(Power_Off, "Power Off");
BTR_TEXT(MOB, "MOB");
BTR_TEXT(Stayvo, "Stayvo");
// The chart and navigation settings stepped through the items of the "Chart"
// and "Nav" tabs: the records those items are registered with.
constexpr DB_TEXT_RECORD Casting_Rings = g_MENU_txtCastingRings;
constexpr DB_TEXT_RECORD Depth_Colors = g_MENU_txtDepthColors;
constexpr DB_TEXT_RECORD Shallow_Water_Highlight = g_MENU_txtShallowWaterHighlight;
constexpr DB_TEXT_RECORD Depth_Highlight = g_MENU_txtDepthHighlight;
constexpr DB_TEXT_RECORD Chart_Orientation = g_MENU_txtChartOrientation;
constexpr DB_TEXT_RECORD Shaded_Depth = g_MENU_txtShadedDepth;
constexpr DB_TEXT_RECORD Chart_Detail_Level = g_MENU_txtChartDetailLevel;
// Menu locations without a record of their own below this library.
BTR_TEXT(Location_Premium, "Premium");
constexpr DB_TEXT_RECORD Location_Radar = g_MENU_txtRadar;

}  // namespace

// The texts the screens share (declared in t_btremote_menu.cpp's users).
DB_TEXT_RECORD g_BTREMOTE_txtChartDeclutter = Chart_Declutter;

namespace {

// The kind of visual confirmation a row shows: menu (C1), message box (C2) or none (C0).
constexpr auto C1 = VISUAL_CONF_MENU;
constexpr auto C2 = VISUAL_CONF_MESSAGEBOX;
constexpr auto C0 = VISUAL_CONF_NONE;
DB_TEXT_RECORD const SONAR_LOC = g_SONAR_txtSonarTab;
DB_TEXT_RECORD const CHART_LOC = g_MENU_txtChartTab;
DB_TEXT_RECORD const NAV_LOC = g_MENU_txtNavTab;

void vDeclutter(void) { T_CHART_vChartDeclutter(); }
void vStayvo(void) { T_KEELAR_vBluetoothRemoteStayvo(); }
void vMark(void) { T_NAV_vHandleMark(); }

// A row holds: whether it runs a function, the function, the setting key, the confirmation kind
// and its label, then the location and a number used by the screens. A stored SKvf choice is the
// index of a row, so reordering rows changes what saved choices mean.
const REMOTE_KEY_ACTION s_KeyActionSonar2D_PlusMinus[] = {
    {FALSE, nullptr, FCID("SSS2"), C1, Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), C1, Chart_Speed, nullptr, 13},
    {FALSE, nullptr, FCID("SSCL"), C1, g_SONAR_txtSurfaceClutter, SONAR_LOC, 0},
    {FALSE, nullptr, FCID("SSMD"), C1, Lower_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), C1, Noise_Filter, SONAR_LOC, 8},
};
const REMOTE_KEY_ACTION s_KeyActionSonar2D_Menu[] = {
    {FALSE, nullptr, FCID("SSSV"), C2, g_SONAR_txtBeamSelect, SONAR_LOC, 0},
    {TRUE, &T_VIEW_vToggleRecordingState, FCID("CSRE"), C2, Sonar_Recording, nullptr, 1},
    {FALSE, nullptr, FCID("SSRW"), C2, g_SONAR_txtRTSWindow, SONAR_LOC, 0},
    {FALSE, nullptr, FCID("STVG"), C2, g_SONAR_txtFlarevex, SONAR_LOC, 0},
    {FALSE, nullptr, FCID("SSEN"), C2, Sonar, nullptr, 1},
    {FALSE, nullptr, FCID("SSPL"), C2, g_SONAR_txtSonarColors, SONAR_LOC, 0},
    {FALSE, nullptr, FCID("SSFI"), C2, g_SONAR_txtPiscoraPlus, SONAR_LOC, 0},
};
const REMOTE_KEY_ACTION s_KeyActionSonarDI_PlusMinus[] = {
    {FALSE, nullptr, FCID("SDSS"), C1, Down_Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), C1, Chart_Speed, nullptr, 13},
    {FALSE, nullptr, FCID("SDSN"), C1, Contrast, nullptr, 5},
    {FALSE, nullptr, FCID("SDSL"), C1, Sharpness, nullptr, 6},
    {FALSE, nullptr, FCID("SSMD"), C1, Lower_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), C1, Noise_Filter, SONAR_LOC, 8},
};
const REMOTE_KEY_ACTION s_KeyActionSonarDI_Menu[] = {
    {FALSE, nullptr, FCID("YSSF"), C2, Imaging_Frequency, SONAR_LOC, 12},
    {FALSE, nullptr, FCID("SDSC"), C2, Imaging_Colors, nullptr, 11},
    {TRUE, &T_VIEW_vToggleRecordingState, FCID("CSRE"), C2, Sonar_Recording, nullptr, 1},
    {FALSE, nullptr, FCID("SSEN"), C2, Sonar, nullptr, 1},
};
const REMOTE_KEY_ACTION s_KeyActionSonarSI_PlusMinus[] = {
    {FALSE, nullptr, FCID("SSSS"), C1, SI_Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), C1, Chart_Speed, nullptr, 13},
    {FALSE, nullptr, FCID("SSSN"), C1, Contrast, nullptr, 5},
    {FALSE, nullptr, FCID("SSSL"), C1, Sharpness, nullptr, 6},
    {FALSE, nullptr, FCID("SSSR"), C1, SI_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), C1, Noise_Filter, SONAR_LOC, 8},
};
const REMOTE_KEY_ACTION s_KeyActionSonarSI_Menu[] = {
    {FALSE, nullptr, FCID("SITM"), C2, Contour_Mode, nullptr, 7},
    {FALSE, nullptr, FCID("SSWV"), C2, SI_Side, nullptr, 10},
    {FALSE, nullptr, FCID("SSSC"), C2, SI_Colors, nullptr, 11},
    {TRUE, &T_VIEW_vToggleRecordingState, FCID("CSRE"), C2, Sonar_Recording, nullptr, 1},
    {FALSE, nullptr, FCID("SSEN"), C2, Sonar, nullptr, 1},
};
// The zoom row has no setting key; it runs T_BTREMOTE_vChartZoom, which reads the key held down to
// choose the direction.
const REMOTE_KEY_ACTION s_KeyActionChartQuorvane_PlusMinus[] = {
    {TRUE, &T_BTREMOTE_vChartZoom, 0, C0, Zoom, CHART_LOC, 0},
    {FALSE, nullptr, FCID("SNCR"), C1, Casting_Rings, NAV_LOC, 0},
    {FALSE, nullptr, FCID("SCDC"), C1, Depth_Colors, CHART_LOC, 0},
    {FALSE, nullptr, FCID("SCHZ"), C1, Shallow_Water_Highlight, CHART_LOC, 0},
    {FALSE, nullptr, FCID("SCHD"), C1, Depth_Highlight, CHART_LOC, 0},
};
const REMOTE_KEY_ACTION s_KeyActionChartQuorvane_Menu[] = {
    {FALSE, nullptr, FCID("SVOS"), C2, Vessel_Offset, CHART_LOC, 1},
    {FALSE, nullptr, FCID("SCOR"), C2, Chart_Orientation, NAV_LOC, 0},
    {FALSE, nullptr, FCID("SNWP"), C2, Waypoint_Proximity_Flags, NAV_LOC, 9},
};
const REMOTE_KEY_ACTION s_KeyActionChartNav_PlusMinus[] = {
    {TRUE, &T_BTREMOTE_vChartZoom, 0, C0, Zoom, CHART_LOC, 0},
    {FALSE, nullptr, FCID("SNCR"), C1, Casting_Rings, NAV_LOC, 0},
    {FALSE, nullptr, FCID("SCSD"), C1, Shaded_Depth, CHART_LOC, 0},
};
const REMOTE_KEY_ACTION s_KeyActionChartNav_Menu[] = {
    {FALSE, nullptr, FCID("SCDL"), C2, Chart_Detail_Level, CHART_LOC, 0},
    {TRUE, &vDeclutter, 0, C2, Chart_Declutter, nullptr, 0},
    {FALSE, nullptr, FCID("SCOR"), C2, Chart_Orientation, NAV_LOC, 0},
    {FALSE, nullptr, FCID("SPCO"), C2, Chart_Aerial_Overlay, Location_Premium, 3},
    {FALSE, nullptr, FCID("SNWP"), C2, Waypoint_Proximity_Flags, NAV_LOC, 9},
};
const REMOTE_KEY_ACTION s_KeyActionRadar_PlusMinus[] = {
    {FALSE, nullptr, FCID("CRRG"), C2, Range, nullptr, 0},
    {FALSE, nullptr, FCID("CRGN"), C1, Gain, nullptr, 0},
    {FALSE, nullptr, FCID("CRSC"), C1, STC, nullptr, 0},
    {FALSE, nullptr, FCID("SRFC"), C1, FTC, nullptr, 0},
};
const REMOTE_KEY_ACTION s_KeyActionRadar_Menu[] = {
    {TRUE, &T_BTREMOTE_vRadarTransmission, FCID("CRXM"), C2, Transmit, nullptr, 1},
    {TRUE, &T_BTREMOTE_vRadarTimedTransmission, FCID("CRXT"), C2, Timed_Transmit, nullptr, 1},
    {FALSE, nullptr, FCID("SRIR"), C2, Interference_Rejection, Location_Radar, 0},
    {FALSE, nullptr, FCID("SRRC"), C2, Radar_Colors, Location_Radar, 0},
    {FALSE, nullptr, FCID("SRRR"), C2, Range_Rings, Location_Radar, 0},
};
// One table for every view: mark press-and-hold, chosen through SK01.
const REMOTE_KEY_ACTION s_KeyAction_MarkHold[] = {
    {TRUE, &T_BTREMOTE_vPowerOff, 0, C0, Power_Off, nullptr, 0},
    {TRUE, &T_BTREMOTE_vMOB, 0, C0, MOB, nullptr, 0},
    {TRUE, &vStayvo, 0, C0, Stayvo, nullptr, 0},
    {FALSE, nullptr, FCID("SSEN"), C2, Sonar, nullptr, 1},
};

// The row count comes from the array's size, so adding a row updates the count.
#define BTR_TABLE(t) REMOTE_KEY_TABLE{t, (U32)(sizeof t / sizeof t[0])}

// ------------------------------------------------------------ task state
// Every handler runs under this lock: the task's own messages and timers,
// and the pairing menu action of the menu task.
std::recursive_mutex s_lock;

// The key now down: NONE when none is, WAITING_FOR_RELEASE once its hold has been handled.
REMOTE_KEY s_eKey = REMOTE_KEY_NONE;
// The previous key pressed, used to decide when to clear a confirmation still on screen.
REMOTE_KEY s_eLastKey = REMOTE_KEY_NONE;
// The press time as the remote's message gives it, in milliseconds, for telling a press from a
// hold.
U32 s_u32KeyPressTimestamp = 0;
BOOLEAN s_bLastKeyPressAndHold = FALSE;
// Set when both view keys are down together; every press is ignored until the next release.
BOOLEAN s_bDoubleKeyPress = FALSE;
REMOTE_DONGLE_OP_MODE s_eDongleOpMode = DONGLE_OP_MODE_NOT_PRESENT;
// Time of the last message from the dongle (monotonic milliseconds, 0 when
// none since start or since it was reported absent).
U64 s_u64LastBluetoothRemoteHB = 0;
// Atomic, because the screens read it from their own task.
std::atomic<U32> s_u32BatteryStatus{0};
REMOTE_MSG_TYPE s_eLastMsgType = BLUETOOTH_TYPE_NONE;
// The last request to the dongle, kept so it can be sent again when no acknowledgement comes.
U8 s_u8LastValue = 0;
// The checksum the dongle reported for that request; a matching acknowledgement clears the pending
// request.
U8 s_u8LastMessageChecksum = 0;
LAYER_ID s_eCurrentView = NO_VIEW_PRIORITY;
U32 s_u32ChartSelect = 0;
BOOLEAN s_bRadarTransmitting = FALSE;
BOOLEAN s_bRadarTimedTransmitting = FALSE;
std::atomic<BOOLEAN> s_bPremiumCardEnabled{FALSE};
// The last YMSS value, used to rebuild the options menu only when it moves to or from 0.
U32 s_u32Deployed = 0;
std::atomic<BOOLEAN> s_bKeelarEverConnected{FALSE};
BOOLEAN s_bDataBarDisplayOn = FALSE;
std::atomic<U32> s_u32DataBarPage{1};
BOOLEAN s_bSyncMessage = FALSE;
BOOLEAN s_bDongleConnectedMenuSetup = FALSE;
U32 s_u32SystemState = 0;
// Chosen row per view, per press (REMOTE_PRESS) or hold (REMOTE_HOLD), per key; filled from the
// SKvf keys.
U32 s_u32ViewKeyDefs[REMOTE_VIEW_COUNT][2][REMOTE_KEY_COUNT];

// ------------------------------------------------------------ timers
enum BT_TIMER { TIMER_BUTTON = 0, TIMER_ACK = 1, TIMER_HB = 2, TIMER_CONF = 3, TIMER_COUNT = 4 };
// A timer slot: its timer while allocated, whether it runs, the semaphore it signals, its first
// and repeat delays in milliseconds, and the fatal text used when no timer is left.
struct TIMER_SLOT {
  TIMER_INFO* pTimer;
  bool bRunning;
  SEMA sema;
  U32 u32FirstMs;
  U32 u32PeriodMs;
  const char* pcFatal;
};
// Button, acknowledgement and confirmation fire once after 1000, 1000 and 2000 ms; the heartbeat
// repeats every 15000 ms.
TIMER_SLOT s_timers[TIMER_COUNT] = {
    {nullptr, false, SEMA_TIMER_BT_BUTTON, 1000, 0, "T_BTREMOTE_vStartTimer Button Timer - Out of timers"},
    {nullptr, false, SEMA_TIMER_BT_ACK, 1000, 0, "T_BTREMOTE_vStartTimer ACK Timer - Out of timers"},
    {nullptr, false, SEMA_TIMER_BT_HB, 15000, 15000, "T_BTREMOTE_vStartTimer Heartbeat Timer - Out of timers"},
    {nullptr, false, SEMA_TIMER_BT_CONF, 2000, 0, "T_BTREMOTE_vStartTimer Confirmation Timer - Out of timers"},
};

// Stops and releases the timer only when one is allocated, but always clears the slot, so a
// semaphore still pending is ignored by the task loop.
void vCancelTimer(BT_TIMER t) {
  TIMER_SLOT& slot = s_timers[t];
  if (slot.pTimer != nullptr) {
    (void)L_TIMER_Stop(slot.pTimer);
    (void)L_TIMER_Release(slot.pTimer);
  }
  slot.pTimer = nullptr;
  slot.bRunning = false;
}

// A running timer is left alone, except the confirmation timer, which restarts, so every new
// confirmation gets its full 2000 ms.
void vStartTimer(BT_TIMER t) {
  TIMER_SLOT& slot = s_timers[t];
  if (slot.bRunning) {
    if (t != TIMER_CONF) return;
    vCancelTimer(t);
  }
  slot.pTimer = L_TIMER_Allocate();
  // Running out of timers is fatal.
  if (slot.pTimer == nullptr || L_TIMER_Start(slot.pTimer, slot.u32FirstMs, slot.u32PeriodMs, slot.sema) == nullptr) {
    FATAL_ERROR(slot.pcFatal);
    return;
  }
  slot.bRunning = true;
}

// ------------------------------------------------------------ helpers
BOOLEAN bKeyValid(FOURCHARID key) {
  // TRUE only when the key is held and flagged valid; used to see whether a task has registered
  // its mailbox.
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? TRUE : FALSE;
}

// 0 is mapped to 1 because a heartbeat time of 0 means no message.
U64 u64NowMs(void) {
  const U64 ms = L_CLOCK_qwGetTimeInMillis();
  return ms == 0 ? 1 : ms;
}
// The heartbeat timer tests this every 15 s, so an absence is reported between 46 and about 61 s
// after the last message.
constexpr U64 REMOTE_ABSENT_MS = 46000;

void vWriteKey(FOURCHARID key, U32 value, U32 priority) {
  (void)H_DATABASE_bUpdateEverythingU32(key, value, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The message is allocated without waiting: it is skipped when no memory is free, and freed when
// the send fails.
void vSendKey(MBOX mbox, U32 u32Key, KEY_STATE eState, CURSOR_POSITION eCursor) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_KEY_CHANGE)));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = u32Key;
  m->state = eState;
  m->count = 1;
  m->cursor = eCursor;
  if (L_MBOX_Send(mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Sends the last request to the NMEA task's mailbox; it serves both the first send and the resend
// after an acknowledgement times out.
void vSendGenericMessage(void) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  m->eMsgtype = s_eLastMsgType;
  m->u8Value = s_u8LastValue;
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// The request is kept before it is sent, so the acknowledgement timer can repeat it.
void vRequest(REMOTE_MSG_TYPE eType, U8 u8Value) {
  s_eLastMsgType = eType;
  s_u8LastValue = u8Value;
  vSendGenericMessage();
}

// Takes the unit's keys exclusively for this task while the data bar or the pairing message is
// shown.
void vKeyRegister(void) {
  (void)U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, 0xFFEE, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
  (void)U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, 16, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_EXCLUSIVE);
}
void vKeyUnregister(void) { (void)U_KEYBOARD_bUnregisterKeys(M_BT_REMOTE, 0xFFFE); }

// Does nothing when the bar is already hidden; otherwise gives the keys back.
void vHideDataBar(void) {
  if (!s_bDataBarDisplayOn) return;
  s_bDataBarDisplayOn = FALSE;
  T_BTREMOTE_vDisplayDataBoxes(FALSE);
  vKeyUnregister();
}

// Removes the pairing message layer and gives the keys back.
void vRemoveSyncMessage(void) {
  (void)U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
  vKeyUnregister();
  s_bSyncMessage = FALSE;
}

// SKvf: the remote view of digit v (0 for SK0f).
REMOTE_KEY_VIEW eViewOfDigit(int v) {
  switch (v) {
    case 1: return REMOTE_VIEW_SONAR_2D;
    case 2: return REMOTE_VIEW_SONAR_DI;
    case 3: return REMOTE_VIEW_SONAR_SI;
    case 4: return REMOTE_VIEW_SONAR_360;
    case 5: return REMOTE_VIEW_CHART_QUORVANE;
    case 6: return REMOTE_VIEW_CHART_NAV;
    case 7: return REMOTE_VIEW_RADAR;
    default: return REMOTE_VIEW_INVALID;
  }
}

// Example: fcidSK(5, 3) gives "SK53".
FOURCHARID fcidSK(int v, int f) { return MAKE_FOURCHARID('S', 'K', (char)('0' + v), (char)('0' + f)); }

// The table a key map key chooses from; no rows for keys without one.
REMOTE_KEY_TABLE tTableOfKey(int v, int f) {
  // SK01 chooses from the mark-hold table; SKvf chooses from the plus/minus table for f 2 and from
  // the menu table for f 3 and 4.
  if (v == 0 && f == 1) return T_BTREMOTE_tMarkHoldTable();
  const REMOTE_KEY_VIEW eView = eViewOfDigit(v);
  if (eView == REMOTE_VIEW_INVALID || f < 2 || f > 4) return REMOTE_KEY_TABLE{nullptr, 0};
  return T_BTREMOTE_tKeyTable(eView, f == 2 ? FALSE : TRUE);
}

// A key map choice as stored: checked against its table before use. A key
// written by the PC tool or restored from an older save may hold any
// number; such a choice falls back to the first row.
U32 u32CheckedChoice(int v, int f, U32 u32Choice) {
  const REMOTE_KEY_TABLE t = tTableOfKey(v, f);
  // A choice inside its table, or one for a key without a table, is kept as it is. Example: SK52
  // holds 7 but its table has 5 rows, so choice 0 is used.
  if (t.u32Rows == 0 || u32Choice < t.u32Rows) return u32Choice;
  log_me("BTREMOTE: SK%d%d holds choice %u, its table has %u rows: choice 0 used", v, f, (unsigned)u32Choice,
         (unsigned)t.u32Rows);
  return 0;
}

// Copies a key map key into its slots.
void vApplyKeyMap(int v, int f, U32 u32Choice) {
  // SK01 is copied into the mark-hold slot of every view, so vKeyMark can read it from view 0.
  if (v == 0 && f == 1) {
    for (auto& view : s_u32ViewKeyDefs) view[REMOTE_HOLD][REMOTE_KEY_MARK] = u32Choice;
    return;
  }
  const REMOTE_KEY_VIEW eView = eViewOfDigit(v);
  if (eView == REMOTE_VIEW_INVALID) return;
  U32(&slots)[2][REMOTE_KEY_COUNT] = s_u32ViewKeyDefs[eView];
  // f 2 sets both minus and plus slots to the same choice; vKeyPlusMinus reads only the plus slot.
  if (f == 2) {
    slots[REMOTE_PRESS][REMOTE_KEY_MINUS] = u32Choice;
    slots[REMOTE_PRESS][REMOTE_KEY_PLUS] = u32Choice;
  } else if (f == 3) {
    slots[REMOTE_PRESS][REMOTE_KEY_MENU] = u32Choice;
  } else if (f == 4) {
    slots[REMOTE_HOLD][REMOTE_KEY_MENU] = u32Choice;
  }
}

// The key map key of a key id: SK01 or SKvf (v 1 to 7, f 2 to 4); FALSE
// for any other key (SK05 to SK07 fill no slot).
bool bKeyMapKey(FOURCHARID key, int* pv, int* pf) {
  // The first character is read from the lowest byte of the key.
  const char a = (char)key, b = (char)(key >> 8), d = (char)(key >> 16), e = (char)(key >> 24);
  if (a != 'S' || b != 'K' || d < '0' || d > '7' || e < '0' || e > '9') return false;
  const int v = d - '0', f = e - '0';
  if (v == 0 && f == 1) {
    *pv = 0;
    *pf = 1;
    return true;
  }
  if (v >= 1 && v <= 7 && f >= 2 && f <= 4) {
    *pv = v;
    *pf = f;
    return true;
  }
  return false;
}

// Writes 0 to every map key (at P_NORMAL for a factory reset, P_DEFAULT_SETTING at start), then
// reads each key back, checks it against its table and applies what the database holds. It also
// reloads the chart, deployment, radar, premium and accessory flags and marks the remote absent
// (IBTR and IBTD 0).
void vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 priority = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  vWriteKey(FCID("SK01"), 0, priority);
  for (int v = 1; v <= 7; ++v) {
    for (int f = 2; f <= 4; ++f) vWriteKey(fcidSK(v, f), 0, priority);
  }
  vWriteKey(FCID("SK05"), 0, priority);
  // View 4 (360 sonar) has no tables, so its keys are written but not loaded.
  static const int s_anMapped[] = {1, 2, 3, 5, 6, 7};
  auto load = [](int v, int f) {
    U32 value = 0;
    (void)H_DATABASE_bFetchU32(fcidSK(v, f), &value);
    value = u32CheckedChoice(v, f, value);
    T_BTREMOTE_vMarkSelected(fcidSK(v, f), value);
    vApplyKeyMap(v, f, value);
  };
  load(0, 1);
  for (int v : s_anMapped) {
    for (int f = 2; f <= 4; ++f) load(v, f);
  }
  (void)H_DATABASE_bFetchU32(FCID("SCSL"), &s_u32ChartSelect);
  (void)H_DATABASE_bFetchU32(FCID("YMSS"), &s_u32Deployed);
  BOOLEAN b = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SIUF"), &b)) s_bKeelarEverConnected.store(b);
  if (H_DATABASE_bFetchBoolean(FCID("CRXM"), &b)) s_bRadarTransmitting = b;
  if (H_DATABASE_bFetchBoolean(FCID("CRXT"), &b)) s_bRadarTimedTransmitting = b;
  if (H_DATABASE_bFetchBoolean(FCID("IPEN"), &b)) s_bPremiumCardEnabled.store(b);
  vWriteKey(FCID("IBTR"), 0, priority);
  vWriteKey(FCID("IBTD"), 0, priority);
}

// A running heartbeat timer marks the setup as done, so repeated hellos or mode messages set up
// only once.
void vFirstContactSetup(void) {
  if (s_timers[TIMER_HB].bRunning) return;
  vStartTimer(TIMER_HB);
  T_BTREMOTE_vSetupAccessoryMenu(TRUE);
  vRequest(BLUETOOTH_TYPE_STATUS, 1);
}

void vHandleDongleConnected(REMOTE_DONGLE_OP_MODE eMode) {
  if (eMode == DONGLE_OP_MODE_NORMAL) {
    vWriteKey(FCID("IBTR"), 1, P_NORMAL);
    // Only the pairing message goes: the layer may hold a message box.
    if (s_bSyncMessage) {
      log_me("BTREMOTE: remote paired");
      vRemoveSyncMessage();
    }
  } else if (eMode >= DONGLE_OP_MODE_FACTORY && eMode <= DONGLE_OP_MODE_IDLE) {
    vWriteKey(FCID("IBTR"), 0, P_NORMAL);
  }
  vWriteKey(FCID("IBTD"), 1, P_NORMAL);
  vFirstContactSetup();
  s_bDoubleKeyPress = FALSE;
}

// The remote's view is derived from the current layer, the split half and whether an own chart is
// active.
REMOTE_KEY_VIEW eActiveView(void) {
  return T_BTREMOTE_eViewOf(s_eCurrentView, U_VIEW_eCurrentSplit(), T_BTREMOTE_bOwnChartActive());
}

// Plus and minus share the plus slot's row. A confirmation is shown on press and on release. A
// function row runs on press; otherwise the key goes to the menu task as east or west, and the
// release starts the confirmation time-out.
void vKeyPlusMinus(REMOTE_KEY_STATE eState) {
  const REMOTE_KEY_VIEW eView = eActiveView();
  if (eView == REMOTE_VIEW_INVALID || eView == REMOTE_VIEW_SONAR_360) return;
  const REMOTE_KEY_TABLE t = T_BTREMOTE_tKeyTable(eView, FALSE);
  const REMOTE_KEY_ACTION* pRow = T_BTREMOTE_pRow(t, s_u32ViewKeyDefs[eView][REMOTE_PRESS][REMOTE_KEY_PLUS]);
  if (pRow == nullptr) return;
  if (pRow->eConf != VISUAL_CONF_NONE) T_BTREMOTE_vShowConfirmation(pRow, FALSE);
  if (eState == REMOTE_KEY_PRESS && pRow->bAction) {
    if (pRow->pfn != nullptr) pRow->pfn();
    return;
  }
  if (bKeyValid(FCID("TMNU"))) {
    bool bEast = s_eKey == REMOTE_KEY_PLUS;
    // The range row runs the other way: plus sends west.
    if (pRow->fcid == FCID("CRRG")) bEast = !bEast;
    vSendKey(M_MENU, 16, eState == REMOTE_KEY_PRESS ? KEY_DOWN : KEY_UP, bEast ? CURSOR_EAST : CURSOR_WEST);
  }
  if (eState == REMOTE_KEY_RELEASE) vStartTimer(TIMER_CONF);
}

// Runs a menu or mark row: a function row calls its function; otherwise, when the menu task is
// registered, one east press and release go to the menu.
void vRunRow(const REMOTE_KEY_ACTION* pRow, BOOLEAN bLoopValues) {
  T_BTREMOTE_vShowConfirmation(pRow, bLoopValues);
  if (pRow->bAction) {
    if (pRow->pfn != nullptr) pRow->pfn();
  } else if (bKeyValid(FCID("TMNU"))) {
    vSendKey(M_MENU, 16, KEY_DOWN, CURSOR_EAST);
    vSendKey(M_MENU, 16, KEY_UP, CURSOR_EAST);
  }
  vStartTimer(TIMER_CONF);
}

// The 360 sonar view and an unknown view have no rows.
void vKeyMenu(REMOTE_KEY_VIEW eView, int nPress) {
  if (eView == REMOTE_VIEW_INVALID || eView == REMOTE_VIEW_SONAR_360) return;
  const REMOTE_KEY_ACTION* pRow =
      T_BTREMOTE_pRow(T_BTREMOTE_tKeyTable(eView, TRUE), s_u32ViewKeyDefs[eView][nPress][REMOTE_KEY_MENU]);
  if (pRow != nullptr) vRunRow(pRow, TRUE);
}

void vKeyMark(void) {
  const REMOTE_KEY_ACTION* pRow =
      T_BTREMOTE_pRow(T_BTREMOTE_tMarkHoldTable(), s_u32ViewKeyDefs[0][REMOTE_HOLD][REMOTE_KEY_MARK]);
  // Only the sonar row of the mark-hold table steps through its values.
  if (pRow != nullptr) vRunRow(pRow, pRow->fcid == FCID("SSEN") ? TRUE : FALSE);
}

void vToggleDataBar(void) {
  s_bDataBarDisplayOn = !s_bDataBarDisplayOn;
  T_BTREMOTE_vDisplayDataBoxes(s_bDataBarDisplayOn);
  if (s_bDataBarDisplayOn) {
    vKeyRegister();
  } else {
    vKeyUnregister();
  }
}

// The key has been held 1000 ms (button timer), or its release came later.
void vPressAndHold(void) {
  if (!s_bLastKeyPressAndHold) T_BTREMOTE_vClearVisualConfirmation();
  s_bLastKeyPressAndHold = TRUE;
  switch (s_eKey) {
    case REMOTE_KEY_MENU: vKeyMenu(eActiveView(), REMOTE_HOLD); break;
    case REMOTE_KEY_DATA_BOX:
      if (s_bDataBarDisplayOn) {
        // Alternates pages 1 and 2.
        s_u32DataBarPage.store(s_u32DataBarPage.load() == 1 ? 2 : 1);
        (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      break;
    case REMOTE_KEY_MARK: vKeyMark(); break;
    default: break;
  }
  // A release of WAITING_FOR_RELEASE takes no branch in vKeyRelease, so the hold does not run a
  // second time.
  s_eKey = REMOTE_KEY_WAITING_FOR_RELEASE;
}

// Ignores a timer whose key has already been released.
void vButtonTimer(void) {
  vCancelTimer(TIMER_BUTTON);
  if (s_eKey == REMOTE_KEY_NONE) return;
  vPressAndHold();
}

// Pressing both view keys cancels both and blocks further presses until a release. A press while
// another key is down is ignored. Mark, menu and data box wait for release or hold; plus and minus
// act at once; view keys go to the view key task.
void vKeyPress(REMOTE_KEY eKey, U32 u32Timestamp) {
  const bool bViewPair = (s_eKey == REMOTE_KEY_VIEW1 && eKey == REMOTE_KEY_VIEW2) ||
                         (s_eKey == REMOTE_KEY_VIEW2 && eKey == REMOTE_KEY_VIEW1);
  if (bViewPair) {
    log_me("BTREMOTE: both view keys pressed: ignored");
    vCancelTimer(TIMER_BUTTON);
    s_eKey = REMOTE_KEY_NONE;
    s_bDoubleKeyPress = TRUE;
    return;
  }
  if (s_bDoubleKeyPress) return;
  if (s_eKey != REMOTE_KEY_NONE) {
    log_me("BTREMOTE: key %d pressed while key %d is down: ignored", (int)eKey, (int)s_eKey);
    return;
  }
  s_eKey = eKey;
  // A confirmation is cleared when a different key follows, and on every minus press.
  if (s_eLastKey != REMOTE_KEY_NONE && (eKey != s_eLastKey || eKey == REMOTE_KEY_MINUS)) {
    T_BTREMOTE_vClearVisualConfirmation();
  }
  s_eLastKey = eKey;
  s_u32KeyPressTimestamp = u32Timestamp;
  switch (eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
      vHideDataBar();
      vStartTimer(TIMER_BUTTON);
      break;
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
      vHideDataBar();
      vKeyPlusMinus(REMOTE_KEY_PRESS);
      break;
    case REMOTE_KEY_DATA_BOX:
      (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      vStartTimer(TIMER_BUTTON);
      break;
    case REMOTE_KEY_VIEW1:
    case REMOTE_KEY_VIEW2:
      vHideDataBar();
      (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      // The view keys reach the view key task as its codes 8 and 2 only when that task is
      // registered.
      if (bKeyValid(FCID("TVUE"))) vSendKey(M_VIEWKEY, eKey == REMOTE_KEY_VIEW1 ? 8 : 2, KEY_DOWN, CURSOR_UP);
      break;
    default: break;
  }
}

// Hold or press is decided from the remote's timestamps: pressed at 5000, released at 6200 gives
// 1200 > 1000, a hold. Unsigned subtraction keeps this right across a wrap of the counter.
void vKeyRelease(U32 u32Timestamp) {
  s_bDoubleKeyPress = FALSE;
  switch (s_eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
    case REMOTE_KEY_DATA_BOX: {
      vCancelTimer(TIMER_BUTTON);
      const BOOLEAN bHold = u32Timestamp - s_u32KeyPressTimestamp > 1000 ? TRUE : FALSE;
      if (bHold != s_bLastKeyPressAndHold) T_BTREMOTE_vClearVisualConfirmation();
      s_bLastKeyPressAndHold = bHold;
      if (bHold) {
        vPressAndHold();
      } else if (s_eKey == REMOTE_KEY_MENU) {
        vKeyMenu(eActiveView(), REMOTE_PRESS);
      } else if (s_eKey == REMOTE_KEY_DATA_BOX) {
        vToggleDataBar();
      } else {
        vMark();
      }
      break;
    }
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS: vKeyPlusMinus(REMOTE_KEY_RELEASE); break;
    default: break;
  }
  s_eKey = REMOTE_KEY_NONE;
}

void vButton(const MSG_BLUETOOTH_REMOTE_BUTTON* m) {
  // The dongle numbers keys from 1; numbers 1 to REMOTE_KEY_COUNT map to keys 0 upward, and any
  // other is ignored.
  if (m->eRemoteKey < 1 || m->eRemoteKey > REMOTE_KEY_COUNT) {
    log_me("BTREMOTE: key number %u ignored", (unsigned)m->eRemoteKey);
    return;
  }
  const auto eKey = (REMOTE_KEY)(m->eRemoteKey - 1);
  if (m->eRemoteKeyState == REMOTE_KEY_PRESS) {
    vKeyPress(eKey, m->u32Timestamp);
  } else {
    vKeyRelease(m->u32Timestamp);
  }
}

int nHexDigit(U8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Every message refreshes the heartbeat time. The first message after an absence marks the dongle
// present as idle and repeats the first-contact setup.
void vRemoteRx(const void* pvMsg) {
  const auto* g = static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pvMsg);
  s_u64LastBluetoothRemoteHB = u64NowMs();
  if (s_eDongleOpMode == DONGLE_OP_MODE_NOT_PRESENT) {
    s_eDongleOpMode = DONGLE_OP_MODE_IDLE;
    vHandleDongleConnected(s_eDongleOpMode);
  }
  switch (g->eMsgtype) {
    case BLUETOOTH_TYPE_BUTTON: vButton(static_cast<const MSG_BLUETOOTH_REMOTE_BUTTON*>(pvMsg)); break;
    case BLUETOOTH_TYPE_STATUS: {
      const auto* s = static_cast<const MSG_BLUETOOTH_REMOTE_STATUS*>(pvMsg);
      if (s->eStatusType != REMOTE_STATUS_TYPE_OP_MODE) break;
      const int hi = nHexDigit(s->au8Status[0]), lo = nHexDigit(s->au8Status[1]);
      if (hi < 0 || lo < 0) {
        log_me("BTREMOTE: dongle mode \"%.2s\" is not two hexadecimal digits", (const char*)s->au8Status);
        break;
      }
      // Two hexadecimal digits: "0A" gives mode 10.
      s_eDongleOpMode = (REMOTE_DONGLE_OP_MODE)(hi * 16 + lo);
      vHandleDongleConnected(s_eDongleOpMode);
      break;
    }
    case BLUETOOTH_TYPE_ACK:
      // An acknowledgement that matches the reported checksum clears the pending request; any
      // acknowledgement stops the resend timer.
      if (g->u8Value == s_u8LastMessageChecksum) {
        s_u8LastMessageChecksum = 0;
        s_u8LastValue = 0;
        s_eLastMsgType = BLUETOOTH_TYPE_NONE;
      }
      vCancelTimer(TIMER_ACK);
      break;
    case BLUETOOTH_TYPE_HB: s_u32BatteryStatus.store(g->u8Value); break;
    case BLUETOOTH_TYPE_HELLO: vFirstContactSetup(); break;
    // The dongle reports the checksum of the request it received; without a matching
    // acknowledgement within 1000 ms the task sends the request again.
    case BLUETOOTH_TYPE_CHECKSUM:
      s_u8LastMessageChecksum = g->u8Value;
      vStartTimer(TIMER_ACK);
      break;
    default: break;
  }
}

// A changed map key is checked and applied. A corrected choice is written back through
// T_BTREMOTE_vMarkSelected; a good one only updates the menus. Other keys update the cached view,
// chart, radar and premium state and rebuild menus once they are built.
void vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID key = m->FourCharId;
  int v = 0, f = 0;
  if (bKeyMapKey(key, &v, &f)) {
    const U32 choice = u32CheckedChoice(v, f, m->dbValue.u32Val);
    vApplyKeyMap(v, f, choice);
    if (choice != m->dbValue.u32Val) {
      T_BTREMOTE_vMarkSelected(key, choice);
    } else {
      T_BTREMOTE_vShowSelected(key, choice);  // the menus follow a key written elsewhere
    }
  } else if (key == FCID("CVEW")) {
    vHideDataBar();
    T_BTREMOTE_vClearVisualConfirmation();
    s_eCurrentView = (LAYER_ID)m->dbValue.s32Val;
  } else if (key == FCID("SCSL")) {
    s_u32ChartSelect = m->dbValue.u32Val;
  } else if (key == FCID("CRXM")) {
    s_bRadarTransmitting = m->dbValue.u32Val != 0 ? TRUE : FALSE;
  } else if (key == FCID("CRXT")) {
    s_bRadarTimedTransmitting = m->dbValue.u32Val != 0 ? TRUE : FALSE;
  } else if (key == FCID("IPEN")) {
    s_bPremiumCardEnabled.store(m->dbValue.u32Val != 0 ? TRUE : FALSE);
    if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupChartZavidodasMenu(TRUE);
  } else if (key == FCID("CSD0") || key == FCID("CSD1")) {
    if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupChartQuorvaneMenu(TRUE);
  } else if (key == FCID("YMSS")) {
    // The options menu is rebuilt only when deployment moves from 0 or to 0.
    if (s_u32Deployed == 0 || m->dbValue.u32Val == 0) {
      if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupOptionsMenu(TRUE);
    }
    s_u32Deployed = m->dbValue.u32Val;
  } else if (key == FCID("SIUF")) {
    // The accessory flag only ever goes from FALSE to TRUE.
    if (m->dbValue.u32Val != 0 && !s_bKeelarEverConnected.load()) {
      s_bKeelarEverConnected.store(TRUE);
      if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupOptionsMenu(TRUE);
    }
  }
}

// Pairing a new remote: the dongle is asked to scan, and the pairing
// message holds the unit's keys until the dongle reports its normal mode.
void vSyncNewRemote(void) {
  // The request is set before the layer is registered, so the acknowledgement timer resends
  // pairing mode until the dongle confirms it.
  s_eLastMsgType = BLUETOOTH_TYPE_SET_MODE;
  s_u8LastValue = DONGLE_OP_MODE_SCANNING;
  vKeyRegister();
  s_bSyncMessage = TRUE;
  (void)U_VIEW_bRegisterLayer(&T_BTREMOTE_vRenderSyncMessage, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  vSendGenericMessage();
}

// Silent only after at least one message (time not 0). The absence clears IBTR and IBTD once,
// since the time is then set back to 0.
void vHeartbeat(void) {
  if (s_u64LastBluetoothRemoteHB == 0) return;
  const U64 silent = u64NowMs() - s_u64LastBluetoothRemoteHB;
  if (silent < REMOTE_ABSENT_MS) return;
  log_me("BTREMOTE: no message from the dongle for %u ms: remote absent", (unsigned)silent);
  vWriteKey(FCID("IBTR"), 0, P_NORMAL);
  vWriteKey(FCID("IBTD"), 0, P_NORMAL);
  s_u64LastBluetoothRemoteHB = 0;
  // The next message makes the dongle present again.
  s_eDongleOpMode = DONGLE_OP_MODE_NOT_PRESENT;
}

// Dispatches one mail. The caller frees it after return.
void vMail(void* pvMsg) {
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pvMsg);
  switch (g->Cmd) {
    case CMD_ID_BLUETOOTH_REMOTE_RX: vRemoteRx(pvMsg); break;
    case CMD_ID_NEW_DATA: vNewData(static_cast<const MESSAGE_NEW_DATA*>(pvMsg)); break;
    case CMD_ID_KEY_CHANGE: {
      const auto* k = static_cast<const MSG_KEY_CHANGE*>(pvMsg);
      vHideDataBar();
      // Key 8 from the unit dismisses a pairing message still shown.
      if (k->key == 8 && s_bSyncMessage) vRemoveSyncMessage();
      break;
    }
    case CMD_ID_BLUETOOTH_REMOTE_TX:  // the pairing asked for by the menu
      vSyncNewRemote();
      break;
    case CMD_ID_RESET_POS: vSetDefaults(TRUE); break;
    case CMD_ID_RUN_SYSTEM: (void)H_DATABASE_bFetchU32(FCID("CCST"), &s_u32SystemState); break;
    case CMD_ID_SHUTDOWN:
      vCancelTimer(TIMER_BUTTON);
      vCancelTimer(TIMER_ACK);
      vCancelTimer(TIMER_HB);
      break;
    default: break;
  }
}

// Keys whose changes this task is told of; SK02 to SK74 are registered separately in the task.
const char* const s_apcNotices[] = {"CVEW", "SCSL", "SK01", "SK05", "SK06", "SK07", "SBTB", "IBTR", "IBTD",
                                    "CBTM", "CRXM", "CRXT", "IPEN", "CSD0", "CSD1"};

}  // namespace

// ------------------------------------------------------------ tables
REMOTE_KEY_TABLE T_BTREMOTE_tKeyTable(REMOTE_KEY_VIEW eView, BOOLEAN bMenu) {
  // The 360 sonar view and unknown views have no table (null, 0 rows).
  switch (eView) {
    case REMOTE_VIEW_SONAR_2D:
      return bMenu ? BTR_TABLE(s_KeyActionSonar2D_Menu) : BTR_TABLE(s_KeyActionSonar2D_PlusMinus);
    case REMOTE_VIEW_SONAR_DI:
      return bMenu ? BTR_TABLE(s_KeyActionSonarDI_Menu) : BTR_TABLE(s_KeyActionSonarDI_PlusMinus);
    case REMOTE_VIEW_SONAR_SI:
      return bMenu ? BTR_TABLE(s_KeyActionSonarSI_Menu) : BTR_TABLE(s_KeyActionSonarSI_PlusMinus);
    case REMOTE_VIEW_CHART_QUORVANE:
      return bMenu ? BTR_TABLE(s_KeyActionChartQuorvane_Menu) : BTR_TABLE(s_KeyActionChartQuorvane_PlusMinus);
    case REMOTE_VIEW_CHART_NAV:
      return bMenu ? BTR_TABLE(s_KeyActionChartNav_Menu) : BTR_TABLE(s_KeyActionChartNav_PlusMinus);
    case REMOTE_VIEW_RADAR: return bMenu ? BTR_TABLE(s_KeyActionRadar_Menu) : BTR_TABLE(s_KeyActionRadar_PlusMinus);
    default: return REMOTE_KEY_TABLE{nullptr, 0};
  }
}

REMOTE_KEY_TABLE T_BTREMOTE_tMarkHoldTable(void) { return BTR_TABLE(s_KeyAction_MarkHold); }

// Null for a table without rows or a choice past its last row.
const REMOTE_KEY_ACTION* T_BTREMOTE_pRow(REMOTE_KEY_TABLE table, U32 u32Choice) {
  if (table.pRows == nullptr) return nullptr;
  if (u32Choice >= table.u32Rows) {
    log_me("BTREMOTE: choice %u outside its table of %u rows", (unsigned)u32Choice, (unsigned)table.u32Rows);
    return nullptr;
  }
  return &table.pRows[u32Choice];
}

// 0 for an index out of range. It takes the task's lock because the screens call it from their own
// tasks.
U32 T_BTREMOTE_u32ViewKeyDef(REMOTE_KEY_VIEW eView, int nPress, REMOTE_KEY eKey) {
  if (eView < 0 || eView >= REMOTE_VIEW_COUNT || nPress < 0 || nPress > 1 || eKey < 0 || eKey >= REMOTE_KEY_COUNT)
    return 0;
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_u32ViewKeyDefs[eView][nPress][eKey];
}

// The layer number and the split half choose the remote view; chart layers give the own-chart or
// navigation chart view. Example: layer 33 in the right window gives the chart view, otherwise DI
// sonar.
REMOTE_KEY_VIEW T_BTREMOTE_eViewOf(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, BOOLEAN bOwnChart) {
  const REMOTE_KEY_VIEW chart = bOwnChart ? REMOTE_VIEW_CHART_QUORVANE : REMOTE_VIEW_CHART_NAV;
  const bool left = eSplit == SPLIT_LEFT_WINDOW;
  const bool right = eSplit == SPLIT_RIGHT_WINDOW;
  const int v = (int)eView;
  if ((v >= 21 && v <= 28) || (v >= 30 && v <= 32)) return chart;
  switch (v) {
    case 29:
    case 37:
    case 106: return left ? chart : REMOTE_VIEW_INVALID;
    case 33: return right ? chart : REMOTE_VIEW_SONAR_DI;
    case 35: return right ? chart : REMOTE_VIEW_SONAR_2D;
    case 36:
    case 38: return right ? chart : REMOTE_VIEW_SONAR_SI;
    case 39:
    case 43: return REMOTE_VIEW_SONAR_DI;
    case 40: return left ? REMOTE_VIEW_SONAR_DI : REMOTE_VIEW_SONAR_SI;
    case 41: return right ? REMOTE_VIEW_SONAR_DI : REMOTE_VIEW_SONAR_2D;
    case 42:
    case 52: return right ? REMOTE_VIEW_SONAR_SI : REMOTE_VIEW_SONAR_2D;
    case 44:
    case 48:
    case 49:
    case 50:
    case 51:
    case 53: return REMOTE_VIEW_SONAR_2D;
    case 45:
    case 47: return REMOTE_VIEW_SONAR_SI;
    case 46: return left ? REMOTE_VIEW_SONAR_SI : REMOTE_VIEW_SONAR_DI;
    case 56:
    case 59: return REMOTE_VIEW_SONAR_360;
    case 57: return right ? REMOTE_VIEW_SONAR_360 : REMOTE_VIEW_SONAR_2D;
    case 58: return right ? REMOTE_VIEW_SONAR_360 : chart;
    case 65: return REMOTE_VIEW_RADAR;
    case 66: return left ? chart : REMOTE_VIEW_RADAR;
    case 104: return right ? chart : REMOTE_VIEW_INVALID;
    default: return REMOTE_VIEW_INVALID;
  }
}

// SCSL 0 needs a lake chart on either card, 2 on card 0 and 4 on card 1; any other value gives
// FALSE.
BOOLEAN T_BTREMOTE_bOwnChartActive(void) {
  U32 scsl = 0;
  (void)H_DATABASE_bFetchU32(FCID("SCSL"), &scsl);
  switch (scsl) {
    case 0: return U_CHART_GENERIC_bIsLakeChartOnCard(0) || U_CHART_GENERIC_bIsLakeChartOnCard(1) ? TRUE : FALSE;
    case 2: return U_CHART_GENERIC_bIsLakeChartOnCard(0);
    case 4: return U_CHART_GENERIC_bIsLakeChartOnCard(1);
    default: return FALSE;
  }
}

// ------------------------------------------------------------ actions
void T_BTREMOTE_vMOB(void) { (void)L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO); }

// Powering off is asked of the keyboard task through the mailbox held in TKBD; without it nothing
// happens.
void T_BTREMOTE_vPowerOff(void) {
  U32 mbox = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &mbox, &valid)) {
    log_me("BTREMOTE: no keyboard task to power off");
    return;
  }
  auto* msg = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_INITIATE_SHUTDOWN)));
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
  msg->bReset = FALSE;
  msg->bPowerOff = TRUE;
  if (L_MBOX_Send((MBOX)mbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
}

// Minus sends key 64 and any other key sends 32 to the navigation task, as one press and release.
void T_BTREMOTE_vChartZoom(void) {
  const U32 key = s_eKey == REMOTE_KEY_MINUS ? 64 : 32;
  vSendKey(M_NAV, key, KEY_DOWN, CURSOR_UP);
  vSendKey(M_NAV, key, KEY_UP, CURSOR_UP);
}

void T_BTREMOTE_vRadarTransmission(void) {
  if (s_bRadarTransmitting) {
    T_RADAR_vToggleStopTransmission();
  } else {
    T_RADAR_vToggleStartTransmission();
  }
}

void T_BTREMOTE_vRadarTimedTransmission(void) {
  if (s_bRadarTimedTransmitting) {
    T_RADAR_vToggleStopTransmission();
  } else {
    T_RADAR_vToggleTimedTransmission();
  }
}

// Only a message to this task's own mailbox is sent; its CMD_ID_BLUETOOTH_REMOTE_TX case runs
// vSyncNewRemote, which sets the request itself.
void T_BTREMOTE_vSyncNewRemote(void) {
  // A menu action: it runs in the menu task, under the menu's lock. The
  // remote task does the rest, so that no thread waits for the remote's
  // state while holding the menu.
  T_MENU_vRemoveMenus();
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (m == nullptr) {
    log_me("BTREMOTE: no memory for the pairing request");
    return;
  }
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  m->eMsgtype = BLUETOOTH_TYPE_SET_MODE;
  m->u8Value = DONGLE_OP_MODE_SCANNING;
  if (L_MBOX_Send(M_BT_REMOTE, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// ------------------------------------------------------------ shared with the screens
U32 T_BTREMOTE_u32DataBarPage(void) { return s_u32DataBarPage.load(); }
// Atomic getters, read from other tasks without the lock.
U32 T_BTREMOTE_u32BatteryStatus(void) { return s_u32BatteryStatus.load(); }
void T_BTREMOTE_vForgetPreviousKey(void) { s_eLastKey = REMOTE_KEY_NONE; }
BOOLEAN T_BTREMOTE_bKeelarEverConnected(void) { return s_bKeelarEverConnected.load(); }
BOOLEAN T_BTREMOTE_bPremiumCardEnabled(void) { return s_bPremiumCardEnabled.load(); }
void T_BTREMOTE_vSetMenusBuilt(BOOLEAN bBuilt) { s_bDongleConnectedMenuSetup = bBuilt; }
BOOLEAN T_BTREMOTE_bMenusBuilt(void) { return s_bDongleConnectedMenuSetup; }
void T_BTREMOTE_vCancelConfirmationTimer(void) { vCancelTimer(TIMER_CONF); }

// ------------------------------------------------------------ the task
void T_BTREMOTE_vTask(void) {
  (void)L_MBOX_DefineSema(M_BT_REMOTE, SEMA_MBOX_BTREMOTE);
  // The mailbox key must not already be registered: a TRUE result here is fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBTR"), M_BT_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Bluetooth Remote Task Maibox");
  }
  for (const char* k : s_apcNotices) {
    (void)H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), M_BT_REMOTE, TRUE,
                                                    FALSE, FALSE);
  }
  // Each SKvf key from SK12 to SK74, so that changes to key maps made elsewhere reach vNewData.
  for (int v = 1; v <= 7; ++v) {
    for (int f = 2; f <= 4; ++f) (void)H_DATABASE_bRegisterForDataWithConditions(fcidSK(v, f), M_BT_REMOTE, TRUE, FALSE, FALSE);
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("YMSS"), M_BT_REMOTE, FALSE, FALSE, TRUE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SIUF"), M_BT_REMOTE, FALSE, FALSE, TRUE);
  {
    // The lock is held during start-up too, since the menu task may already call in.
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    S32 view = 0;
    if (H_DATABASE_bFetchS32(FCID("CVEW"), &view)) s_eCurrentView = (LAYER_ID)view;
    vSetDefaults(FALSE);
  }
  const SEMA waitList[] = {SEMA_MBOX_BTREMOTE, SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB,
                           SEMA_TIMER_BT_CONF, 0};
  for (;;) {
    // Each timer branch checks its running flag, so a signal from a timer since cancelled is
    // ignored.
    const S32 fired = L_SEMA_WaitMultiple(waitList);
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (fired == SEMA_MBOX_BTREMOTE) {
      // Drains every mail queued before going back to wait.
      while (void* pMsg = L_MBOX_Receive(M_BT_REMOTE)) {
        vMail(pMsg);
        H_MEMORY_vDumpMail(pMsg);
      }
    } else if (fired == SEMA_TIMER_BT_BUTTON) {
      if (s_timers[TIMER_BUTTON].bRunning) vButtonTimer();
    } else if (fired == SEMA_TIMER_BT_ACK) {
      if (s_timers[TIMER_ACK].bRunning) {
        // No acknowledgement in time: the stale checksum is cleared and the same request is sent
        // again.
        vCancelTimer(TIMER_ACK);
        s_u8LastMessageChecksum = 0;
        vSendGenericMessage();
      }
    } else if (fired == SEMA_TIMER_BT_HB) {
      if (s_timers[TIMER_HB].bRunning) vHeartbeat();
    } else if (fired == SEMA_TIMER_BT_CONF) {
      if (s_timers[TIMER_CONF].bRunning) {
        vCancelTimer(TIMER_CONF);
        T_BTREMOTE_vClearVisualConfirmation();
      }
    } else {
      // A failed wait is logged and retried after 1 s rather than spinning.
      log_me("BTREMOTE: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
