// Menu task: its loop and commands, which menu is open (key CMNU), the rows
// the open menu shows, and the opening and closing of every kind of menu.
// Registration is in t_menu_model.cpp, keys and values in t_menu_keys.cpp,
// the layers' drawing in the layout module.
#include <string.h>

#include <vector>

#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/ui/ui_upcalls.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/t_menu_int.h"
#include "source/ui/u_datetime.h"
#include "source/ui/u_menu.h"
#include "source/graphics/u_view.h"

// ------------------------------------------------------------ the open menu
ACTIVE_MENU s_activeMenu = NO_MENU;
// Holds the rows the open menu shows, rebuilt by T_MENU_vUpdateActiveMenuList. Only the first
// s_numActiveMenuItems entries are valid, and there are never more than MENU_MAX_ACTIVE_ITEMS of
// them.
MENU_ITEM* s_activeMenuList[MENU_MAX_ACTIVE_ITEMS];
S16 s_numActiveMenuItems = 0;
// The selected row, as an index into s_activeMenuList. T_MENU_pSelectedItem returns null whenever
// this is negative or not below s_numActiveMenuItems, so an empty list has no selection.
S32 s_activeMenuItemIndex = 0;
// First visible row of the main, express and quick-setup menus. ps32TopOfKind chooses between this
// and the sub, info, floating and single-centred tops.
S32 s_TopMenuItem = 0;
S32 s_BottomMenuItem = 0;
S32 s_TopSubMenuItem = 0;
S32 s_TopInfoMenuItem = 0;
S32 s_TopFloatingMenuItem = 0;
S32 s_TopSingleCenteredMenuItem = 0;
S32 s_BottomInfoMenuItem = 0;
// Distance from the top visible row to the selected row at the moment a sub menu was opened. When
// the main menu is rebuilt on the way back, the same distance is used to place its top row.
S32 s_currentTopOffset = 0;
S32 s_currentSubMenuTopOffset = 0;
S32 s_currentInfoMenuTopOffset = 0;
S32 s_currentFloatingMenuTopOffset = 0;
S32 s_currentSingleCenteredMenuTopOffset = 0;
// Nesting depth of sub menus; 0 is the top-level menu. The sub menu open at depth n has its
// opening row and slot stored at index n-1 of the arrays below.
S32 s_menuLevel = 0;
// Records, for each depth, the kind of menu a sub menu was opened from.
ACTIVE_MENU s_callingMenu[MENU_MAX_DEPTH];
// Records, for each depth, the row that opened the sub menu. T_MENU_vUpdateActiveMenuList consumes
// the entry once, when the list at that depth is rebuilt, so that the selection goes back to that
// row.
MENU_ITEM* s_subMenuCallingItem[MENU_MAX_DEPTH];
S32 s_activeSubMenu[MENU_MAX_DEPTH];
// Index of the main-menu tab that is shown. vUpdateTabs moves it to the first active tab when the
// current one is hidden.
S32 s_activeTab = 0;
U8 s_activeHotMenu = 0;
S32 s_activeInfoMenu = 0;
S32 s_activeFloatingMenu = 0;
S32 s_activeSingleCenteredMenu = 0;
// TRUE while the selected row is being worked on rather than only highlighted. The rebuild sets it
// or clears it as the selection moves.
BOOLEAN s_bMenuItemActive = FALSE;
BOOLEAN s_bConfirmActive = FALSE;
// Only stored by CMD_ID_HIDE_MENU and CMD_ID_RESTORE_MENU.
BOOLEAN s_bMenuHidden = FALSE;
BOOLEAN s_bShowMenuList = TRUE;
BOOLEAN s_bActivatingMainMenu = FALSE;
BOOLEAN s_bQuickConfigMenuDisplayed = FALSE;
BOOLEAN s_bReadoutMenuActivate = FALSE;
U32 s_u32LastMainMenuIndex = 0;
MENU_ITEM_RANGE MenuItemRange[MENU_MAX_DEPTH];
BOOLEAN s_bLoopSelections = FALSE;
// Tick count taken each time a quick-access menu is opened.
U64 s_timer = 0;
BOOLEAN s_repeatActive = FALSE;
CURSOR_POSITION s_eRepeatDirection = CURSOR_UP;

// ------------------------------------------------------------ text records
#define MENU_TEXT_RECORD(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text,         \
                                                 text, text, text, text, text, text, text, text,         \
                                                 text, text, text, text, text, text}
// The menu code compares titles by the address of these arrays rather than by their text.
// T_MENU_vActivateSubMenu, for example, tests a sub menu's name against g_MENU_txtInstallation, so
// the record itself is the identity.
MENU_TEXT_RECORD(g_MENU_txtSelectReadouts, "Select Readouts");
MENU_TEXT_RECORD(g_MENU_txtInstallation, "Installation");
MENU_TEXT_RECORD(g_MENU_txtTriggerDelay, "Trigger Delay");
MENU_TEXT_RECORD(g_MENU_txtManualTune, "Manual Tune");
MENU_TEXT_RECORD(g_MENU_txtTune, "Tune");
MENU_TEXT_RECORD(g_MENU_txtRadar, "Radar");
MENU_TEXT_RECORD(g_MENU_txtRadarGain, "Gain");
MENU_TEXT_RECORD(g_MENU_txtInterferenceRejection, "Interference Rejection");
MENU_TEXT_RECORD(g_MENU_txtRadarColors, "Radar Colors");
MENU_TEXT_RECORD(g_MENU_txtRangeRings, "Range Rings");
MENU_TEXT_RECORD(g_MENU_txtHidden, "Hidden");
MENU_TEXT_RECORD(g_MENU_txtSetupTab, "Setup");
MENU_TEXT_RECORD(g_MENU_txtViewsTab, "Views");
MENU_TEXT_RECORD(g_MENU_txtAlarmsTab, "Alarms");
MENU_TEXT_RECORD(g_MENU_txtNavTab, "Nav");
MENU_TEXT_RECORD(g_MENU_txtChartTab, "Chart");
MENU_TEXT_RECORD(g_MENU_txtCastingRings, "Casting Rings");
MENU_TEXT_RECORD(g_MENU_txtChartOrientation, "Chart Orientation");
MENU_TEXT_RECORD(g_MENU_txtShadedDepth, "Shaded Depth");
MENU_TEXT_RECORD(g_MENU_txtChartDetailLevel, "Chart Detail Level");
MENU_TEXT_RECORD(g_MENU_txtDepthColors, "Depth Colors");
MENU_TEXT_RECORD(g_MENU_txtDepthHighlight, "Depth Highlight");
MENU_TEXT_RECORD(g_MENU_txtShallowWaterHighlight, "Shallow Water Highlight");
MENU_TEXT_RECORD(g_MENU_txtUserMode, "User Mode");
MENU_TEXT_RECORD(g_MENU_txtNormal, "Normal");
MENU_TEXT_RECORD(g_MENU_txtAdvanced, "Advanced");
MENU_TEXT_RECORD(g_MENU_txtDateAndTime, "Set Date and Time");
MENU_TEXT_RECORD(g_MENU_txtNetworkMenuOpen,
                 "Another menu is open on the network.  This menu cannot be opened until the other one is closed.");
MENU_TEXT_RECORD(g_MENU_txtChangeToRadarView, "Change to a radar view before adjusting the installation settings");
#undef MENU_TEXT_RECORD

