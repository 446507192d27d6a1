// Downrigger controller driver (bus address 4, mailbox 38, driver key
// XX04): up to six motorised downriggers and one speed-and-temperature
// probe. The controller comes and goes through the accessory poller or, on
// a head without one, through the unit link; its firmware is brought to
// version 3000, the saved settings are written to it and read back, and its
// status block is polled on a periodic timer. Work for the controller is a
// set of pending bits served one chain of register requests at a time.
// In the point-of-sale state six downriggers and a probe are simulated.
//
// Depths in the records are unsigned quarter-feet (feet x 4).
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/ui/t_info.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"

constexpr U32 DR_MAX_DOWNRIGGERS = 6;
constexpr U32 DR_MAX_SNTS = 6;
constexpr U32 DR_MENU_TABS = 8;
constexpr U32 DR_LINKS = 3;
constexpr U32 DR_TAB_SETTINGS = 9;
constexpr U32 DR_SAVED_SETTINGS = 13;

// Controller registers.
constexpr U8 DR_ADDRESS = 4;
constexpr U16 DR_REG_ATTENTION = 4;
constexpr U16 DR_REG_RESET = 7;
constexpr U16 DR_RESET_VALUE = 165;
constexpr U16 DR_REG_BOTTOM = 32;
constexpr U16 DR_REG_COUNTS = 35;
constexpr U16 DR_REG_ALL_COMMAND = 50;
constexpr U16 DR_REG_BLOCK = 82;
constexpr U16 DR_BLOCK_STRIDE = 32;
constexpr U16 DR_REG_PROBE = 273;
constexpr U16 DR_REG_STATUS = 368;
constexpr U16 DR_WANTED_VERSION = 3000;
// Offsets in a downrigger's block.
enum DR_BLOCK_FIELD : U16 {
  DRB_MODE = 0,
  DRB_SPEED_UP = 1,
  DRB_SPEED_DOWN = 2,
  DRB_CYCLE_TIME = 3,
  DRB_WAVE = 4,
  DRB_PIC = 5,
  DRB_REEL = 6,
  DRB_PARK = 7,
  DRB_OFFSET = 8,
  DRB_MAX_DEPTH = 9,
  DRB_UPPER = 10,
  DRB_LOWER = 11,
  DRB_MAX_BOTTOM = 12,
  DRB_TARGET = 13,
};
inline U16 DR_u16Block(U32 n) { return (U16)(DR_REG_BLOCK + DR_BLOCK_STRIDE * n); }

enum DL_MODE : U32 { DL_MODE_OFF = 0, DL_MODE_MANUAL = 1, DL_MODE_CYCLE = 2, DL_MODE_BOTTOM_TRACK = 3 };
enum DL_SPEED : U32 {
  DL_SPEED_SLOW = 1,
  DL_SPEED_MEDSLOW = 2,
  DL_SPEED_MEDIUM = 3,
  DL_SPEED_MEDHIGH = 4,
  DL_SPEED_HIGH = 5,
};
enum DL_LINK_STATUS : U32 { IN_LINK = 1, DISABLED = 2, NOT_IN_LINK = 3 };
enum DL_EDIT_STATE : U32 {
  TAB_SELECT = 1,
  LINK_SELECT = 2,
  LINK_EDIT = 3,
  LINK_SAVE = 4,
  EDIT_MODE = 5,
  EDIT_MANUAL_DEPTH = 6,
  EDIT_OFFSET = 7,
  EDIT_WAVE = 8,
  EDIT_MAX_BOTTOM = 9,
  EDIT_UPPER_LIMIT = 10,
  EDIT_LOWER_LIMIT = 11,
  EDIT_CYCLE_TIME = 12,
  EDIT_PIC = 13,
  EDIT_SPEED_UP = 14,
  EDIT_SPEED_DOWN = 15,
  EDIT_PARK = 16,
  EDIT_REEL = 17,
  SAVE_SETTINGS = 18,
  CTRL_DOWNRIGGER = 19,
  NO_STATE = 20,
};
enum DL_REMOTE_CMDS : U32 {
  DL_CMD_NONE = 0,
  DL_CMD_STOP_ALL = 1,
  DL_CMD_PARK_ALL = 2,
  DL_CMD_PARK_1 = 3,
  DL_CMD_ACTIVATE_ALL = 9,
  DL_CMD_ACTIVATE_1 = 10,
  DL_CMD_CANCEL_ALARM = 16,
  DL_CMD_LAST_CMD = 17,
};
enum ACCESSORY_STATUS : U32 {
  ACCESSORY_FOUND = 1,
  ACCESSORY_NOT_FOUND = 2,
  ACCESSORY_PROGRAMMING = 3,
  ACCESSORY_READY = 4,
  ACCESSORY_FATAL_ERROR_REPROGRAMMING = 5,
  ACCESSORY_PROGRAMMING_SUCCESSFUL = 6,
  ACCESSORY_FATAL_ERROR_RESETING = 7,
  ACCESSORY_DEPTH_TOO_SHALLOW = 8,
  ACCESSORY_NO_DOWNRIGGERS_FOUND = 9,
};
enum SNT_TYPES : U32 { SNT_UNKNOWN = 0, SNT_VELOTHERM = 1, SNT_DRAVIK = 2 };

