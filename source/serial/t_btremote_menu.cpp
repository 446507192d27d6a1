// The wireless remote's screens: the "Wireless Remote" menu tree, the
// confirmation of a setting changed by a remote key (a single-centred menu
// item or a message box), the full-page data bar and the pairing message.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "data/fonts.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_truetype.h"
#include "source/graphics/u_view.h"
#include "source/serial/t_btremote.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_info.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"

// Fills every one of the NUMBER_OF_LANGUAGES entries with the same English text, so indexing a
// record with the language from u32Language always gives that text; the initializer lists 22
// copies.
#define BTM_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

// Menu items are registered and unregistered by these records, so a record's address is the item's
// identity under its parent, and the same record must be passed to both calls.
BTM_TEXT(Wireless_Remote, "Wireless Remote");
BTM_TEXT(Sonar_2D, "Sonar (2D)");
BTM_TEXT(Sonar_DI, "Sonar (DI)");
BTM_TEXT(Sonar_SI, "Sonar (SI)");
BTM_TEXT(Chart_Quorvane, "Chart (Quorvane)");
BTM_TEXT(Chart_Zavidodas, "Chart (Zavidodas)");
BTM_TEXT(Radar_Remote, "Radar (Remote)");
BTM_TEXT(Options, "Options");
BTM_TEXT(Sonar_2D_PM, "Sonar 2D +/- Keys");
BTM_TEXT(Sonar_2D_Menu, "Sonar 2D Menu Key");
BTM_TEXT(Sonar_2D_Hold, "Sonar 2D Menu (Press and Hold)");
BTM_TEXT(Sonar_DI_PM, "Sonar DI +/- Keys");
BTM_TEXT(Sonar_DI_Menu, "Sonar DI Menu Key");
BTM_TEXT(Sonar_DI_Hold, "Sonar DI Menu (Press and Hold)");
BTM_TEXT(Sonar_SI_PM, "Sonar SI +/- Keys");
BTM_TEXT(Sonar_SI_Menu, "Sonar SI Menu Key");
BTM_TEXT(Sonar_SI_Hold, "Sonar SI Menu (Press and Hold)");
BTM_TEXT(Chart_Q_PM, "Chart (Quorvane) +/- Keys");
BTM_TEXT(Chart_Q_Menu, "Chart (Quorvane) Menu Key");
BTM_TEXT(Chart_Q_Hold, "Chart (Quorvane) Menu (Press and Hold)");
BTM_TEXT(Chart_Z_PM, "Chart (Zavidodas) +/- Keys");
BTM_TEXT(Chart_Z_Menu, "Chart (Zavidodas) Menu Key");
BTM_TEXT(Chart_Z_Hold, "Chart (Zavidodas) Menu (Press and Hold)");
BTM_TEXT(Radar_PM, "Radar +/- Keys");
BTM_TEXT(Radar_Menu, "Radar Menu Key");
BTM_TEXT(Radar_Hold, "Radar Menu (Press and Hold)");
BTM_TEXT(Mark_Hold, "Mark (Press and Hold)");
BTM_TEXT(Sync_New_Remote, "Sync New Remote");
BTM_TEXT(Bluetooth_Remote_Sync_Message,
         "While the unit is in pairing mode, press the two view preset buttons on the remote.  When this message "
         "disappears, the pairing process has completed successfully.");
BTM_TEXT(Off, "Off");
BTM_TEXT(On, "On");
BTM_TEXT(Hidden, "Hidden");
BTM_TEXT(Visible, "Visible");
BTM_TEXT(Land, "Land");
BTM_TEXT(Land_Water, "Land+Water");
BTM_TEXT(Low, "Low");
BTM_TEXT(Med, "Med");
BTM_TEXT(Medium, "Medium");
BTM_TEXT(High, "High");
BTM_TEXT(High1, "High 1");
BTM_TEXT(High2, "High 2");
BTM_TEXT(High3, "High 3");
BTM_TEXT(Left, "Left");
BTM_TEXT(Both, "Both");
BTM_TEXT(Right, "Right");
BTM_TEXT(Blue, "Blue");
BTM_TEXT(Amber1, "Amber 1");
BTM_TEXT(Amber2, "Amber 2");
BTM_TEXT(Brown, "Brown");
BTM_TEXT(Green, "Green");
BTM_TEXT(Inverse, "Inverse");
BTM_TEXT(Gray, "Gray");
BTM_TEXT(Green_Red, "Green/Red");
BTM_TEXT(kHz455, "455kHz");
BTM_TEXT(kHz800, "800kHz");

// ------------------------------------------------------------ menu map
struct REMOTE_MENU_MAP {
  // Row index within the key table, which is also the choice value written to fcid when the entry
  // is selected.
  U32 u32MenuPosition;
  // The key map's key: SK followed by the view and function digits, for example SK53.
  FOURCHARID fcid;
  // Check-box state read by the menu through T_BTREMOTE_bIsSelected; atomic so it can be read and
  // stored without a lock.
  std::atomic<BOOLEAN> bIsSelected;
};
// vInitMap fills at most this many entries. Rows past the limit get no entry, and a check box
// whose context reaches 91 or more reads as unchecked and ignores selection.
constexpr int REMOTE_MENU_ENTRIES = 91;
REMOTE_MENU_MAP s_RemoteMenuMap[REMOTE_MENU_ENTRIES];