namespace {

// Database keys: TMNU holds this task's mailbox, CMNU the open menu kind, CUSR and SUSR the
// current and saved user level, CCST the unit state, SLNG the language, CVEW and CVAS the view and
// its split, IPCS the key whose change triggers the GPS check.
constexpr FOURCHARID KEY_TMNU = FCID("TMNU");
constexpr FOURCHARID KEY_CMNU = FCID("CMNU");
constexpr FOURCHARID KEY_CUSR = FCID("CUSR");
constexpr FOURCHARID KEY_SUSR = FCID("SUSR");
constexpr FOURCHARID KEY_CCST = FCID("CCST");
constexpr FOURCHARID KEY_SLNG = FCID("SLNG");
constexpr FOURCHARID KEY_CVEW = FCID("CVEW");
constexpr FOURCHARID KEY_CVAS = FCID("CVAS");
constexpr FOURCHARID KEY_IPCS = FCID("IPCS");

// The NMEA 2000 data, gauge, engine and one-engine views.
constexpr S32 FIRST_NMEA2K_VIEW = 67;
// The range is inclusive, so views 67, 68, 69 and 70 all count. T_MENU_vActivateSubMenu tests it
// to flag a readout sub menu.
constexpr S32 LAST_NMEA2K_VIEW = 70;

// Keys of the open menu this task has registered with the keyboard task
// (the MENU key it keeps for good is apart). Every registration is undone
// exactly once, so no stale registration keeps a key away from the views.
U32 s_u32HeldKeys = 0;
// The MENU key is registered directly rather than through vRegisterKeys. It therefore never enters
// s_u32HeldKeys and survives vReleaseKeys(~0u). It is cleared only in vShutdown.
BOOLEAN s_bMenuKeyRegistered = FALSE;
// EXIT hold-off: EXIT stays with the menu task for a while after the menus
// closed. The timer belongs to the menu task; a close in another task's
// thread gives EXIT up at once.
TIMER_INFO* s_pExitTimer = nullptr;
// TRUE from the moment T_MENU_vDoRemoveMenus starts the EXIT timer until the timer fires, the
// hold-off is cancelled, or EXIT is released some other way.
BOOLEAN s_bExitHeldByHoldOff = FALSE;
// Rows left out of the open menu at the last rebuild (traced on change).
S32 s_s32RowsLeftOut = 0;

// The values pair index for index with s_apUserModeTexts: Normal is M_BASIC and Advanced is
// M_ADVANCED. They form the two choices of the User Mode selector.
const U32 s_au32UserModeValues[] = {M_BASIC, M_ADVANCED};
const DB_TEXT_RECORD s_apUserModeTexts[] = {g_MENU_txtNormal, g_MENU_txtAdvanced};

// The EXIT timer is started, stopped and released only from the menu task's own thread.
BOOLEAN bInMenuTask(void) { return L_TASK_GetMyID() == TASK_MENUTASK; }

void vRegisterKeys(U32 u32Mask, KEY_STATE eState, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE eMode,
                   KEY_USAGE eUsage) {
  // If the hold-off still holds EXIT, it is ended first. Otherwise vExitTimerFired would later
  // release this new EXIT registration.
  if ((u32Mask & KEY_MASK_EXIT) != 0 && s_bExitHeldByHoldOff) T_MENU_vCancelExitHoldOff();
  // Keys already held are unregistered before they are registered again, so each registration is
  // undone exactly once. For example, with held bits 0x1 and a mask of 0x3, bit 0x1 is
  // unregistered, then 0x3 is registered and becomes the held set.
  const U32 u32Again = u32Mask & s_u32HeldKeys;
  if (u32Again != 0) {
    (void)U_KEYBOARD_bUnregisterKeys(M_MENU, u32Again);
    s_u32HeldKeys &= ~u32Again;
  }
  // On failure the bits stay out of s_u32HeldKeys, so nothing later tries to unregister them.
  if (U_KEYBOARD_bRegisterKeys(M_MENU, u32Mask, eState, bRepeat, bAccelerate, eMode, eUsage)) {
    s_u32HeldKeys |= u32Mask;
  } else {
    log_me("menu: keys 0x%04X not registered, no keyboard task", (unsigned)u32Mask);
  }
}

// Only bits actually held are unregistered. ~KEY_MASK_EXIT releases everything except EXIT.
// Releasing EXIT ends the hold-off flag; a timer still running then finds the flag clear and only
// frees itself.
void vReleaseKeys(U32 u32Mask) {
  const U32 u32Bits = u32Mask & s_u32HeldKeys;
  if (u32Bits == 0) return;
  (void)U_KEYBOARD_bUnregisterKeys(M_MENU, u32Bits);
  s_u32HeldKeys &= ~u32Bits;
  if ((u32Bits & KEY_MASK_EXIT) != 0) s_bExitHeldByHoldOff = FALSE;
}

// A failed registration is only logged; the caller goes on as if the layer were shown.
void vRegisterLayer(LAYER_ID eLayer, DRAW_FUNCTION* pfnDraw) {
  if (!U_VIEW_bRegisterLayer(pfnDraw, eLayer, USED_BY_ALL, 0, 0, FALSE, nullptr, nullptr, nullptr)) {
    log_me("menu: layer %d not registered, no view task", (int)eLayer);
  }
}

void vUnregisterLayer(LAYER_ID eLayer) { (void)U_VIEW_bUnRegisterLayer(eLayer); }

// The view task composes a page only when asked. Every closing of the menus,
// and every opening by another task's call, asks for one (after the layer
// messages, so that the page sees them); otherwise a closed menu would stay
// on the screen, or an opened one stay missing, until something else redraws.
void vAskForPage(void) { (void)L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// Returns the CVEW value read as a layer id, or NO_VIEW_PRIORITY when the key cannot be fetched.
// No hot menu matches that value, because a view of 0 is skipped everywhere.
LAYER_ID eFetchView(void) {
  S32 s32View = NO_VIEW_PRIORITY;
  if (!H_DATABASE_bFetchS32(KEY_CVEW, &s32View)) return NO_VIEW_PRIORITY;
  return (LAYER_ID)s32View;
}

// Falls back to the full window when CVAS cannot be fetched.
SPLIT_WINDOW_TYPE eFetchSplit(void) {
  S32 s32Split = SPLIT_FULL_WINDOW;
  if (!H_DATABASE_bFetchS32(KEY_CVAS, &s32Split)) return SPLIT_FULL_WINDOW;
  return (SPLIT_WINDOW_TYPE)s32Split;
}

// Relies on the enum keeping EXPRESS_SUB_MENU through MAIN_SUB_MENU_3 contiguous. INFO_SUB_MENU
// lies outside that range and is tested separately.
BOOLEAN bIsSubKind(ACTIVE_MENU eKind) {
  return (eKind >= EXPRESS_SUB_MENU && eKind <= MAIN_SUB_MENU_3) || eKind == INFO_SUB_MENU;
}

// First row and the selection kept in view for the open kind.
S32* ps32TopOfKind(ACTIVE_MENU eKind) {
  // Every sub-menu kind shares one top row. Main, express and quick setup fall to s_TopMenuItem.
  if (bIsSubKind(eKind)) return &s_TopSubMenuItem;
  switch (eKind) {
    case INFO_MENU:
      return &s_TopInfoMenuItem;
    case FLOATING_MENU:
      return &s_TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return &s_TopSingleCenteredMenuItem;
    default:
      return &s_TopMenuItem;
  }
}

// The list the open kind shows, and whether items need bActive.
MENU_ITEM* pListOfKind(ACTIVE_MENU eKind, BOOLEAN* pbNeedActive) {
  *pbNeedActive = FALSE;
  // A sub menu's list is the one registered in the slot stored for the current depth. A depth or
  // slot out of range yields null, and the rebuild then shows no rows.
  if (bIsSubKind(eKind)) {
    if (s_menuLevel < 1 || s_menuLevel > MENU_MAX_DEPTH) return nullptr;
    const S32 slot = s_activeSubMenu[s_menuLevel - 1];
    if (slot < 0 || slot >= MENU_MAX_SUB_MENUS) return nullptr;
    return s_subMenus[slot].pFirstItem;
  }
  switch (eKind) {
    case QUICK_SETUP_MENU:
      return s_quickMenu.pFirstItem;
    case EXPRESS_MENU:
      // s_activeHotMenu is unsigned, so only the upper bound needs checking.
      return s_activeHotMenu < MENU_MAX_HOT_MENUS ? s_hotMenus[s_activeHotMenu].pFirstItem : nullptr;
    case MAIN_MENU:
      // A tab hidden at the current user level shows no rows. vUpdateTabs runs first on a
      // main-menu rebuild, so the check sees current flags.
      return s_activeTab >= 0 && s_activeTab < NUM_TAB_PRIORITIES && s_mainMenuTabs[s_activeTab].bTabActive
                 ? s_mainMenuTabs[s_activeTab].pFirstItem
                 : nullptr;
    case INFO_MENU:
      *pbNeedActive = TRUE;
      return s_activeInfoMenu >= 0 && s_activeInfoMenu < MENU_MAX_INFO_MENUS ? s_infoMenus[s_activeInfoMenu].pFirstItem
                                                                            : nullptr;
    case FLOATING_MENU:
      *pbNeedActive = TRUE;
      return s_activeFloatingMenu >= 0 && s_activeFloatingMenu < MENU_MAX_FLOATING_MENUS
                 ? s_floatingMenus[s_activeFloatingMenu].pFirstItem
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      *pbNeedActive = TRUE;
      // Only slot 0 of the single-centred menus is ever used.
      return s_singleCenteredMenus[0].pFirstItem;
    default:
      return nullptr;
  }
}

// Tabs shown at the current user level; s_lastTabIndex follows them.
void vUpdateTabs(S32 s32Level) {
  // A tab is active when it has a title and the level reaches its activeLevel. s_lastTabIndex is
  // the highest active index, so with tabs 0 and 2 active it is 2. If no tab is active,
  // s_activeTab stays as it was.
  S32 s32Last = 0;
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    MENU_TAB& tab = s_mainMenuTabs[i];
    tab.bTabActive = tab.pTabTitle != nullptr && s32Level >= tab.activeLevel;
    if (tab.bTabActive) s32Last = i;
  }
  s_lastTabIndex = s32Last;
  if (s_activeTab < 0 || s_activeTab >= NUM_TAB_PRIORITIES || !s_mainMenuTabs[s_activeTab].bTabActive) {
    for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
      if (s_mainMenuTabs[i].bTabActive) {
        // Moving to another tab ends the editing of a row on the old one.
        if (s_activeTab != i) s_bMenuItemActive = FALSE;
        s_activeTab = i;
        break;
      }
    }
  }
}