// Pending work, served lowest bit first.
enum DR_PENDING : U32 {
  DR_PEND_RECOVERY = 0x01,
  DR_PEND_CONFIG = 0x04,
  DR_PEND_ACTIVATE = 0x08,
  DR_PEND_PARK = 0x10,
  DR_PEND_PARK_ALL = 0x20,
  DR_PEND_STOP = 0x40,
  DR_PEND_STOP_ALL = 0x80,
};
// s_nActiveSequence of the cyclic status poll.
constexpr U32 DR_SEQ_CYCLIC_STATUS = 2;

// Response codes of the driver's requests (first private word).
enum DR_RESPONSE : U32 {
  DR_RSP_NO_FOLLOW_UP = 1,
  DR_RSP_DOWNLOAD = 3,
  DR_RSP_RESET = 4,
  DR_RSP_UNIT_COUNTS = 5,
  DR_RSP_RECOVERY_STATUS = 6,
  DR_RSP_READ_CONFIG = 7,
  DR_RSP_MODE = 8,
  DR_RSP_MANUAL_DEPTH = 9,
  DR_RSP_MANUAL_MODE = 10,
  DR_RSP_PARK = 11,
  DR_RSP_PARK_ALL = 12,
  DR_RSP_STOP_DEPTH = 13,
  DR_RSP_STOP_MODE = 14,
  DR_RSP_STOP_ALL = 15,
  DR_RSP_STATUS = 17,
  DR_RSP_PROBE = 18,
  DR_RSP_WRITE_CONFIG = 19,
  DR_RSP_VERIFY_CONFIG = 20,
  DR_RSP_END = 21,
};

struct DOWNRIGGER_CONTROL {
  U32 u32MaxDepth;
  U32 u32Mode;
  U32 u32UpperLimit;
  U32 u32LowerLimit;
  U32 u32CycleTimeSeconds;
  U32 u32PosIonCtrlVoltsX10;
  U32 u32SpeedUp;
  U32 u32SpeedDown;
  U32 u32ParkDepth;
  U32 u32Reel;
  U32 u32ManualDepth;
  U32 u32Offset;
  U32 u32Wave;
  U32 u32MaxBottom;
  U32 u32CurrentDepthFtX4;
  U32 u32PrevDepth;
  S32 s16CycleOffset;
  U8 u8LinkNo;
  U8 u8TabNo;
  U32 u32ReportedMode;
  U8 bReadConfig;
  U8 bDownriggerActive;
  U8 bConfigChanged;
  U8 bModeChanged;
  U8 bParkPending;
  U8 bCommsPowerLoss;
  U8 bStopPending;
  U8 bSyncPending;
  U8 u8RemoteActivatePending;
  U8 bMoving;
  U8 bCycleToLower;
  U16 u16CycleTimerCount;
  U8 u8DrNo;
};

