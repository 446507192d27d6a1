// The wireless remote task (task 69, mailbox 71, key TBTR): the handheld
// remote's seven keys arrive from its dongle on the external NMEA port (the
// NMEA task parses the dongle's sentences and writes the task's requests)
// and act on the view on screen: a waypoint mark, the previous or next
// view, a setting chosen per view in the "Wireless Remote" menus, or a
// direct action (zoom, recording, radar transmission, man overboard, power
// off, position hold). The task tracks whether the dongle and the remote
// are present (IBTD, IBTR) and resends every request to the dongle once a
// second until the dongle acknowledges it.
//
// Its screens (the menu tree, the confirmation of a changed setting, the
// full-page data bar and the pairing message) are in t_btremote_menu.cpp.
#pragma once

#include "source/common/db_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

enum REMOTE_KEY : S32 {
  REMOTE_KEY_NONE = -2,
  REMOTE_KEY_WAITING_FOR_RELEASE = -1,
  REMOTE_KEY_MARK = 0,
  REMOTE_KEY_MINUS = 1,
  REMOTE_KEY_PLUS = 2,
  REMOTE_KEY_MENU = 3,
  REMOTE_KEY_DATA_BOX = 4,
  REMOTE_KEY_VIEW1 = 5,
  REMOTE_KEY_VIEW2 = 6,
  REMOTE_KEY_COUNT = 7,
};
enum REMOTE_KEY_STATE : S32 { REMOTE_KEY_RELEASE = 0, REMOTE_KEY_PRESS = 1 };

enum REMOTE_STATUS_TYPE : S32 {
  REMOTE_STATUS_TYPE_NONE = 0,
  REMOTE_STATUS_TYPE_OP_MODE = 1,
  REMOTE_STATUS_TYPE_BATTERY = 2,
  REMOTE_STATUS_TYPE_ID_PAIRED = 3,
  REMOTE_STATUS_TYPE_DONGLE_VERSION = 4,
  REMOTE_STATUS_TYPE_REMOTE_VERSION = 5,
  REMOTE_STATUS_TYPE_DONGLE_SERIAL = 6,
  REMOTE_STATUS_TYPE_REMOTE_SERIAL = 7,
};

enum REMOTE_DONGLE_OP_MODE : S32 {
  DONGLE_OP_MODE_NOT_PRESENT = -1,
  DONGLE_OP_MODE_FACTORY = 0,
  DONGLE_OP_MODE_DEBUG = 1,
  DONGLE_OP_MODE_PAIRING = 2,
  DONGLE_OP_MODE_NOT_PAIRED = 3,
  DONGLE_OP_MODE_SCANNING = 4,
  DONGLE_OP_MODE_NORMAL = 5,
  DONGLE_OP_MODE_IDLE = 6,
};

// Which key map applies.
enum REMOTE_KEY_VIEW : S32 {
  REMOTE_VIEW_INVALID = -1,
  REMOTE_VIEW_SONAR_2D = 0,
  REMOTE_VIEW_SONAR_DI = 1,
  REMOTE_VIEW_SONAR_SI = 2,
  REMOTE_VIEW_SONAR_360 = 3,
  REMOTE_VIEW_CHART_NAV = 4,       // the vendor's charts
  REMOTE_VIEW_CHART_QUORVANE = 5,  // the unit's own lake charts
  REMOTE_VIEW_RADAR = 6,
  REMOTE_VIEW_COUNT = 7,
};

enum VISUAL_CONFIRMATION_TYPE : S32 {
  VISUAL_CONF_NONE = 0,
  VISUAL_CONF_MENU = 1,
  VISUAL_CONF_MESSAGEBOX = 2,
};

// One row of a key action table: a setting stepped through the menu task,
// or an action run directly (bAction).
struct REMOTE_KEY_ACTION {
  BOOLEAN bAction;
  void (*pfn)(void);
  FOURCHARID fcid;
  VISUAL_CONFIRMATION_TYPE eConf;
  DB_TEXT_RECORD pString;
  DB_TEXT_RECORD pLocationMenuString;
  U32 u32AddMenuIndex;
};