// A module that rebuilds its items (the readout choices when navigation
// starts or ends, an accessory found) takes them out and registers them
// again, as new items. The open menu keeps the titles of the items it
// referred to, so that a dialog or alarm that comes with such a rebuild
// leaves the selection, the row being edited and the way back out as they
// were.
DB_TEXT_RECORD s_pSelectionLeft = nullptr;  // title of the selected row taken out
// Only a rebuild of this same kind of menu may restore the selection; any other kind drops it.
ACTIVE_MENU s_eSelectionLeftIn = NO_MENU;   // the kind of menu it was selected in
BOOLEAN s_bSelectionLeftActive = FALSE;     // the row was being edited
// Indexed by depth like s_subMenuCallingItem. It is filled when an opening row is taken out, so
// the way back can find that row's replacement by title.
DB_TEXT_RECORD s_apCallingLeft[MENU_MAX_DEPTH];  // titles of opening rows taken out

// Forgets the opening rows, their titles and the pending selection title. This runs on every full
// close, so nothing from a closed menu steers the next one.
void vClearCallingItems(void) {
  for (S32 i = 0; i < MENU_MAX_DEPTH; ++i) {
    s_subMenuCallingItem[i] = nullptr;
    s_apCallingLeft[i] = nullptr;
  }
  s_pSelectionLeft = nullptr;
}

// Titles are compared by pointer among the first n rows of the rebuilt list. A null title never
// matches.
MENU_ITEM* pItemTitled(DB_TEXT_RECORD pTitle, S32 n) {
  for (S32 i = 0; pTitle != nullptr && i < n; ++i) {
    if (s_activeMenuList[i]->pMenuTitle == pTitle) return s_activeMenuList[i];
  }
  return nullptr;
}

// Closes the open menu's layers, keys and state before another kind opens.
void vCloseForNewMenu(void) {
  // A MAIN_GRP_MENU is left open. TRUE keeps CMNU at the old kind until the caller sets the new
  // one, rather than passing through NO_MENU.
  if (s_activeMenu != NO_MENU && s_activeMenu != MAIN_GRP_MENU) T_MENU_vDoRemoveMenus(TRUE);
}

// ------------------------------------------------------------ activation commands
void vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg) {
  // Opening an info menu while one is already open does nothing.
  if (s_activeMenu == INFO_MENU || s_activeMenu == INFO_SUB_MENU) return;
  S32 slot = -1;
  for (S32 i = 0; i < MENU_MAX_INFO_MENUS; ++i) {
    // The name record is matched by address; a null name matches no slot.
    if (pMsg->pInfoMenuName != nullptr && s_infoMenus[i].pInfoMenuName == pMsg->pInfoMenuName) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    log_me("menu: no info menu %s to open", pMsg->pInfoMenuName != nullptr && pMsg->pInfoMenuName[0] != nullptr
                                                 ? pMsg->pInfoMenuName[0]
                                                 : "(none)");
    return;
  }
  vCloseForNewMenu();
  // Rows named in pActiveMenus become active and every other row inactive. s_BottomInfoMenuItem
  // becomes the count less one: 3 names give 2, and no names give -1.
  const U32 u32Names = pMsg->pActiveMenus != nullptr ? pMsg->u8numActiveMenus : 0;
  s_BottomInfoMenuItem = (S32)u32Names - 1;
  for (MENU_ITEM* p = s_infoMenus[slot].pFirstItem; p != nullptr; p = p->pNextMenu) {
    p->bActive = FALSE;
    for (U32 i = 0; i < u32Names; ++i) {
      if (pMsg->pActiveMenus[i] == p->pMenuTitle) p->bActive = TRUE;
    }
  }
  s_activeInfoMenu = slot;
  s_menuLevel = 0;
  s_TopInfoMenuItem = 0;
  s_currentInfoMenuTopOffset = 0;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = TRUE;
  s_numActiveMenuItems = 0;
  // The kind is set before the rebuild because T_MENU_vUpdateActiveMenuList reads s_activeMenu to
  // choose its list.
  T_MENU_vSetActiveMenu(INFO_MENU);
  T_MENU_vUpdateActiveMenuList();
  T_MENU_vRegisterMenuKeys();
  vRegisterLayer(SUB_MENU_LAYER, &T_MENU_vDrawSubMenuLayer);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg) {
  // Opening while a floating menu is open does nothing. A name with no registered, non-empty menu
  // opens nothing, but a page is still requested.
  if (s_activeMenu == FLOATING_MENU) return;
  for (S32 i = 0; i < MENU_MAX_FLOATING_MENUS; ++i) {
    const FLOATING_MENU_TYPE& menu = s_floatingMenus[i];
    if (pMsg->pFloatingMenuName == nullptr || menu.pFloatingMenuName != pMsg->pFloatingMenuName) continue;
    // An empty floating menu stops the search before vCloseForNewMenu runs, so whatever menu is
    // open stays open.
    if (menu.pFirstItem == nullptr) break;
    vCloseForNewMenu();
    s_activeFloatingMenu = i;
    s_menuLevel = 0;
    s_TopFloatingMenuItem = 0;
    s_TopMenuItem = 0;
    s_activeMenuItemIndex = 0;
    s_bMenuItemActive = TRUE;
    s_numActiveMenuItems = 0;
    T_MENU_vSetActiveMenu(FLOATING_MENU);
    T_MENU_vUpdateActiveMenuList();
    T_MENU_vRegisterMenuKeys();
    vRegisterLayer(SUB_MENU_LAYER, &T_MENU_vDrawSubMenuLayer);
    break;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Makes the single-centred menu of a copy of the item and opens it.
void vOpenSingleCenteredMenu(const MENU_ITEM* pSource, BOOLEAN bDisplayMenu, BOOLEAN bLoopSelection) {
  // The copy is taken before the open menu closes and the old single-centred menu is cleared. The
  // new menu holds only this copy.
  MENU_ITEM* pCopy = T_MENU_pCopyItem(pSource);
  vCloseForNewMenu();
  T_MENU_vClearSingleCenteredMenu();
  SINGLE_CENTERED_MENU_TYPE& menu = s_singleCenteredMenus[0];
  T_MENU_vUpdateDisplayStrings(pCopy, TRUE);
  pCopy->bActive = TRUE;
  menu.pFirstItem = menu.pLastItem = pCopy;
  menu.numMenuItems = 1;
  menu.pSingleCenteredMenuName = pCopy->pMenuTitle;
  menu.bLoopSelection = bLoopSelection;
  s_activeSingleCenteredMenu = 0;
  s_menuLevel = 0;
  s_TopSingleCenteredMenuItem = 0;
  s_currentSingleCenteredMenuTopOffset = 0;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = TRUE;
  s_numActiveMenuItems = 0;
  T_MENU_vSetActiveMenu(SINGLE_CENTERED_MENU);
  T_MENU_vUpdateActiveMenuList();
  // Without bDisplayMenu no layer is registered, and this function registers no keys. Only the
  // selected row's strings are refreshed, so T_MENU_vGetSelection can read the row's value.
  if (bDisplayMenu) {
    vRegisterLayer(SUB_MENU_LAYER, &T_MENU_vDrawSubMenuLayer);
  } else if (MENU_ITEM* pRow = T_MENU_pSelectedItem()) {
    T_MENU_vUpdateDisplayStrings(pRow, FALSE);
  }
}

// Returns the first row in the list whose title pointer matches, or null.
const MENU_ITEM* pFindInList(const MENU_ITEM* pFirst, DB_TEXT_RECORD pTitle) {
  for (const MENU_ITEM* p = pFirst; p != nullptr; p = p->pNextMenu) {
    if (p->pMenuTitle == pTitle) return p;
  }
  return nullptr;
}

// Search order: with a location, the main-menu tab titled by it; without one, the hot menus
// registered for eCurrentView. In both cases any registered sub menu named by the location is
// searched after that. The first match wins.
void vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg) {
  if (s_activeMenu == SINGLE_CENTERED_MENU) return;
  const MENU_ITEM* pFound = nullptr;
  if (pMsg->pMenuLocation != nullptr) {
    for (const MENU_TAB& tab : s_mainMenuTabs) {
      if (pFound == nullptr && tab.pTabTitle == pMsg->pMenuLocation && tab.pFirstItem != nullptr) {
        pFound = pFindInList(tab.pFirstItem, pMsg->pSingleCenteredMenuName);
      }
    }
  } else {
    for (const HOT_MENU& menu : s_hotMenus) {
      if (pFound == nullptr && menu.view != 0 && menu.view == pMsg->eCurrentView && menu.pFirstItem != nullptr) {
        pFound = pFindInList(menu.pFirstItem, pMsg->pSingleCenteredMenuName);
      }
    }
  }
  for (S32 i = 0; pFound == nullptr && i < MENU_MAX_SUB_MENUS; ++i) {
    const SUB_MENU& menu = s_subMenus[i];
    if (menu.menuRegistered && menu.pSubMenuName == pMsg->pMenuLocation && menu.pFirstItem != nullptr) {
      pFound = pFindInList(menu.pFirstItem, pMsg->pSingleCenteredMenuName);
    }
  }
  if (pFound == nullptr) {
    log_me("menu: no item %s to show alone", pMsg->pSingleCenteredMenuName != nullptr &&
                                                     pMsg->pSingleCenteredMenuName[0] != nullptr
                                                 ? pMsg->pSingleCenteredMenuName[0]
                                                 : "(none)");
    return;
  }
  vOpenSingleCenteredMenu(pFound, pMsg->bDisplayMenu, pMsg->bLoopSelection);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The item is built from the message head, opened as a copy, and then released, so the
// single-centred menu never refers to the built item.
void vRegisterSingleCenteredMenuItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg) {
  MSG_ADD_MENU_ITEM item;
  memcpy(&item, pMsg, sizeof item);  // the item message is the head of this one
  MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(&item);
  if (pItem == nullptr) return;
  vOpenSingleCenteredMenu(pItem, pMsg->bDisplayMenu, pMsg->bLoopSelection);
  T_MENU_vReleaseItem(pItem);
}

// ------------------------------------------------------------ other commands
// "Set Date and Time": the menus close and the date and time dialog opens;
// the menu task reads the dialog's mailbox.
void vOpenDateTimeDialog(void) {
  // FALSE sets CMNU to NO_MENU before the dialog opens.
  T_MENU_vDoRemoveMenus(FALSE);
  U_DATETIME_vDateTimeSetup();
}

// The user level is M_ADVANCED in the point-of-sale state or when SUSR has no valid value;
// otherwise it is the saved SUSR. For example, outside point of sale with SUSR valid at M_BASIC,
// CUSR becomes M_BASIC.
void vRunSystem(void) {
  U32 u32State = 0;
  U32 u32Saved = 0;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bPointOfSale = H_DATABASE_bFetchU32(KEY_CCST, &u32State) && u32State == STATE_POINT_OF_SALE;
  const BOOLEAN bSaved = H_DATABASE_bFetchU32(KEY_SUSR, &u32Saved, &bValid) && bValid;
  const U32 u32Level = (bPointOfSale || !bSaved) ? (U32)M_ADVANCED : u32Saved;
  (void)H_DATABASE_bUpdateValueU32(KEY_CUSR, u32Level, P_NORMAL);
  (void)H_DATABASE_bRegisterForDataWithConditions(KEY_CUSR, M_MENU, TRUE, FALSE, FALSE);
  // The guard keeps a second CMD_ID_RUN_SYSTEM from registering the MENU key twice. The Setup tab
  // is registered before its items, because an item for a tab not yet registered is dropped.
  if (!s_bMenuKeyRegistered) {
    if (U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_MENU, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE)) {
      s_bMenuKeyRegistered = TRUE;
    } else {
      log_me("menu: MENU key not registered, no keyboard task");
    }
  }
  // The tab the item lives on; its owner may register it again with its icon.
  (void)U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  (void)U_MENU_bRegisterMainSelectorMenu(g_MENU_txtUserMode, g_MENU_txtSetupTab, MENU_USER_MODE, KEY_CUSR, 2,
                                         s_apUserModeTexts, s_au32UserModeValues, M_BASIC);
  (void)U_MENU_bRegisterMainActionMenu(g_MENU_txtDateAndTime, g_MENU_txtSetupTab, MENU_TIME_ZONE,
                                       &vOpenDateTimeDialog, FALSE, M_ADVANCED);
}