struct SNT_CONTROL {
  U16 u16Depth;           // tenths of feet
  U16 u16Temp;            // hundredths of a degree Celsius
  U16 u16Speed;           // tenths of km/h
  U16 u16Light;           // percent
  U16 u16BatteryVoltage;  // tenths of a volt
};

struct DR_OPERATIONAL_DATA {
  U16 u16NumDRs;
  U16 u16NumSNTs;
  U32 au32DepthMode[2 * DR_MAX_DOWNRIGGERS];  // depth 1, mode 1, ... depth 6, mode 6
};

struct DL_MENU_TAB {
  char tabName[7];
  U8 u8NumLinks;
  DOWNRIGGER_CONTROL* pDownrigger[DR_MAX_DOWNRIGGERS];
  DOWNRIGGER_CONTROL dlTempSettings;
  F32 fUpperLimit, fLowerLimit, fParkDepth, fReel, fManualDepth, fOffset, fWave, fMaxBottom, fMax;
};

struct DL_LINK_CTRL {
  DB_TEXT_RECORD pLinkName;
  DL_LINK_STATUS eLinkStatus[DR_MAX_DOWNRIGGERS];
};

struct DL_MENU_CTRL {
  DL_EDIT_STATE eState;
  U8 u8activeMenuTab, u8MenuVertPos, u8MenuHorizPos, u8MaxVerticalPos, u8NumTabs, u8ValidNumLinks;
  BOOLEAN tabActive, bMenuActive, bConfirmActive, bSaveSettings;
};

struct DL_TAB_SETTINGS {
  DB_TEXT_RECORD pSettingName;
  BOOLEAN bvalid;
  DL_EDIT_STATE eCurState, eNextState, ePrevState;
};

// ------------------------------------------------------------ the task
void T_DOWNRIGGER_vTask(void);
// The start-up up to the wait: registrations and the start state.
void T_DOWNRIGGER_vStart(void);
// One message of mailbox 38, disposed of (a download reply passes to the
// download).
void T_DOWNRIGGER_vHandleMessage(void* pMsg);
// One tick of the periodic timer.
void T_DOWNRIGGER_vHandleTimer(void);
void T_DOWNRIGGER_vSetDefaults(BOOLEAN bForceFactoryDefaults);
// The other head's controller found or lost (on the downrigger task: the
// unit link posts GW_DL_Unit_OnOffLine with one byte to mailbox 38).
void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN bOnOffLine);

// ------------------------------------------------------------ records
// Read by the unit link without the lock.
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(U8 u8Index);
DR_OPERATIONAL_DATA* T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* pData);
SNT_CONTROL* T_DOWNRIGGER_pGetSNTData(U8 u8Index);
void T_DOWNRIGGER_vSyncConfig2Conjunx(void);
// The tab's working copy and display floats from its first downrigger.
void T_DOWNRIGGER_vRefreshTempSettings(U8 u8Tab);
// Rebuilds the tabs from the link masks: all six records (TRUE) or the
// downriggers the controller reports.
void T_DOWNRIGGER_vUpdateTabs(BOOLEAN bAll);
// Saves one record to its keys and rebuilds the link table and the tabs.
void T_DOWNRIGGER_vSaveDownriggerControl(U8 u8Downrigger, BOOLEAN bSyncRqd);
// The quick menus, rebuilt when the number of downriggers changes, and the
// accessory sub menu (TRUE: a controller is there).
void T_DOWNRIGGER_vSetupMenus(void);
void T_DOWNRIGGER_vSetupAccessoryMenu(BOOLEAN bFound);
// Raises (TRUE) or clears the zone alarm with the alarm task.
void T_DOWNRIGGER_vPostDownRiggerAlarm(BOOLEAN bRaise);
void T_DOWNRIGGER_vAlarmCancelledCallback(void);