// A key action table and its number of rows.
struct REMOTE_KEY_TABLE {
  const REMOTE_KEY_ACTION* pRows;
  U32 u32Rows;
};

// Press kinds of s_u32ViewKeyDefs.
constexpr int REMOTE_PRESS = 0;
constexpr int REMOTE_HOLD = 1;

// The task; T_BTREMOTE_vMain runs it once installed.
void T_BTREMOTE_vTask(void);

// Actions of the key tables.
void T_BTREMOTE_vMOB(void);
// Asks the keyboard task (key TKBD) to power the unit down.
void T_BTREMOTE_vPowerOff(void);
void T_BTREMOTE_vChartZoom(void);
void T_BTREMOTE_vRadarTransmission(void);
void T_BTREMOTE_vRadarTimedTransmission(void);

// The menu action "Sync New Remote": asks the dongle to scan for a new
// remote and shows the pairing message until the dongle reports its normal
// mode or the unit's key of code 8 is pressed.
void T_BTREMOTE_vSyncNewRemote(void);

// The key tables: the plus/minus table (bMenu FALSE) or the menu table of a
// view; the MARK press-and-hold table. Views without tables give no rows.
REMOTE_KEY_TABLE T_BTREMOTE_tKeyTable(REMOTE_KEY_VIEW eView, BOOLEAN bMenu);
REMOTE_KEY_TABLE T_BTREMOTE_tMarkHoldTable(void);
// The row for a stored choice; null (with a trace line) when the choice
// lies outside the table.
const REMOTE_KEY_ACTION* T_BTREMOTE_pRow(REMOTE_KEY_TABLE table, U32 u32Choice);

// The key map in use for a view (choice index per press kind and key).
U32 T_BTREMOTE_u32ViewKeyDef(REMOTE_KEY_VIEW eView, int nPress, REMOTE_KEY eKey);

// The remote view of a layer and split side, given whether the unit's own
// lake chart is the active chart.
REMOTE_KEY_VIEW T_BTREMOTE_eViewOf(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, BOOLEAN bOwnChart);

// ------------------------------------------------------------ screens (t_btremote_menu.cpp)
void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarDIMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarSIMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartQuorvaneMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartZavidodasMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable);
U32 T_BTREMOTE_bIsSelected(U32 u32Context);
void T_BTREMOTE_bSelect(U32 u32Context);
// Marks the choice of a key selected in the menu map (the others of the key
// cleared) and writes the key with it at priority 2.
void T_BTREMOTE_vMarkSelected(FOURCHARID fcid, U32 u32Choice);
// The same without writing the key.
void T_BTREMOTE_vShowSelected(FOURCHARID fcid, U32 u32Choice);

// Shows the confirmation of a row (remote task only).
void T_BTREMOTE_vShowConfirmation(const REMOTE_KEY_ACTION* pRow, BOOLEAN bLoopValues);
void T_BTREMOTE_vClearVisualConfirmation(void);
void T_BTREMOTE_vShowMessageBox(DB_TEXT_RECORD pTitle);
void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION* pRow, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn);

// Draw functions of the layers INFO_BT_CONF_LAYER and INFO_BT_REMOTE_LAYER.
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// State the screens share with the task (t_btremote.cpp).
U32 T_BTREMOTE_u32DataBarPage(void);
U32 T_BTREMOTE_u32BatteryStatus(void);
void T_BTREMOTE_vForgetPreviousKey(void);
// Whether the own lake chart counts as the active chart (SCSL and the
// card slots).
BOOLEAN T_BTREMOTE_bOwnChartActive(void);
// Whether the autopilot has once been connected (SIUF) and the premium
// chart card is in (IPEN).
BOOLEAN T_BTREMOTE_bKeelarEverConnected(void);
BOOLEAN T_BTREMOTE_bPremiumCardEnabled(void);
void T_BTREMOTE_vSetMenusBuilt(BOOLEAN bBuilt);
BOOLEAN T_BTREMOTE_bMenusBuilt(void);
void T_BTREMOTE_vCancelConfirmationTimer(void);
// The Chart Declutter row's text: its message box states "On".
extern DB_TEXT_RECORD g_BTREMOTE_txtChartDeclutter;