// Advanced is saved as advanced and any other level as basic, so the next CMD_ID_RUN_SYSTEM starts
// from it. Then the menus close and the MENU key is freed.
void vShutdown(void) {
  U32 u32Level = 0;
  (void)H_DATABASE_bFetchU32(KEY_CUSR, &u32Level);
  (void)H_DATABASE_bUpdateValueU32(KEY_SUSR, u32Level == (U32)M_ADVANCED ? (U32)M_ADVANCED : (U32)M_BASIC, P_NORMAL);
  T_MENU_vDoRemoveMenus(FALSE);
  if (s_bMenuKeyRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_MENU);
    s_bMenuKeyRegistered = FALSE;
  }
}

// A language or level change rebuilds the rows, since the level can hide rows and tabs. A view or
// split change matters only to an open express menu. An IPCS change signals SEMA_GPS_DETECTED when
// navigation reports GPS, and rebuilds the rows.
void vNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID key = pMsg->FourCharId;
  if (key == KEY_SLNG || key == KEY_CUSR) {
    T_MENU_vUpdateActiveMenuList();
  } else if (key == KEY_CVEW || key == KEY_CVAS) {
    if (s_activeMenu == EXPRESS_MENU) T_MENU_vUpdateActiveHotMenu();
  } else if (key == KEY_IPCS) {
    if (T_NAV_bGPSDetected()) (void)L_SEMA_Signal(SEMA_GPS_DETECTED);
    T_MENU_vUpdateActiveMenuList();
  }
}

// Selects the first active tab, or tab 0 if none is active, and forces the advanced level. An open
// quick-setup menu stays open; any other menu closes.
void vResetPos(void) {
  s_activeTab = 0;
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    if (s_mainMenuTabs[i].bTabActive) {
      s_activeTab = i;
      break;
    }
  }
  (void)H_DATABASE_bUpdateValueU32(KEY_CUSR, M_ADVANCED, P_NORMAL);
  if (s_activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
}

void vHandleMessage(const GENERIC_MESSAGE* pMsg) {
  // Registrations and withdrawals are claimed here first; for those, the switch below never runs.
  if (T_MENU_bHandleRegistration(pMsg)) return;
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      vNewData((const MESSAGE_NEW_DATA*)pMsg);
      break;
    case CMD_ID_RESET_POS:
      vResetPos();
      break;
    case CMD_ID_ACTIVATE_FLOATING_MENU:
      vActivateFloatingMenu((const MSG_ACTIVATE_FLOATING_MENU*)pMsg);
      break;
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
      vRegisterSingleCenteredMenuItem((const MSG_ADD_SINGLE_CENTERED_MENU_ITEM*)pMsg);
      break;
    case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
      vActivateSingleCenteredMenu((const MSG_ACTIVATE_SINGLE_CENTERED_MENU*)pMsg);
      break;
    case CMD_ID_ACTIVATE_INFO_MENU:
      vActivateInfoMenu((const MSG_ACTIVATE_INFO_MENU*)pMsg);
      break;
    // Besides closing the menus, a clear also shuts down the navigation group.
    case CMD_ID_CLEAR_MENU:
      T_MENU_vDoRemoveMenus(FALSE);
      T_NAV_GROUP_vShutdown();
      break;
    case CMD_ID_HIDE_MENU:
      s_bMenuHidden = TRUE;
      break;
    case CMD_ID_RESTORE_MENU:
      s_bMenuHidden = FALSE;
      break;
    case CMD_ID_KEY_CHANGE:
      // The pending selection title is dropped, so a later rebuild keeps the row the key leads to
      // rather than going back.
      s_pSelectionLeft = nullptr;  // the person moves on from where the menu is now
      T_MENU_vHandleKeys((const MSG_KEY_CHANGE*)pMsg);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    default:
      break;
  }
}

// Runs under RES_MENU. If the hold-off still holds EXIT, EXIT is released; the timer is freed
// either way. A null timer means the hold-off was already cancelled from the menu task.
void vExitTimerFired(void) {
  if (s_pExitTimer == nullptr) return;
  if (s_bExitHeldByHoldOff) vReleaseKeys(KEY_MASK_EXIT);
  s_bExitHeldByHoldOff = FALSE;
  (void)L_TIMER_Release(s_pExitTimer);
  s_pExitTimer = nullptr;
}