// The key maps in map order: view digit and function (SK01 last).
struct MAP_KEY {
  int v;
  int f;
};
// Each key map's entries follow those of the maps before it, so its start index is the sum of
// their row counts. Functions 2, 3 and 4 are the +/- keys, the menu key and the menu key held.
// View digit 4 has no key maps here.
const MAP_KEY s_aMapKeys[] = {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}, {5, 2},
                              {5, 3}, {5, 4}, {6, 2}, {6, 3}, {6, 4}, {7, 2}, {7, 3}, {7, 4}, {0, 1}};

REMOTE_KEY_VIEW eViewOfDigit(int v) {
  // Digit 5 maps to this unit's lake charts and 6 to the vendor's charts; 0 and anything outside
  // 0..7 give REMOTE_VIEW_INVALID.
  static const REMOTE_KEY_VIEW s_a[] = {REMOTE_VIEW_INVALID,        REMOTE_VIEW_SONAR_2D,  REMOTE_VIEW_SONAR_DI,
                                        REMOTE_VIEW_SONAR_SI,       REMOTE_VIEW_SONAR_360, REMOTE_VIEW_CHART_QUORVANE,
                                        REMOTE_VIEW_CHART_NAV,      REMOTE_VIEW_RADAR};
  return v >= 0 && v <= 7 ? s_a[v] : REMOTE_VIEW_INVALID;
}

// Digit 0 takes the MARK press-and-hold table whatever f is. Otherwise function 2 takes the view's
// plus/minus table, and functions 3 and 4 both take its menu table.
REMOTE_KEY_TABLE tTable(int v, int f) {
  if (v == 0) return T_BTREMOTE_tMarkHoldTable();
  return T_BTREMOTE_tKeyTable(eViewOfDigit(v), f == 2 ? FALSE : TRUE);
}

// The first map entry of a key map (-1: none).
int nMapStart(int v, int f) {
  // Example: for view 1, function 4, the loop passes {1,2} and {1,3} and returns their two row
  // counts added. A pair not in s_aMapKeys returns -1. The tables are looked up again on each
  // call.
  int index = 0;
  for (const MAP_KEY& k : s_aMapKeys) {
    if (k.v == v && k.f == f) return index;
    index += (int)tTable(k.v, k.f).u32Rows;
  }
  return -1;
}

// Runs once across all callers through std::call_once, so every public entry can call it first and
// find the map filled. Entries start unselected until T_BTREMOTE_vShowSelected marks one.
void vInitMap(void) {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    int index = 0;
    for (const MAP_KEY& k : s_aMapKeys) {
      const U32 rows = tTable(k.v, k.f).u32Rows;
      for (U32 r = 0; r < rows && index < REMOTE_MENU_ENTRIES; ++r, ++index) {
        s_RemoteMenuMap[index].u32MenuPosition = r;
        // For example, view 5 with function 3 gives SK53, and the MARK hold map gives SK01.
        s_RemoteMenuMap[index].fcid = MAKE_FOURCHARID('S', 'K', (char)('0' + k.v), (char)('0' + k.f));
        s_RemoteMenuMap[index].bIsSelected.store(FALSE);
      }
    }
  });
}

// ------------------------------------------------------------ branches
struct BRANCH {
  DB_TEXT_RECORD pName;
  // The branch's place under Wireless Remote.
  MENU_PRIORITY ePriority;
  // View digit, as used in s_aMapKeys.
  int v;
  DB_TEXT_RECORD apSub[3];  // +/- keys, menu key, menu key held
  // One-element text array, passed as the branch submenu's text with a count of 1.
  const DB_TEXT_RECORD* pChoices;
};
// The n-th priority after MENU_PRIORITY_0; check boxes pass their row index here, so they are
// listed in table order.
MENU_PRIORITY ePriority(int n) { return (MENU_PRIORITY)((int)MENU_PRIORITY_0 + n); }

const DB_TEXT_RECORD s_ap2D[] = {Sonar_2D};
const DB_TEXT_RECORD s_apDI[] = {Sonar_DI};
const DB_TEXT_RECORD s_apSI[] = {Sonar_SI};
const DB_TEXT_RECORD s_apQ[] = {Chart_Quorvane};
const DB_TEXT_RECORD s_apZ[] = {Chart_Zavidodas};
const DB_TEXT_RECORD s_apR[] = {Radar_Remote};
const DB_TEXT_RECORD s_apOptions[] = {Options};
const DB_TEXT_RECORD s_apMarkHold[] = {Mark_Hold};
const DB_TEXT_RECORD s_apWireless[] = {Wireless_Remote};

// Indexes 0 to 5 are the order the T_BTREMOTE_vSetup...Menu functions use. Priorities 0, 1, 2, 4,
// 5 and 6 leave 3 free, and Options takes 7. The Zavidodas branch uses digit 6, the vendor's chart
// view.
const BRANCH s_branches[] = {
    {Sonar_2D, ePriority(0), 1, {Sonar_2D_PM, Sonar_2D_Menu, Sonar_2D_Hold}, s_ap2D},
    {Sonar_DI, ePriority(1), 2, {Sonar_DI_PM, Sonar_DI_Menu, Sonar_DI_Hold}, s_apDI},
    {Sonar_SI, ePriority(2), 3, {Sonar_SI_PM, Sonar_SI_Menu, Sonar_SI_Hold}, s_apSI},
    {Chart_Quorvane, ePriority(4), 5, {Chart_Q_PM, Chart_Q_Menu, Chart_Q_Hold}, s_apQ},
    {Chart_Zavidodas, ePriority(5), 6, {Chart_Z_PM, Chart_Z_Menu, Chart_Z_Hold}, s_apZ},
    {Radar_Remote, ePriority(6), 7, {Radar_PM, Radar_Menu, Radar_Hold}, s_apR},
};