// The message layer (DOWNRIGGER_MESSAGE_LAYER, every view): the status of
// a reprogramming and a refused activation.
void T_DOWNRIGGER_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// ------------------------------------------------------------ keys
// A key of the view's cursor or, while the setup dialog is open, any key.
void T_DOWNRIGGER_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// Opens the setup dialog (a menu action).
void T_DOWNRIGGER_vEditDownriggerSetup(void);
// Lays out settings rows 0 to 4 for the mode of the active tab.
void T_DOWNRIGGER_vUpdateTabSettings(void);
// One step of the setting of state in the tab's working copy; TRUE when the
// value changed, FALSE at its limit.
BOOLEAN T_DOWNRIGGER_bIncrementCtrlSetting(U32 u32Step, U8 u8Tab, DL_EDIT_STATE eState);
BOOLEAN T_DOWNRIGGER_bDecrementCtrlSetting(U32 u32Step, U8 u8Tab, DL_EDIT_STATE eState);
// Toggles the cell of downrigger u8Cell in link u8Row (both 0-based).
void T_DOWNRIGGER_vUpdateLinks(U8 u8Row, U8 u8Cell);
// Commits a tab's working copy to its downriggers and their keys and
// schedules the configuration write.
void T_DOWNRIGGER_vSaveSettings(U8 u8Tab);
// The text of a setting's value (with the depth unit when asked) and the
// width, in the 11 x 14 font, of the widest text the setting can take.
S32 T_DOWNRIGGER_s32FormatValueString(F32 fValue, char* pcText, DL_EDIT_STATE eState, BOOLEAN bUnits);
// The setup dialog's layer over every view, and its save prompt.
void T_DOWNRIGGER_vDrawEditDownrigger(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_DOWNRIGGER_vDrawConfirmMenu(BITMAP* pBitmap);
// The direct control's time-out: the edits of the active downrigger's tab
// are saved.
void T_DOWNRIGGER_vDirectControlTimeout(void);

// ------------------------------------------------------------ views
// The downrigger view (sonar on the left, a column per downrigger on the
// right), the left and right panes of the chart-and-downrigger view, and
// the information layer over both.
void T_DOWNRIGGER_vDrawDownriggerView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_DOWNRIGGER_vDrawSplitDownriggerView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_DOWNRIGGER_vDrawSplitChartView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_DOWNRIGGER_vDrawDownriggerInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The columns from x, for a sonar picture from upper to lower (feet) above
// a strip of u32Offset.
void T_DOWNRIGGER_vDrawDownriggerColumns(BITMAP* pBitmap, S32 s32Lower, S32 s32Upper, S32 s32X, U32 u32Offset);

// The probe's readout box (BST1): speed, light and battery, temperature and
// depth of the probe IST1 names.
void IBRF_vRenderFishInfoBox1(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);

// ------------------------------------------------------------ sequences
void T_DOWNRIGGER_vStartStopAllSequence(U32 u32Arg);
void T_DOWNRIGGER_vEndStopAll(U32 u32Arg);
void T_DOWNRIGGER_vStopNextDownrigger(U32 u32Advance);
void T_DOWNRIGGER_vSendStopMode(U32 u32Arg);
void T_DOWNRIGGER_vStartParkAllSequence(U32 u32Arg);
void T_DOWNRIGGER_vEndParkAllSequence(U32 u32Arg);
void T_DOWNRIGGER_vParkNextDownrigger(U32 u32Advance);
void T_DOWNRIGGER_vChangeModeNextDownrigger(U32 u32Advance);
void T_DOWNRIGGER_vChangeManualMode(U32 u32Arg);
void T_DOWNRIGGER_vTransmitReset(U32 u32Arg);
void T_DOWNRIGGER_vUpdateNextDownrigger(U32 u32Advance);
void T_DOWNRIGGER_vVerifyConfigNextDownrigger(U32 u32Advance);
void T_DOWNRIGGER_vRequestDownriggerStatus(U32 u32ResponseCode);
void T_DOWNRIGGER_vReadFishData(U32 u32ResponseCode);
void T_DOWNRIGGER_vReadDownRiggerConfig(U32 u32ResponseCode);
void T_DOWNRIGGER_vUpdateActiveUnits(U32 u32Arg);
void T_DOWNRIGGER_vHandleSequenceError(U32 u32Arg);
// Reply handlers: the reply bytes (address, function, byte count, then
// the registers) and how many bytes of them there are.
void T_DOWNRIGGER_vSaveStatusResponse(const U8* pu8Reply, U32 u32Bytes);
void T_DOWNRIGGER_vSaveRecoveryStatus(const U8* pu8Reply, U32 u32Bytes);
void T_DOWNRIGGER_vSaveFishData(const U8* pu8Reply, U32 u32Bytes);
void T_DOWNRIGGER_vSaveActiveUnits(const U8* pu8Reply, U32 u32Bytes);
void T_DOWNRIGGER_vSaveDownRiggerConfig(const U8* pu8Reply, U32 u32Bytes);
void T_DOWNRIGGER_vValidateDownriggerConfig(const U8* pu8Reply, U32 u32Bytes);
// A returned request, dispatched by its response code; the message is
// freed (a download step's passes to the download).
void T_DOWNRIGGER_vHandleReply(MSG_SEND_2_ACCESSORY* pMsg);
// Serves the lowest pending bit (the timer's work dispatch).
void T_DOWNRIGGER_vServePending(void);

// Quick-menu commands of the views: every downrigger.
void T_DOWNRIGGER_vActivateAllMenuCmd(void);
void T_DOWNRIGGER_vParkAllMenuCmd(void);
void T_DOWNRIGGER_vStopAllMenuCmd(void);
// Menu commands: park or activate downrigger n.
void T_DOWNRIGGER_vPark1MenuCmd(void);
void T_DOWNRIGGER_vPark2MenuCmd(void);
void T_DOWNRIGGER_vPark3MenuCmd(void);
void T_DOWNRIGGER_vPark4MenuCmd(void);
void T_DOWNRIGGER_vPark5MenuCmd(void);
void T_DOWNRIGGER_vPark6MenuCmd(void);
void T_DOWNRIGGER_vActivate1MenuCmd(void);
void T_DOWNRIGGER_vActivate2MenuCmd(void);
void T_DOWNRIGGER_vActivate3MenuCmd(void);
void T_DOWNRIGGER_vActivate4MenuCmd(void);
void T_DOWNRIGGER_vActivate5MenuCmd(void);
void T_DOWNRIGGER_vActivate6MenuCmd(void);

// ------------------------------------------------------------ for tests
struct DR_STATE_VIEW {
  U8 u8NumDownRiggers, u8ActiveSnts;
  U32 u32Pending, u32Active;
  ACCESSORY_STATUS eStatus;
  U16 u16SoftwareVersion;
  U16 u16DrAvgDepth;
  BOOLEAN bUnitFound, bAccessoryUnit, bGatewayUnit, bSimulation, bAlarmActive, bTimerRunning;
  SNT_TYPES eWhichSnt;
  U8 au8SavedLinks[4];
  U32 u32TimerPeriodMs;
};
void T_DOWNRIGGER_vReadState(DR_STATE_VIEW* pState);
// Copies of the records and the tab records.
void T_DOWNRIGGER_vReadRecords(DOWNRIGGER_CONTROL* pRecords);
void T_DOWNRIGGER_vReadTab(U8 u8Tab, DL_MENU_TAB* pTab);
// Test set-ups: counts, pending bits, link masks, presence.
void T_DOWNRIGGER_vTestSetup(U8 u8Count, BOOLEAN bAccessoryUnit, BOOLEAN bGatewayUnit, BOOLEAN bSimulation);
void T_DOWNRIGGER_vTestSetLinks(const U8* pu8Masks);
void T_DOWNRIGGER_vTestSetPending(U32 u32Bits);
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pTestRecord(U8 u8Index);
DL_MENU_TAB* T_DOWNRIGGER_pTestTab(U8 u8Tab);
// The start state as at the task's start.
void T_DOWNRIGGER_vResetState(void);
// Copies of the dialog's state, its link table and its settings rows, and
// the downrigger selected in the view.
void T_DOWNRIGGER_vReadMenu(DL_MENU_CTRL* pCtrl, DL_LINK_CTRL* pLinks, DL_TAB_SETTINGS* pRows);
U8 T_DOWNRIGGER_u8ActiveDownrigger(void);