// The model and state are reset under RES_MENU, because other tasks' calls take the same mutex. A
// TRUE result from the TMNU update is treated as fatal. CMNU is published as NO_MENU with
// default-setting priority.
void vTaskStart(void) {
  L_MUTEX_LockWait(RES_MENU);
  T_MENU_vInitModel();
  s_activeMenu = NO_MENU;
  s_numActiveMenuItems = 0;
  s_activeMenuItemIndex = 0;
  s_bConfirmActive = FALSE;
  s_menuLevel = 0;
  vClearCallingItems();
  L_MUTEX_Unlock(RES_MENU);
  if (H_DATABASE_bUpdateEverythingU32(KEY_TMNU, M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Menu Task Maibox");
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(KEY_SLNG, M_MENU, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(KEY_CVEW, M_MENU, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(KEY_CVAS, M_MENU, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(KEY_IPCS, M_MENU, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bUpdateEverythingU32(KEY_CMNU, NO_MENU, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// A registration or withdrawal of a tab, menu or item (not an activation).
bool bRegistration(CMD_ID eCmd) {
  // Only these commands may be served ahead of a key. Activations, clears and everything else stop
  // the forward search in vServeMailbox.
  switch (eCmd) {
    case CMD_ID_REGISTER_MENU_TAB:
    case CMD_ID_REGISTER_MENU_ITEM:
    case CMD_ID_REGISTER_SUB_MENU:
    case CMD_ID_REGISTER_HOT_MENU:
    case CMD_ID_REGISTER_INFO_MENU:
    case CMD_ID_REGISTER_FLOATING_MENU:
    case CMD_ID_UNREGISTER_FLOATING_MENU:
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
    case CMD_ID_UNREGISTER_MENU_TAB:
    case CMD_ID_UNREGISTER_MENU_ITEM:
      return true;
    default:
      return false;
  }
}

// Each message is served under its own lock of RES_MENU, so other tasks' calls can run between
// messages. The message is freed after serving.
void vServe(void* pMsg) {
  L_MUTEX_LockWait(RES_MENU);
  vHandleMessage((const GENERIC_MESSAGE*)pMsg);
  L_MUTEX_Unlock(RES_MENU);
  H_MEMORY_vDumpMail(pMsg);
}

// The messages taken from the mailbox and not yet served (menu task only).
// It keeps its room from one wake to the next, so that serving the mailbox
// allocates nothing once it has grown to the longest queue seen; a served
// entry is set to null where it stands. One per thread: the menu task's own,
// never destroyed under it when the program exits.
thread_local std::vector<void*> s_aQueued;

// Serves what the mailbox holds. Keys come at a higher message priority
// than registrations, so a key can overtake a registration sent before it
// (a readout selector rebuilt just as its menu is opened or stepped): a key
// is served only after the registrations queued with it, so that it acts on
// the menus as last registered. Only the registrations up to the first other
// request go ahead: one sent after a clear or an activation (an action that
// closes its menu and opens another) must not overtake it. Everything else
// keeps its order.
void vServeMailbox(void) {
  // Trace with the queue [K, R1, A, R2], where K is a key, R a registration and A an activation.
  // At K, the search finds R1 and serves and nulls it, then stops at A. K is served, then A, then
  // R2.
  std::vector<void*>& queued = s_aQueued;
  size_t next = 0;
  queued.clear();
  for (;;) {
    while (void* pMsg = L_MBOX_Receive(M_MENU)) queued.push_back(pMsg);
    while (next < queued.size() && queued[next] == nullptr) ++next;
    if (next == queued.size()) {
      queued.clear();
      return;
    }
    void* pMsg = queued[next++];
    // Later keys are stepped over rather than ending the search. With [K1, K2, R], R is served
    // before K1.
    if (((const GENERIC_MESSAGE*)pMsg)->Cmd == CMD_ID_KEY_CHANGE) {
      for (size_t i = next; i < queued.size(); ++i) {
        if (queued[i] == nullptr) continue;
        const CMD_ID eCmd = ((const GENERIC_MESSAGE*)queued[i])->Cmd;
        if (eCmd == CMD_ID_KEY_CHANGE) continue;
        if (!bRegistration(eCmd)) break;
        void* pRegistration = queued[i];
        queued[i] = nullptr;
        vServe(pRegistration);
      }
    }
    vServe(pMsg);
    // Once every entry is consumed, the vector is emptied but keeps its capacity, and indexing
    // restarts at 0.
    if (next == queued.size()) {
      queued.clear();
      next = 0;
    }
  }
}

}  // namespace

// Lets the other menu files reach the top-row variable of a kind.
S32* T_MENU_ps32TopOfKind(ACTIVE_MENU eKind) { return ps32TopOfKind(eKind); }

// ------------------------------------------------------------ inside the task
void T_MENU_vSetActiveMenu(ACTIVE_MENU eKind) {
  // The change is logged only when the kind differs, but CMNU is written on every call.
  if (eKind != s_activeMenu) log_me("menu: open menu kind %d", (int)eKind);
  s_activeMenu = eKind;
  (void)H_DATABASE_bUpdateValueU32(KEY_CMNU, (U32)eKind, P_NORMAL);
}

// A missing or invalid CUSR counts as M_ADVANCED.
S32 T_MENU_s32UserLevel(void) {
  S32 s32Level = M_ADVANCED;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(KEY_CUSR, &s32Level, &bValid) || !bValid) return M_ADVANCED;
  return s32Level;
}

void T_MENU_vGoodClick(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void T_MENU_vBadClick(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Call this before an item is taken out. Only the first such item under the selection is
// remembered, together with the kind of menu it was in and whether it was being edited. An opening
// row at any depth is remembered by title.
void T_MENU_vNoteItemLeaving(const MENU_ITEM* pItem) {
  if (pItem == nullptr || s_activeMenu == NO_MENU) return;
  // The first item taken out from under the selection is the one to go
  // back to: the rows selected while it is away are stand-ins.
  if (s_pSelectionLeft == nullptr && T_MENU_pSelectedItem() == pItem) {
    s_pSelectionLeft = pItem->pMenuTitle;
    s_eSelectionLeftIn = s_activeMenu;
    s_bSelectionLeftActive = s_bMenuItemActive;
  }
  for (S32 i = 0; i < MENU_MAX_DEPTH; ++i) {
    if (s_subMenuCallingItem[i] == pItem) s_apCallingLeft[i] = pItem->pMenuTitle;
  }
}

MENU_ITEM* T_MENU_pSelectedItem(void) {
  // Null whenever the index is outside the rows built, including when the list is empty.
  if (s_activeMenuItemIndex < 0 || s_activeMenuItemIndex >= s_numActiveMenuItems) return nullptr;
  return s_activeMenuList[s_activeMenuItemIndex];
}

void T_MENU_vSaveHotMenuSelection(void) {
  // Stores the row so the next opening of this hot menu starts there.
  if (s_activeHotMenu < MENU_MAX_HOT_MENUS) s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
}

// Collapses a selected sub-menu or action-list row that is expanded, clearing its active flag and
// setting its value to 0. Other rows are left as they are.
void T_MENU_vCloseSelectedList(void) {
  MENU_ITEM* pRow = T_MENU_pSelectedItem();
  if (pRow == nullptr) return;
  if ((pRow->control == M_SUB_MENU || pRow->control == M_SUB_MENU_HOT) && pRow->parameters.submenu.bIsActive) {
    pRow->parameters.submenu.bIsActive = FALSE;
    pRow->value = DB_dataU32(0);
  } else if ((pRow->control == M_ACTION_LIST || pRow->control == M_ACTION_LIST_SHRUNKEN) &&
             pRow->parameters.actionList.bIsActive) {
    pRow->parameters.actionList.bIsActive = FALSE;
    pRow->value = DB_dataU32(0);
  }
}

// Clamps a window of s32Window rows to the list. With 10 rows, a window of 6 and a top of 7, the
// bottom would be 12, so top becomes 4 and bottom 9. With 3 rows the result is 0 to 2; with no
// rows, 0 to 0.
void T_MENU_vApplyWindow(S32* ps32Top, S32* ps32Bottom, S32 s32Rows, S32 s32Window) {
  if (*ps32Top < 0) *ps32Top = 0;
  if (s32Rows <= 0) {
    *ps32Top = 0;
    *ps32Bottom = 0;
    return;
  }
  if (s32Rows < s32Window) {
    // The whole list fits: the window starts at the first row, so the last
    // visible row is never past the last row.
    *ps32Top = 0;
    *ps32Bottom = s32Rows - 1;
    return;
  }
  *ps32Bottom = *ps32Top + s32Window - 1;
  if (*ps32Bottom > s32Rows - 1) {
    *ps32Top = s32Rows - s32Window;
    *ps32Bottom = s32Rows - 1;
  }
}

void T_MENU_vUpdateActiveMenuList(void) {
  const ACTIVE_MENU eKind = s_activeMenu;
  // These kinds have no row list.
  if (eKind == NO_MENU || eKind == MAIN_GRP_MENU) {
    s_numActiveMenuItems = 0;
    return;
  }
  const S32 s32Level = T_MENU_s32UserLevel();
  if (eKind == MAIN_MENU) vUpdateTabs(s32Level);

  // The item to keep selected: the one that opened the sub menu we return
  // to, else the one selected before.
  MENU_ITEM* pTarget = nullptr;
  DB_TEXT_RECORD pCallingLeft = nullptr;
  BOOLEAN bReturning = FALSE;
  const bool bLevel = s_menuLevel >= 0 && s_menuLevel < MENU_MAX_DEPTH;
  // Returning to a depth whose opening row is recorded selects that row. The record is consumed
  // here, so only the first rebuild after the return uses it.
  if (bLevel && (s_subMenuCallingItem[s_menuLevel] != nullptr || s_apCallingLeft[s_menuLevel] != nullptr) &&
      (eKind == EXPRESS_MENU || eKind == MAIN_MENU || bIsSubKind(eKind) || eKind == INFO_MENU)) {
    pTarget = s_subMenuCallingItem[s_menuLevel];
    pCallingLeft = s_apCallingLeft[s_menuLevel];
    s_subMenuCallingItem[s_menuLevel] = nullptr;
    s_apCallingLeft[s_menuLevel] = nullptr;
    bReturning = TRUE;
  } else {
    pTarget = T_MENU_pSelectedItem();
  }

  BOOLEAN bNeedActive = FALSE;
  MENU_ITEM* pFirst = pListOfKind(eKind, &bNeedActive);
  S32 n = 0;
  S32 s32LeftOut = 0;
  for (MENU_ITEM* p = pFirst; p != nullptr; p = p->pNextMenu) {
    // The level filter applies to every kind except quick setup, which shows all its rows.
    if (eKind != QUICK_SETUP_MENU && p->activeLevel > s32Level) continue;
    if (bNeedActive && !p->bActive) continue;
    // Rows past MENU_MAX_ACTIVE_ITEMS are counted but not shown. The log line is written only when
    // the count changes.
    if (n >= MENU_MAX_ACTIVE_ITEMS) {
      ++s32LeftOut;
      continue;
    }
    s_activeMenuList[n++] = p;
  }
  if (s32LeftOut != s_s32RowsLeftOut) {
    if (s32LeftOut > 0) {
      log_me("menu: %d items of menu kind %d left out, at most %d rows", (int)s32LeftOut, (int)eKind,
             (int)MENU_MAX_ACTIVE_ITEMS);
    }
    s_s32RowsLeftOut = s32LeftOut;
  }
  s_numActiveMenuItems = (S16)n;

  switch (eKind) {
    case QUICK_SETUP_MENU:
      // Quick setup keeps its selection, clamped to the first row. When the selection lies past
      // the visible rows, the top is set so it becomes the last visible row: with R visible rows
      // and a selection at R+2, the top becomes 3.
      if (s_activeMenuItemIndex >= n || s_activeMenuItemIndex < 0) s_activeMenuItemIndex = 0;
      s_TopMenuItem = 0;
      if (s_activeMenuItemIndex >= MENU_QUICK_VISIBLE_ROWS) {
        s_TopMenuItem = s_activeMenuItemIndex - (MENU_QUICK_VISIBLE_ROWS - 1);
      }
      T_MENU_vApplyWindow(&s_TopMenuItem, &s_BottomMenuItem, n, MENU_QUICK_VISIBLE_ROWS);
      return;
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU:
      // Floating and single-centred menus always start at their first row. A single-centred menu
      // also copies its loop setting.
      s_activeMenuItemIndex = 0;
      *ps32TopOfKind(eKind) = 0;
      if (eKind == FLOATING_MENU) {
        s_currentFloatingMenuTopOffset = 0;
      } else {
        s_currentSingleCenteredMenuTopOffset = 0;
        s_bLoopSelections = s_singleCenteredMenus[0].bLoopSelection;
      }
      // The bottom row is the smaller of n-1 and MENU_VISIBLE_ROWS-1, but never below 0.
      s_BottomMenuItem = n - 1 < MENU_VISIBLE_ROWS - 1 ? n - 1 : MENU_VISIBLE_ROWS - 1;
      if (s_BottomMenuItem < 0) s_BottomMenuItem = 0;
      return;
    default:
      break;
  }

  // An item taken out and registered again is found by its title.
  if (pCallingLeft != nullptr) {
    // An opening row that was taken out and registered again is found by its title. If the title
    // is gone, the original pointer stays the target.
    MENU_ITEM* pBack = pItemTitled(pCallingLeft, n);
    if (pBack != nullptr) pTarget = pBack;
  } else if (s_pSelectionLeft != nullptr && !bReturning) {
    // A selection remembered in another kind of menu is dropped rather than applied here.
    if (s_eSelectionLeftIn != eKind) {
      s_pSelectionLeft = nullptr;
    } else if (MENU_ITEM* pBack = pItemTitled(s_pSelectionLeft, n)) {
      pTarget = pBack;
      s_pSelectionLeft = nullptr;
      // The editing state is restored only in the main menu.
      if (eKind == MAIN_MENU) s_bMenuItemActive = s_bSelectionLeftActive;
    }
  }

  // Selection follows its item.
  S32 s32Selection = -1;
  // The target is found by pointer. A row taken out and not found again leaves the selection at
  // -1.
  if (pTarget != nullptr) {
    for (S32 i = 0; i < n; ++i) {
      if (s_activeMenuList[i] == pTarget) s32Selection = i;
    }
  }
  S32* ps32Top = ps32TopOfKind(eKind);
  if (s32Selection < 0) {
    // A target no longer listed, or an index out of range, falls back to row 0. In the main menu,
    // unless returning from a sub menu, this also resets the top and ends editing. Otherwise the
    // index is kept as a position.
    if (pTarget != nullptr || s_activeMenuItemIndex >= n || s_activeMenuItemIndex < 0) {
      s32Selection = 0;
      if (eKind == MAIN_MENU && !bReturning) {
        *ps32Top = 0;
        s_bMenuItemActive = FALSE;
      }
    } else {
      s32Selection = s_activeMenuItemIndex;
    }
  } else if (eKind == MAIN_MENU && bReturning) {
    // Back from a sub menu in the main menu, the opening row is selected in its working state
    // again.
    s_bMenuItemActive = TRUE;
  }
  s_activeMenuItemIndex = s32Selection;
  if (eKind == MAIN_MENU) {
    // The main menu keeps the selection at its old distance from the top. For example, selection 8
    // with an offset of 3 gives a top of 5, but only when the list is longer than the visible
    // rows.
    const S32 s32Top = s32Selection - s_currentTopOffset;
    *ps32Top = (s32Top > 0 && n > MENU_VISIBLE_ROWS) ? s32Top : 0;
  }
  // The selected row stays visible.
  if (s32Selection < *ps32Top) *ps32Top = s32Selection;
  // Scrolls just enough to keep the selected row among the visible rows before the window is
  // clamped.
  if (s32Selection > *ps32Top + MENU_VISIBLE_ROWS - 1) *ps32Top = s32Selection - (MENU_VISIBLE_ROWS - 1);
  T_MENU_vApplyWindow(ps32Top, &s_BottomMenuItem, n, MENU_VISIBLE_ROWS);
}

// Removes the four layers any open menu may have registered; the quick-configure layer is removed
// apart.
void T_MENU_vUnregisterMenuLayers(void) {
  vUnregisterLayer(CONFIRM_MENU_LAYER);
  vUnregisterLayer(SUB_MENU_LAYER);
  vUnregisterLayer(MAIN_MENU_LAYER);
  vUnregisterLayer(EXPRESS_MENU_LAYER);
}

// Menu keys act on press and do not repeat; the cursor keys report changes with repeat and
// acceleration.
void T_MENU_vRegisterMenuKeys(void) {
  vRegisterKeys(MENU_KEYS_MASK, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_MENU);
  vRegisterKeys(KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
}

BOOLEAN T_MENU_bExitHoldOffRunning(void) { return s_bExitHeldByHoldOff; }

// From the menu task, the timer is stopped and freed now. From another thread the timer keeps
// running and, when it fires, finds the flag clear and only frees itself.
void T_MENU_vCancelExitHoldOff(void) {
  if (!s_bExitHeldByHoldOff) return;
  s_bExitHeldByHoldOff = FALSE;
  vReleaseKeys(KEY_MASK_EXIT);
  if (s_pExitTimer != nullptr && bInMenuTask()) {
    (void)L_TIMER_Stop(s_pExitTimer);
    (void)L_TIMER_Release(s_pExitTimer);
    s_pExitTimer = nullptr;
    (void)L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);
  }
}

// All keys except EXIT are released. If EXIT is held and no hold-off is running, the menu task
// starts a timer that keeps EXIT for MENU_EXIT_HOLD_OFF_MS. Any other thread, or a timer that
// fails to start, releases EXIT at once. With bAnotherFollows the kind is left for the caller to
// set.
void T_MENU_vDoRemoveMenus(BOOLEAN bAnotherFollows) {
  T_MENU_vUnregisterMenuLayers();
  if (s_activeMenu == QUICK_SETUP_MENU) vUnregisterLayer(QUICK_CONFIGURE_LAYER);
  vReleaseKeys(~KEY_MASK_EXIT);
  if ((s_u32HeldKeys & KEY_MASK_EXIT) != 0 && !s_bExitHeldByHoldOff) {
    if (bInMenuTask()) {
      if (s_pExitTimer == nullptr) s_pExitTimer = L_TIMER_Allocate();
      if (s_pExitTimer != nullptr &&
          L_TIMER_Start(s_pExitTimer, MENU_EXIT_HOLD_OFF_MS, 0, SEMA_TIMER_EXIT_KEY) != nullptr) {
        s_bExitHeldByHoldOff = TRUE;
      }
    }
    if (!s_bExitHeldByHoldOff) vReleaseKeys(KEY_MASK_EXIT);
  }
  if (s_activeMenu == EXPRESS_MENU) T_MENU_vSaveHotMenuSelection();
  T_MENU_vCloseSelectedList();
  s_repeatActive = FALSE;
  if (!bAnotherFollows) {
    T_MENU_vSetActiveMenu(NO_MENU);
    s_numActiveMenuItems = 0;
  }
  s_menuLevel = 0;
  vClearCallingItems();
  s_bConfirmActive = FALSE;
  vAskForPage();
}

// Looks for the hot menu of the current view whose split matches or that covers the full window.
// The keys are registered before the search, and the main menu opened when none fits relies on
// them.
void T_MENU_vActivateHotMenu(void) {
  s_timer = L_CLOCK_qwGetTimeInTicks();
  const LAYER_ID eView = eFetchView();
  const SPLIT_WINDOW_TYPE eSplit = eFetchSplit();
  s_menuLevel = 0;
  s_bShowMenuList = TRUE;
  T_MENU_vRegisterMenuKeys();
  for (S32 i = 0; i < MENU_MAX_HOT_MENUS; ++i) {
    const HOT_MENU& menu = s_hotMenus[i];
    if (menu.view == 0 || menu.view != eView || (menu.type != eSplit && menu.type != SPLIT_FULL_WINDOW)) continue;
    s_activeHotMenu = (U8)i;
    // An empty hot menu still becomes s_activeHotMenu, but the main menu opens instead.
    if (menu.numMenuItems < 1) break;
    s_numActiveMenuItems = 0;
    // The last-used row is restored; the rebuild clamps it when the list has shrunk.
    s_activeMenuItemIndex = menu.lastUsedMenuItem;
    s_TopMenuItem = 0;
    s_bMenuItemActive = TRUE;
    T_MENU_vSetActiveMenu(EXPRESS_MENU);
    T_MENU_vUpdateActiveMenuList();
    for (MENU_ITEM* p = menu.pFirstItem; p != nullptr; p = p->pNextMenu) T_MENU_vUpdateDisplayStrings(p, TRUE);
    vRegisterLayer(EXPRESS_MENU_LAYER, &T_MENU_vDrawHotMenuLayer);
    return;
  }
  T_MENU_vActivateMainMenu();
}

// The tab that was shown stays shown, scrolled to the top, with no row being edited. The express
// layer is removed because the main menu replaces it.
void T_MENU_vActivateMainMenu(void) {
  if (s_activeMenu == EXPRESS_MENU) T_MENU_vSaveHotMenuSelection();
  s_menuLevel = 0;
  s_TopMenuItem = 0;
  s_currentTopOffset = 0;
  s_bActivatingMainMenu = TRUE;
  vUnregisterLayer(EXPRESS_MENU_LAYER);
  s_numActiveMenuItems = 0;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = FALSE;
  T_MENU_vSetActiveMenu(MAIN_MENU);
  T_MENU_vUpdateActiveMenuList();
  if (s_activeTab >= 0 && s_activeTab < NUM_TAB_PRIORITIES) {
    for (MENU_ITEM* p = s_mainMenuTabs[s_activeTab].pFirstItem; p != nullptr; p = p->pNextMenu) {
      T_MENU_vUpdateDisplayStrings(p, TRUE);
    }
  }
  vRegisterLayer(MAIN_MENU_LAYER, &T_MENU_vDrawMainMenuLayer);
}

// A slot out of range, not registered, or empty gets a bad click and resets the readout sub-menu
// status.
void T_MENU_vActivateSubMenu(S32 s32Slot) {
  if (s32Slot < 0 || s32Slot >= MENU_MAX_SUB_MENUS || !s_subMenus[s32Slot].menuRegistered ||
      s_subMenus[s32Slot].pFirstItem == nullptr) {
    T_MENU_vBadClick();
    GUI_vResetReadoutSubMenuStatus();
    return;
  }
  // A depth limit of MENU_MAX_DEPTH keeps the per-depth arrays in range.
  if (s_menuLevel >= MENU_MAX_DEPTH) {
    log_me("menu: sub menu %s refused, menus nest at most %d deep", s_subMenus[s32Slot].pSubMenuName[0],
           (int)MENU_MAX_DEPTH);
    T_MENU_vBadClick();
    return;
  }
  SUB_MENU& menu = s_subMenus[s32Slot];
  MENU_ITEM* pOpener = T_MENU_pSelectedItem();
  const LAYER_ID eView = eFetchView();
  // Opening "Select Readouts" on one of the NMEA 2000 views sets s_bReadoutMenuActivate.
  if (eView >= FIRST_NMEA2K_VIEW && eView <= LAST_NMEA2K_VIEW && pOpener != nullptr &&
      pOpener->pMenuTitle == g_MENU_txtSelectReadouts) {
    s_bReadoutMenuActivate = TRUE;
  }
  // The Installation sub menu opens only on a radar view. Trigger Delay and Manual Tune notify the
  // radar first. Tune opens only when T_RADAR_bHandleTune returns TRUE; a FALSE result opens
  // nothing and gives no click.
  if (menu.pSubMenuName == g_MENU_txtInstallation) {
    if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
      T_MENU_vBadClick();
      T_NAV_vSetNavUINoteWithTimeout(g_MENU_txtChangeToRadarView, nullptr, 5, FALSE);
      return;
    }
  } else if (menu.pSubMenuName == g_MENU_txtTriggerDelay) {
    (void)L_SEMA_Signal(SEMA_RADAR_TRIGGER_DELAY);
  } else if (menu.pSubMenuName == g_MENU_txtManualTune) {
    T_RADAR_vHandleManualTune();
  } else if (menu.pSubMenuName == g_MENU_txtTune) {
    if (!T_RADAR_bHandleTune()) return;
  }
  for (MENU_ITEM* p = menu.pFirstItem; p != nullptr; p = p->pNextMenu) T_MENU_vUpdateDisplayStrings(p, TRUE);

  // The kind is pushed before the depth grows. A kind not listed below, such as MAIN_SUB_MENU_3,
  // keeps the same kind at the deeper level.
  const ACTIVE_MENU eFrom = s_activeMenu;
  s_callingMenu[s_menuLevel] = eFrom;
  ++s_menuLevel;
  ACTIVE_MENU eTo = eFrom;
  switch (eFrom) {
    case EXPRESS_MENU:
      eTo = EXPRESS_SUB_MENU;
      T_MENU_vSaveHotMenuSelection();
      break;
    case MAIN_MENU:
      eTo = MAIN_SUB_MENU;
      break;
    case MAIN_SUB_MENU:
      eTo = MAIN_SUB_MENU_1;
      break;
    case MAIN_SUB_MENU_1:
      eTo = MAIN_SUB_MENU_2;
      break;
    case MAIN_SUB_MENU_2:
      eTo = MAIN_SUB_MENU_3;
      break;
    case INFO_MENU:
      eTo = INFO_SUB_MENU;
      break;
    default:
      break;
  }
  s_subMenuCallingItem[s_menuLevel - 1] = pOpener;
  s_apCallingLeft[s_menuLevel - 1] = nullptr;
  s_activeSubMenu[s_menuLevel - 1] = s32Slot;
  // For example, with the selection at 7 and the top at 4, the offset becomes 3.
  s_currentTopOffset = s_activeMenuItemIndex - *ps32TopOfKind(eFrom);
  s_activeMenuItemIndex = 0;
  s_TopSubMenuItem = 0;
  s_numActiveMenuItems = 0;
  T_MENU_vSetActiveMenu(eTo);
  T_MENU_vUpdateActiveMenuList();
  // Only top-level kinds register the sub-menu layer; deeper levels reuse the one already
  // registered.
  if (eFrom == EXPRESS_MENU || eFrom == MAIN_MENU || eFrom == INFO_MENU) {
    vRegisterLayer(SUB_MENU_LAYER, &T_MENU_vDrawSubMenuLayer);
  }
  const MENU_ITEM* pFirst = T_MENU_pSelectedItem();
  log_me("menu: sub menu %s open at row %s", menu.pSubMenuName != nullptr ? menu.pSubMenuName[0] : "(none)",
         pFirst != nullptr && pFirst->pMenuTitle != nullptr ? pFirst->pMenuTitle[0] : "(none)");
}

// An exact split match is preferred; otherwise the full-window hot menu for the view is used.
void T_MENU_vUpdateActiveHotMenu(void) {
  const LAYER_ID eView = eFetchView();
  const SPLIT_WINDOW_TYPE eSplit = eFetchSplit();
  S32 slot = -1;
  for (S32 i = 0; i < MENU_MAX_HOT_MENUS && slot < 0; ++i) {
    if (s_hotMenus[i].view != 0 && s_hotMenus[i].view == eView && s_hotMenus[i].type == eSplit) slot = i;
  }
  for (S32 i = 0; i < MENU_MAX_HOT_MENUS && slot < 0; ++i) {
    if (s_hotMenus[i].view != 0 && s_hotMenus[i].view == eView && s_hotMenus[i].type == SPLIT_FULL_WINDOW) slot = i;
  }
  if (slot < 0 || s_hotMenus[slot].pFirstItem == nullptr) {
    // The new view has no quick-access menu: another view's items would act
    // on the wrong view, so the menu closes.
    T_MENU_vDoRemoveMenus(FALSE);
    return;
  }
  s_TopMenuItem = 0;
  s_activeHotMenu = (U8)slot;
  s_numActiveMenuItems = 0;
  s_activeMenuItemIndex = s_hotMenus[slot].lastUsedMenuItem;
  s_bShowMenuList = TRUE;
  s_bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
}

// ------------------------------------------------------------ the task
void T_MENU_vTask(void) {
  vTaskStart();
  // The list is terminated by 0.
  const SEMA events[] = {SEMA_TIMER_EXIT_KEY, SEMA_MBOX_MENU, SEMA_MBOX_SYSTIME_EDIT, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(events);
    if (fired == SEMA_TIMER_EXIT_KEY) {
      // The timer is handled under RES_MENU because it touches the key state other tasks' calls
      // change.
      L_MUTEX_LockWait(RES_MENU);
      vExitTimerFired();
      L_MUTEX_Unlock(RES_MENU);
    } else if (fired == SEMA_MBOX_MENU) {
      vServeMailbox();
    } else if (fired == SEMA_MBOX_SYSTIME_EDIT) {
      // Keys of the date and time dialog.
      while (void* pMsg = L_MBOX_Receive(M_SYSTIME_EDIT)) {
        // The date and time dialog's keys are handled without RES_MENU. Every message is freed
        // whatever its command.
        const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)pMsg;
        if (g->Cmd == CMD_ID_KEY_CHANGE) U_DATETIME_bHandleKeys((const MSG_KEY_CHANGE*)pMsg);
        H_MEMORY_vDumpMail(pMsg);
      }
    } else {
      // A failed wait is logged and followed by a pause, so the loop does not spin.
      log_me("menu task cannot wait: %d", (int)fired);
      L_CLOCK_Sleep(100);
    }
  }
}

// ------------------------------------------------------------ called by other tasks
void T_MENU_vRemoveMenus(void) {
  // Entry points for other tasks take RES_MENU around the same work the task itself does.
  L_MUTEX_LockWait(RES_MENU);
  T_MENU_vDoRemoveMenus(FALSE);
  L_MUTEX_Unlock(RES_MENU);
}

// Sets the kind without registering any layers or keys. NO_MENU only records the kind and skips
// the removal.
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU eKind) {
  L_MUTEX_LockWait(RES_MENU);
  if (eKind != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
  T_MENU_vSetActiveMenu(eKind);
  if (eKind == NO_MENU || eKind == MAIN_GRP_MENU) s_numActiveMenuItems = 0;
  L_MUTEX_Unlock(RES_MENU);
}

// Closes the open menu piece by piece rather than through T_MENU_vDoRemoveMenus, releasing every
// held key, EXIT included, with no hold-off. A view without a non-empty hot menu leaves no menu
// open.
void T_MENU_vActivateSpecifiedHotMenu(LAYER_ID eView) {
  L_MUTEX_LockWait(RES_MENU);
  s_timer = L_CLOCK_qwGetTimeInTicks();
  const SPLIT_WINDOW_TYPE eSplit = eFetchSplit();
  const BOOLEAN bWasOpen = s_activeMenu != NO_MENU;
  if (bWasOpen) {
    if (s_activeMenu == EXPRESS_MENU) T_MENU_vSaveHotMenuSelection();
    T_MENU_vCloseSelectedList();
    vReleaseKeys(~0u);
    T_MENU_vUnregisterMenuLayers();
    if (s_activeMenu == QUICK_SETUP_MENU) vUnregisterLayer(QUICK_CONFIGURE_LAYER);
  }
  vClearCallingItems();
  s_repeatActive = FALSE;
  s_bConfirmActive = FALSE;
  s_TopMenuItem = 0;
  s_menuLevel = 0;
  S32 slot = -1;
  for (S32 i = 0; i < MENU_MAX_HOT_MENUS && slot < 0; ++i) {
    const HOT_MENU& menu = s_hotMenus[i];
    if (menu.view != 0 && menu.view == eView && (menu.type == eSplit || menu.type == SPLIT_FULL_WINDOW)) slot = i;
  }
  if (slot < 0 || s_hotMenus[slot].numMenuItems < 1) {
    log_me("menu: view %d has no quick-access menu to open", (int)eView);
    T_MENU_vSetActiveMenu(NO_MENU);
    s_numActiveMenuItems = 0;
  } else {
    s_activeHotMenu = (U8)slot;
    s_numActiveMenuItems = 0;
    s_activeMenuItemIndex = s_hotMenus[slot].lastUsedMenuItem;
    s_bShowMenuList = TRUE;
    s_bMenuItemActive = TRUE;
    T_MENU_vRegisterMenuKeys();
    T_MENU_vSetActiveMenu(EXPRESS_MENU);
    T_MENU_vUpdateActiveMenuList();
    vRegisterLayer(EXPRESS_MENU_LAYER, &T_MENU_vDrawHotMenuLayer);
  }
  // A page is requested only when a menu was open before or is open now.
  if (bWasOpen || s_activeMenu != NO_MENU) vAskForPage();
  L_MUTEX_Unlock(RES_MENU);
}

// The quick-setup keys are registered with REGISTER_CONTRAST usage; the cursor keys are registered
// as in the other menus.
void T_MENU_vActivateQuickMenu(void) {
  L_MUTEX_LockWait(RES_MENU);
  vCloseForNewMenu();
  s_bShowMenuList = TRUE;
  s_bQuickConfigMenuDisplayed = TRUE;
  s_menuLevel = 0;
  s_activeMenuItemIndex = 0;
  s_numActiveMenuItems = 0;
  s_bMenuItemActive = TRUE;
  T_MENU_vSetActiveMenu(QUICK_SETUP_MENU);
  T_MENU_vUpdateActiveMenuList();
  vRegisterLayer(QUICK_CONFIGURE_LAYER, &T_MENU_vDrawQuickMenuLayer);
  vRegisterKeys(MENU_QUICK_SETUP_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  vRegisterKeys(KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  vAskForPage();
  L_MUTEX_Unlock(RES_MENU);
}

// Closes only when the express menu shows a single row, not its list, and that row carries the
// given title.
void T_MENU_vRemoveHotMenuListIfActive(DB_TEXT_RECORD pTitle) {
  L_MUTEX_LockWait(RES_MENU);
  const MENU_ITEM* pRow = T_MENU_pSelectedItem();
  if (s_activeMenu == EXPRESS_MENU && !s_bShowMenuList && pRow != nullptr && pRow->pMenuTitle == pTitle) {
    T_MENU_vDoRemoveMenus(FALSE);
  }
  L_MUTEX_Unlock(RES_MENU);
}

// Releases only MENU_CLOSE_MASK and EXIT, without a hold-off, and asks for a page.
void T_MENU_vDoRemoveSingleCenteredMenu(void) {
  L_MUTEX_LockWait(RES_MENU);
  T_MENU_vUnregisterMenuLayers();
  vReleaseKeys(MENU_CLOSE_MASK | KEY_MASK_EXIT);
  if (s_activeMenu == EXPRESS_MENU) T_MENU_vSaveHotMenuSelection();
  T_MENU_vCloseSelectedList();
  s_repeatActive = FALSE;
  T_MENU_vSetActiveMenu(NO_MENU);
  s_numActiveMenuItems = 0;
  s_bConfirmActive = FALSE;
  s_menuLevel = 0;
  vClearCallingItems();
  vAskForPage();
  L_MUTEX_Unlock(RES_MENU);
}

// Copies the selected row's value string only when the open single-centred menu shows that title.
// pcText must hold sizeof value_string characters; in every other case it is left untouched.
void T_MENU_vGetSelection(DB_TEXT_RECORD pTitle, char* pcText) {
  if (pcText == nullptr) return;
  L_MUTEX_LockWait(RES_MENU);
  MENU_ITEM* pRow = T_MENU_pSelectedItem();
  if (s_activeMenu == SINGLE_CENTERED_MENU && pRow != nullptr && pRow->pMenuTitle == pTitle) {
    T_MENU_vUpdateDisplayStrings(pRow, FALSE);
    memcpy(pcText, pRow->value_string, sizeof pRow->value_string);
    pcText[sizeof pRow->value_string - 1] = '\0';
  }
  L_MUTEX_Unlock(RES_MENU);
}

// A title with no registered sub menu does nothing.
void T_MENU_vActiveSubMenuByMenuName(DB_TEXT_RECORD pTitle) {
  L_MUTEX_LockWait(RES_MENU);
  const S32 slot = T_MENU_s32FindSubMenu(pTitle);
  if (slot >= 0) T_MENU_vActivateSubMenu(slot);
  L_MUTEX_Unlock(RES_MENU);
}

// Reads the kind under RES_MENU; it may change as soon as the lock is released.
ACTIVE_MENU T_MENU_eActiveMenu(void) {
  L_MUTEX_LockWait(RES_MENU);
  const ACTIVE_MENU eKind = s_activeMenu;
  L_MUTEX_Unlock(RES_MENU);
  return eKind;
}