// Whether a choice is offered now.
bool bOffered(int v, int f, U32 choice) {
  // Digit 6 outside the +/- table offers choice 3 only with the premium card. Digit 5's +/- table
  // offers choices 2 to 4 only while the own lake chart is active. MARK hold offers choice 2 only
  // once the autopilot has been connected. Every other choice is offered.
  if (v == 6 && f != 2 && choice == 3) return T_BTREMOTE_bPremiumCardEnabled() != FALSE;  // aerial overlay
  if (v == 5 && f == 2 && choice >= 2 && choice <= 4) return T_BTREMOTE_bOwnChartActive() != FALSE;
  if (v == 0 && choice == 2) return T_BTREMOTE_bKeelarEverConnected() != FALSE;  // position hold
  return true;
}

// Every row's item is unregistered first, so calling this again after the card or chart state
// changes neither duplicates a check box nor keeps a choice no longer offered. The context start +
// r is the row's index in s_RemoteMenuMap, which ties each box to its entry.
void vCheckBoxes(int v, int f, DB_TEXT_RECORD pSub, BOOLEAN bEnable) {
  const REMOTE_KEY_TABLE t = tTable(v, f);
  const int start = nMapStart(v, f);
  for (U32 r = 0; r < t.u32Rows; ++r) {
    (void)U_MENU_bUnregisterSubMenuItem(pSub, t.pRows[r].pString);
    if (bEnable && bOffered(v, f, r)) {
      (void)U_MENU_bRegisterSubMenuCheckBoxMenu(t.pRows[r].pString, pSub, nullptr, ePriority((int)r),
                                                (U32)(start + (int)r), &T_BTREMOTE_bIsSelected,
                                                &T_BTREMOTE_bSelect, M_BASIC);
    }
  }
}

// Enabling registers parents before children. Disabling removes the check boxes first, then the
// three submenus, then the branch itself.
void vBranch(const BRANCH& b, BOOLEAN bEnable) {
  vInitMap();
  if (bEnable) {
    (void)U_MENU_bRegisterSubMenuSubMenu(b.pName, Wireless_Remote, nullptr, b.ePriority, b.pChoices, b.pChoices,
                                         nullptr, 1, M_BASIC);
    for (int i = 0; i < 3; ++i) {
      (void)U_MENU_bRegisterSubMenuSubMenu(b.apSub[i], b.pName, nullptr, ePriority(i), &b.apSub[i], &b.apSub[i],
                                           nullptr, 1, M_BASIC);
      // Submenu i holds function i + 2: the +/- table first, then the menu table twice.
      vCheckBoxes(b.v, i + 2, b.apSub[i], TRUE);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) vCheckBoxes(b.v, i + 2, b.apSub[i], FALSE);
  for (int i = 0; i < 3; ++i) (void)U_MENU_bUnregisterSubMenuItem(b.pName, b.apSub[i]);
  (void)U_MENU_bUnregisterSubMenuItem(Wireless_Remote, b.pName);
}

// ------------------------------------------------------------ confirmation
struct CONF_MSG_BOX {
  DB_TEXT_RECORD pTitle;
  // The statement shown, which is the row's current selection; it is rewritten on each draw.
  char cStatement[48];
  const ICON* pTitleIcon;
  int nLines;
  // These lines point into cStatement, so they are extracted again each time it is rewritten.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
};

// Item of the open single-centred confirmation. While s_bMenuActive stays TRUE, a new menu row
// only replaces this record without activating its own item, and clearing unregisters whichever
// record is held here.
DB_TEXT_RECORD s_pMenuString = nullptr;
BOOLEAN s_bMenuActive = FALSE;
// Item registered for the open message box; it is unregistered when the box is cleared.
DB_TEXT_RECORD s_pMessageBoxString = nullptr;
// The open box; the view task draws it while the remote task opens and
// closes it.
std::mutex s_boxLock;
// Heap box owned here. T_BTREMOTE_vShowMessageBox replaces it, T_BTREMOTE_vClearVisualConfirmation
// frees it, and it is null when no box is open.
CONF_MSG_BOX* s_pMessageBox = nullptr;

// Temporary items' choices.
const DB_TEXT_RECORD s_apOffOn[] = {Off, On};
// Each text array pairs with the value array of the same length; BTM_SELECTOR takes the count from
// the value array.
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_RECORD s_apAerial[] = {Hidden, Land, Land_Water};
const U32 s_au32Aerial[] = {0, 1, 2};
const MENU_LIMITS s_contrast = {U_NONE, 1.0f, 20.0f, 1.0f};
const DB_TEXT_RECORD s_apSharp[] = {Off, Low, Med, High};
const U32 s_au32Sharp[] = {0, 1, 2, 3};
const DB_TEXT_RECORD s_apNoise[] = {Off, Low, Medium, High1, High2, High3};
const U32 s_au32Noise[] = {0, 25, 50, 75, 100, 125};
// Hidden and Visible reuse the Off/On values 0 and 1.
const DB_TEXT_RECORD s_apHidVis[] = {Hidden, Visible};
const DB_TEXT_RECORD s_apSide[] = {Left, Both, Right};
// Left, Both and Right pair with 1, 3 and 2, not with their list order.
const U32 s_au32Side[] = {1, 3, 2};
const DB_TEXT_RECORD s_apColors[] = {Blue, Amber1, Amber2, Brown, Green, Inverse, Gray, Green_Red};
// The colours pair with values that do not follow list order; for example, Blue pairs with 5.
const U32 s_au32Colors[] = {5, 6, 7, 4, 3, 1, 2, 8};
const DB_TEXT_RECORD s_apFreq[] = {kHz455, kHz800};
// The two frequencies pair with key codes rather than plain numbers.
const U32 s_au32Freq[] = {FCID("SSF4"), FCID("SSF3")};
const MENU_LIMITS s_chartSpeed = {U_NONE, 1.0f, 10.0f, 1.0f};

// Uses pRow, bDisplayMenu and bLoopValues from the calling function's scope, so it only compiles
// where those names exist. For example, s_au32Side gives a count of 3.
#define BTM_SELECTOR(texts, values)                                                                          \
  U_MENU_bRegisterSingleCenteredMenuSelectorMenu(pRow->pString, pRow->fcid, (U32)(sizeof values / sizeof values[0]), \
                                                 texts, values, bDisplayMenu, bLoopValues)

// A row with a nonzero u32AddMenuIndex has no permanent menu item, so a temporary single-centred
// item is built for it. Otherwise the row's existing item is activated in the current view, found
// through pLocationMenuString.
void vActivate(const REMOTE_KEY_ACTION* pRow, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  if (pRow->u32AddMenuIndex != 0) {
    T_BTREMOTE_vAddUnhandledMenu(pRow, bDisplayMenu, bLoopValues);
  } else {
    U_MENU_vActivateSingleCenteredMenu(pRow->pString, U_VIEW_eCurrentView(), bDisplayMenu, bLoopValues,
                                       pRow->pLocationMenuString);
  }
}

// Falls back to language 0 when SLNG cannot be read or is out of range, so indexing any text
// record with the result stays within its NUMBER_OF_LANGUAGES entries.
U32 u32Language(void) {
  U32 language = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return language;
}

// Returns a palette entry from gCOLOR_pcolColorTable.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// The outline and fill of the message box and the pairing message.
void vDrawFrame(BITMAP* b, S32 left, S32 bottom, S32 w, S32 h) {
  // Draws two outlines one pixel apart, then a fill inset two pixels on each side. w and h must
  // exceed 4 for the unsigned sizes to stay positive.
  G_BOX_vDrawRounded(b, colour(67), POINT{left, bottom}, (U32)w, (U32)h, 5);
  G_BOX_vDrawRounded(b, colour(67), POINT{left + 1, bottom + 1}, (U32)(w - 2), (U32)(h - 2), 3);
  G_BOX_vDrawRoundedFilled(b, colour(71), POINT{left + 2, bottom + 2}, (U32)(w - 4), (U32)(h - 4), 3);
}

// Draws at most n characters of a line with its baseline at y.
void vPutLine(BITMAP* b, COLOR c, S32 x, S32 baseline, const FONT_DEF* f, const char* text, U32 n) {
  // Line texts from U_DIALOG point into a longer string with no terminator at the line's end, so
  // the characters are copied and terminated. n is capped at 100, which cuts longer lines.
  char line[128];
  if (n > 100) n = 100;
  memcpy(line, text, n);
  line[n] = '\0';
  POINT p{x, baseline};
  G_STRING_vPut(b, c, &p, f, line);
}

// Layout uses an 800 by 600 page with y rising upward: a box's top row is bottom + h - 1, and text
// lines step down from it.
constexpr S32 PAGE_W = 800;
constexpr S32 PAGE_H = 600;
// Width at which the statement and the pairing text are wrapped into lines.
constexpr U16 WRAP_WIDTH = 533;

}  // namespace

// ------------------------------------------------------------ menu tree
void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable) {
  vInitMap();
  if (bEnable) {
    // The menus-built flag makes a second enable return before registering anything. Disable
    // always removes the branches and Options, then the Wireless Remote item, then clears the
    // flag.
    if (T_BTREMOTE_bMenusBuilt()) return;
    T_BTREMOTE_vSetMenusBuilt(TRUE);
    (void)U_MENU_bRegisterMainSubMenu(Wireless_Remote, g_STARTUP_txtAccessoriesTab, MENU_BTREMOTE, s_apWireless,
                                      s_apWireless, nullptr, 1, M_BASIC);
  }
  for (const BRANCH& b : s_branches) vBranch(b, bEnable);
  T_BTREMOTE_vSetupOptionsMenu(bEnable);
  if (!bEnable) {
    (void)U_MENU_bUnregisterMainMenuItem(Wireless_Remote, g_STARTUP_txtAccessoriesTab);
    T_BTREMOTE_vSetMenusBuilt(FALSE);
  }
}

// Each entry point rebuilds one branch, chosen by its index in s_branches.
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable) { vBranch(s_branches[0], bEnable); }
void T_BTREMOTE_vSetupSonarDIMenu(BOOLEAN bEnable) { vBranch(s_branches[1], bEnable); }
void T_BTREMOTE_vSetupSonarSIMenu(BOOLEAN bEnable) { vBranch(s_branches[2], bEnable); }
void T_BTREMOTE_vSetupChartQuorvaneMenu(BOOLEAN bEnable) { vBranch(s_branches[3], bEnable); }
void T_BTREMOTE_vSetupChartZavidodasMenu(BOOLEAN bEnable) { vBranch(s_branches[4], bEnable); }
void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable) { vBranch(s_branches[5], bEnable); }

void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable) {
  vInitMap();
  // Options goes after every branch at priority 7 and holds the MARK hold check boxes and the Sync
  // New Remote action.
  if (bEnable) {
    (void)U_MENU_bRegisterSubMenuSubMenu(Options, Wireless_Remote, nullptr, ePriority(7), s_apOptions, s_apOptions,
                                         nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSubMenu(Mark_Hold, Options, nullptr, ePriority(0), s_apMarkHold, s_apMarkHold,
                                         nullptr, 1, M_BASIC);
    // The MARK hold table uses digit 0 with function 1, which is the SK01 map placed last in
    // s_aMapKeys.
    vCheckBoxes(0, 1, Mark_Hold, TRUE);
    (void)U_MENU_bRegisterSubMenuActionMenu(Sync_New_Remote, Options, nullptr, ePriority(1), &T_BTREMOTE_vSyncNewRemote,
                                            FALSE, M_BASIC);
    return;
  }
  // Removal mirrors registration, removing the children before Options itself.
  vCheckBoxes(0, 1, Mark_Hold, FALSE);
  (void)U_MENU_bUnregisterSubMenuItem(Options, Sync_New_Remote);
  (void)U_MENU_bUnregisterSubMenuItem(Options, Mark_Hold);
  (void)U_MENU_bUnregisterSubMenuItem(Wireless_Remote, Options);
}

U32 T_BTREMOTE_bIsSelected(U32 u32Context) {
  vInitMap();
  // u32Context is a map index; any value outside the map reads as unchecked (0).
  return u32Context < (U32)REMOTE_MENU_ENTRIES ? s_RemoteMenuMap[u32Context].bIsSelected.load() : 0;
}

void T_BTREMOTE_bSelect(U32 u32Context) {
  vInitMap();
  if (u32Context >= (U32)REMOTE_MENU_ENTRIES) return;
  // The menu's check-box callback. The entry's key is written with the entry's row, and every
  // other row of the same key is unchecked, so a key's boxes act as a single choice.
  T_BTREMOTE_vMarkSelected(s_RemoteMenuMap[u32Context].fcid, s_RemoteMenuMap[u32Context].u32MenuPosition);
}

void T_BTREMOTE_vShowSelected(FOURCHARID fcid, U32 u32Choice) {
  vInitMap();
  // Example: SK53 with choice 1 leaves only the SK53 entry at row 1 checked. A choice past the
  // table's rows leaves none of that key checked.
  for (REMOTE_MENU_MAP& e : s_RemoteMenuMap) {
    if (e.fcid == fcid) e.bIsSelected.store(e.u32MenuPosition == u32Choice ? TRUE : FALSE);
  }
}

void T_BTREMOTE_vMarkSelected(FOURCHARID fcid, U32 u32Choice) {
  T_BTREMOTE_vShowSelected(fcid, u32Choice);
  (void)H_DATABASE_bUpdateEverythingU32(fcid, u32Choice, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// ------------------------------------------------------------ confirmation
void T_BTREMOTE_vShowConfirmation(const REMOTE_KEY_ACTION* pRow, BOOLEAN bLoopValues) {
  if (pRow == nullptr) return;
  // Rows with VISUAL_CONF_NONE show nothing.
  if (pRow->eConf == VISUAL_CONF_MENU) {
    s_pMenuString = pRow->pString;
    if (!s_bMenuActive) {
      vActivate(pRow, TRUE, bLoopValues);
      s_bMenuActive = TRUE;
    }
  } else if (pRow->eConf == VISUAL_CONF_MESSAGEBOX) {
    s_pMessageBoxString = pRow->pString;
    // Only the open state is read under the lock. If a box is already open, only the stored record
    // changes, and the open box keeps its title.
    bool bOpen = false;
    {
      std::lock_guard<std::mutex> hold(s_boxLock);
      bOpen = s_pMessageBox != nullptr;
    }
    if (!bOpen) {
      // The item is activated without being displayed; instead, the box shows the item's current
      // selection, which the renderer reads through T_MENU_vGetSelection.
      vActivate(pRow, FALSE, bLoopValues);
      T_BTREMOTE_vShowMessageBox(pRow->pString);
    }
  }
}

void T_BTREMOTE_vClearVisualConfirmation(void) {
  if (s_bMenuActive) {
    T_MENU_vDoRemoveSingleCenteredMenu();
    (void)U_MENU_bUnregisterSingleCenteredMenu(s_pMenuString);
    s_pMenuString = nullptr;
    s_bMenuActive = FALSE;
  }
  // The box is taken out under the lock and freed outside it. The renderer reads the box only
  // under the same lock, so once the pointer is null it cannot reach the freed box.
  CONF_MSG_BOX* pBox = nullptr;
  {
    std::lock_guard<std::mutex> hold(s_boxLock);
    pBox = s_pMessageBox;
    s_pMessageBox = nullptr;
  }
  if (pBox != nullptr) {
    T_MENU_vDoRemoveSingleCenteredMenu();
    (void)U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    (void)U_MENU_bUnregisterSingleCenteredMenu(s_pMessageBoxString);
    H_MEMORY_vFree(pBox);
    s_pMessageBoxString = nullptr;
  }
  (void)U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
  T_BTREMOTE_vCancelConfirmationTimer();
  T_BTREMOTE_vForgetPreviousKey();
}

void T_BTREMOTE_vShowMessageBox(DB_TEXT_RECORD pTitle) {
  // The allocation does not wait and may return null. The layer is registered anyway, and the
  // renderer, finding no box, draws nothing. The box is zeroed so it holds no statement or lines
  // until its first draw.
  auto* pBox = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvMallocNoWait(sizeof(CONF_MSG_BOX)));
  if (pBox == nullptr) {
    log_me("BTREMOTE: no memory for the message box");
  } else {
    memset(pBox, 0, sizeof *pBox);
    pBox->pTitle = pTitle;
    pBox->pTitleIcon = &confirm_icon;
    std::lock_guard<std::mutex> hold(s_boxLock);
    // A box that is already open is freed and replaced under the lock, so the renderer never sees
    // a freed box.
    if (s_pMessageBox != nullptr) H_MEMORY_vFree(s_pMessageBox);
    s_pMessageBox = pBox;
  }
  (void)U_VIEW_bRegisterLayer(&T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
}

void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION* pRow, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  if (pRow == nullptr) return;
  // Indexes 1 and 7 share Off/On, and 5 and 13 are sliders. An index without a case, such as 2 or
  // 4, only logs. Example: index 10 pairs Left, Both and Right with 1, 3 and 2.
  switch (pRow->u32AddMenuIndex) {
    case 1:
    case 7: (void)BTM_SELECTOR(s_apOffOn, s_au32OffOn); break;
    case 3: (void)BTM_SELECTOR(s_apAerial, s_au32Aerial); break;
    case 5:
      (void)U_MENU_bRegisterSingleCenteredMenuSliderMenu(pRow->pString, pRow->fcid, &s_contrast, nullptr, nullptr,
                                                         nullptr, bDisplayMenu, bLoopValues);
      break;
    case 6: (void)BTM_SELECTOR(s_apSharp, s_au32Sharp); break;
    case 8: (void)BTM_SELECTOR(s_apNoise, s_au32Noise); break;
    case 9: (void)BTM_SELECTOR(s_apHidVis, s_au32OffOn); break;
    case 10: (void)BTM_SELECTOR(s_apSide, s_au32Side); break;
    case 11: (void)BTM_SELECTOR(s_apColors, s_au32Colors); break;
    case 12: (void)BTM_SELECTOR(s_apFreq, s_au32Freq); break;
    case 13:
      (void)U_MENU_bRegisterSingleCenteredMenuSliderMenu(pRow->pString, pRow->fcid, &s_chartSpeed, nullptr, nullptr,
                                                         nullptr, bDisplayMenu, bLoopValues);
      break;
    default: log_me("BTREMOTE: no temporary item %u", (unsigned)pRow->u32AddMenuIndex); break;
  }
}

// Adds or removes the full-page data bar layer drawn by T_BTREMOTE_vDrawRemoteInfoLayer.
void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn) {
  if (bDisplayOn) {
    (void)U_VIEW_bRegisterLayer(&T_BTREMOTE_vDrawRemoteInfoLayer, INFO_BT_REMOTE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
  } else {
    (void)U_VIEW_bUnRegisterLayer(INFO_BT_REMOTE_LAYER);
  }
}

// ------------------------------------------------------------ drawing
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  DB_TEXT_RECORD pTitle = nullptr;
  {
    std::lock_guard<std::mutex> hold(s_boxLock);
    if (s_pMessageBox == nullptr) return;
    pTitle = s_pMessageBox->pTitle;
  }
  const U32 lang = u32Language();
  char statement[48] = "";
  // The Chart Declutter row states On rather than its menu selection.
  if (pTitle == g_BTREMOTE_txtChartDeclutter) {
    snprintf(statement, sizeof statement, "%s", On[lang]);
  } else if (pTitle != nullptr) {
    T_MENU_vGetSelection(pTitle, statement);
  }
  std::lock_guard<std::mutex> hold(s_boxLock);
  CONF_MSG_BOX* box = s_pMessageBox;
  if (box == nullptr) return;
  // statement has the same 48-byte size as cStatement, so the copy stays in bounds.
  memcpy(box->cStatement, statement, sizeof box->cStatement);
  const FONT_DEF* font = atwentfourfourthreegreek_font_def_ptr;
  const FONT_DEF* std16 = tessix_16x17_font_def_ptr;
  box->nLines = U_DIALOG_u16ExtractTextIntoLines(box->cStatement, box->lines, font, WRAP_WIDTH);
  char title[80] = "";
  if (box->pTitle != nullptr) snprintf(title, sizeof title, " %s:  ", box->pTitle[lang]);
  // Boxes made by T_BTREMOTE_vShowMessageBox always have an icon, so they always get the title
  // strip.
  const bool bHead = box->pTitle != nullptr || box->pTitleIcon != nullptr;
  const S32 fh = (S32)G_FONTS_u32GetHeight(font);
  const S32 iconW = box->pTitleIcon != nullptr ? box->pTitleIcon->nWidth : 0;
  const S32 iconH = box->pTitleIcon != nullptr ? box->pTitleIcon->nHeight : 0;
  S32 widest = 0;
  for (int i = 0; i < box->nLines; ++i) widest = widest > box->lines[i].u16WidthOfLine ? widest : box->lines[i].u16WidthOfLine;
  // The width is the largest of statement width + 15, title width + icon + 120, and widest line +
  // 40. Example: statement 200, title 150 and icon 40 give 215, 310 and 240, so w is 310.
  S32 w = (S32)G_STRING_u32GetWidth(font, box->cStatement) + 15;
  const S32 wTitle = (S32)G_STRING_u32GetWidth(std16, title) + 60 + iconW + 60;
  if (wTitle > w) w = wTitle;
  if (widest + 40 > w) w = widest + 40;
  // 78 is the 36-pixel title strip plus the 42 that a box without a head gets. Example: one line
  // at font height 24 gives h 102; with w 310, left is 245, bottom is 249 and top is 350.
  const S32 h = box->nLines * fh + (bHead ? 78 : 42);
  const S32 left = (PAGE_W - w) / 2;
  const S32 bottom = (PAGE_H - h) / 2;
  const S32 top = bottom + h - 1;
  vDrawFrame(pBitmap, left, bottom, w, h);
  S32 textTop = top;
  if (bHead) {
    // The separator sits 36 rows below the top. The title baseline is at top - 28, and statement
    // lines start below the separator, with line i at textTop - (i + 1) * fh. Example: top 350
    // puts the first line's baseline at 290.
    G_BOX_vDrawFilled(pBitmap, colour(67), POINT{left + 2, top - 36}, (U32)(w - 4), 1);
    // The icon stands in the title area, its top two rows below the box's.
    if (box->pTitleIcon != nullptr) G_ICON_vPut(pBitmap, box->pTitleIcon, POINT{left + 30, top - 2 - iconH + 1});
    vPutLine(pBitmap, colour(68), left + iconW + 60, top - 28, std16, title, (U32)strlen(title));
    textTop = top - 36;
  }
  for (int i = 0; i < box->nLines; ++i) {
    const LINEOFTEXT& l = box->lines[i];
    // Each line is centred horizontally within the box.
    vPutLine(pBitmap, colour(68), left + (w - l.u16WidthOfLine) / 2, textTop - (i + 1) * fh, font, l.pcStartOfText,
             l.u8NumberOfCharsInLine);
  }
}

void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  const FONT_DEF* std16 = tessix_16x17_font_def_ptr;
  // The pairing text wraps like the statement but uses a fixed 24-pixel line step.
  const char* text = Bluetooth_Remote_Sync_Message[u32Language()];
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const int n = U_DIALOG_u16ExtractTextIntoLines(text, lines, std16, WRAP_WIDTH);
  S32 widest = 0;
  for (int i = 0; i < n; ++i) widest = widest > lines[i].u16WidthOfLine ? widest : lines[i].u16WidthOfLine;
  const S32 w = widest + 40;
  // Example: four lines give h 138, bottom 231 and top 368, so the first baseline is 368 - 21 - 24
  // + 6 = 329.
  const S32 h = n * 24 + 42;
  const S32 left = (PAGE_W - w) / 2;
  const S32 bottom = (PAGE_H - h) / 2;
  const S32 top = bottom + h - 1;
  vDrawFrame(pBitmap, left, bottom, w, h);
  for (int i = 0; i < n; ++i) {
    vPutLine(pBitmap, colour(68), left + (w - lines[i].u16WidthOfLine) / 2, top - 21 - (i + 1) * 24 + 6, std16,
             lines[i].pcStartOfText, lines[i].u8NumberOfCharsInLine);
  }
}

namespace {

// Fixed colours drawn directly rather than read from the palette.
constexpr COLOR BAR_GREY = 0xAD55;
constexpr COLOR BAR_GREEN = 0x07E0;
constexpr COLOR BAR_RED = 0xF800;
// A draw function that a quadrant's key may hold as a D_POINTER. It is called with the anchor
// (titleX, valueY), flags 0 and the language.
typedef void QUADRANT_DRAW(BITMAP* pBitmap, POINT anchor, U32 u32Flags, U32 language);

// Positions of one quadrant: the title and units share titleY, the value sits at valueY, and the
// value and units are right-aligned at their edges.
struct QUADRANT {
  S32 titleX;
  S32 valueRight;
  S32 unitRight;
  S32 titleY;
  S32 valueY;
};
// The top-right units end at 759 so they stay left of the battery gauge, which starts at x 764.
const QUADRANT s_aQuadrants[4] = {
    {7, 391, 391, 548, 306},    // top left
    {409, 793, 759, 548, 306},  // top right
    {7, 391, 391, 246, 4},      // bottom left
    {409, 793, 793, 246, 4},    // bottom right
};
// Flipped on each draw of the page; invalid values are drawn only when it is set after the flip.
std::atomic<bool> s_bFlash{false};

// A D_FCID key holds another key that names the data item; for example, on page 1, BDEP holds the
// item shown top left. Any other type, or a failed fetch, leaves the quadrant empty.
void vQuadrant(BITMAP* b, const QUADRANT& q, FOURCHARID key, bool bFlash, U32 lang) {
  DB_DATA_TYPE data;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attr{};
  if (!H_DATABASE_bFetch(key, &data, &bValid, &attr)) return;
  if (attr.DataType == D_POINTER) {
    auto* pfn = reinterpret_cast<QUADRANT_DRAW*>(data.vpPointer);
    if (pfn != nullptr) pfn(b, POINT{q.titleX, q.valueY}, 0, lang);
    return;
  }
  if (attr.DataType != D_FCID) return;
  char value[INFO_STRING_SIZE] = "";
  char units[INFO_UNITS_SIZE] = "";
  T_INFO_vGetData((FOURCHARID)data.u32Val, &bValid, value, units, tessix_16x17_font_def_ptr, tessix_16x17_font_def_ptr,
                  lang);
  // A value that is not valid (stale, or never received) blinks: it is drawn
  // every other time the page is drawn.
  if (value[0] == '\0' || (!bValid && !bFlash)) return;
  const COLOR c = colour(32);
  // The title comes from the key's own text record when it has one, and otherwise from the data
  // item's box title.
  const char* title = attr.ppcText != nullptr ? attr.ppcText[lang] : T_INFO_pcBoxTitle((FOURCHARID)data.u32Val);
  if (title != nullptr) {
    POINT p{q.titleX, q.titleY};
    G_TRUETYPE_vPut(b, title, &p, c, 36, 0);
  }
  // Values of five or more characters use height 100 instead of 130: "12.5" is drawn at 130 and
  // "123.4" at 100.
  const U32 vh = strlen(value) >= 5 ? 100 : 130;
  POINT pv{q.valueRight - (S32)G_TRUETYPE_u32GetWidth(value, vh, 0), q.valueY};
  G_TRUETYPE_vPut(b, value, &pv, c, vh, 0);
  // The units are right-aligned at unitRight on the title row, with a grey bar 4 wide and 52 high
  // six pixels to their left.
  const S32 uw = (S32)G_TRUETYPE_u32GetWidth(units, 36, 0);
  POINT pu{q.unitRight - uw, q.titleY};
  G_TRUETYPE_vPut(b, units, &pu, c, 36, 0);
  G_BOX_vDrawFilled(b, BAR_GREY, POINT{pu.x - 6, q.titleY}, 4, 52);
}

}  // namespace

void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  // Clears the page, then draws a black divider across rows 298 to 301 and grey dividers at x 398
  // to 401 in each half, splitting the page into four quadrants.
  G_BOX_vDrawFilled(pBitmap, 0xFFFF, POINT{0, 0}, PAGE_W, PAGE_H);
  G_BOX_vDrawFilled(pBitmap, 0x0000, POINT{0, 298}, PAGE_W, 4);
  G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{398, 4}, 4, 294);
  G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{398, 302}, 4, 294);
  // Toggled once per draw, so an invalid value appears on every other draw.
  const bool bFlash = !s_bFlash.load();
  s_bFlash.store(bFlash);
  // Page 2 swaps the top-left and bottom-right items for BXTE and BBRG; speed and heading stay in
  // place.
  const bool bPage2 = T_BTREMOTE_u32DataBarPage() == 2;
  const FOURCHARID keys[4] = {bPage2 ? FCID("BXTE") : FCID("BDEP"), FCID("BSPD"), FCID("BHDG"),
                              bPage2 ? FCID("BBRG") : FCID("BVLT")};
  const U32 lang = u32Language();
  for (int i = 0; i < 4; ++i) vQuadrant(pBitmap, s_aQuadrants[i], keys[i], bFlash, lang);
  const U32 level = T_BTREMOTE_u32BatteryStatus();
  // A level of 0 draws no gauge.
  if (level != 0) {
    G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{764, 549}, 2, 51);
    G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{798, 549}, 2, 51);
    G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{764, 549}, 36, 2);
    G_BOX_vDrawFilled(pBitmap, BAR_GREY, POINT{764, 598}, 36, 2);
    // The level is rounded up to tenths, at five pixels per tenth less one, capped at 48, and
    // drawn red up to two tenths. Example: 37 gives 4 tenths and 19 pixels in green; 15 gives 2
    // tenths and 9 pixels in red; 100 gives 49, drawn as 48.
    const U32 tenths = (level + 9) / 10;
    const U32 h = tenths * 5 - 1;
    G_BOX_vDrawFilled(pBitmap, tenths > 2 ? BAR_GREEN : BAR_RED, POINT{765, 550}, 34, h > 48 ? 48 : h);
    const ICON& icon = Remote_Battery_Symbol;
    // The battery icon is centred on (783, 576), inside the gauge outline.
    G_ICON_vPut(pBitmap, &icon, POINT{783 - icon.nWidth / 2, 576 - icon.nHeight / 2});
  }
}
