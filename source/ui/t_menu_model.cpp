// Menu task: the menu data and what the task does with each registration
// and removal message. Items are partition blocks owned by the task; each
// container keeps a singly linked list ordered by MENU_PRIORITY. Everything
// here runs under RES_MENU.
#include <stdlib.h>
#include <string.h>

#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/ui/t_menu_int.h"

// ------------------------------------------------------------ the data
MENU_TAB s_mainMenuTabs[NUM_TAB_PRIORITIES];
// A slot with view 0 is free: s32CreateHotMenu takes the first such slot, and every loop over the
// hot menus skips it.
HOT_MENU s_hotMenus[MENU_MAX_HOT_MENUS];
QUICK_MENU s_quickMenu;
// Holds the items registered for USED_BY_ALL. s32CreateHotMenu copies them into each quick-access
// menu it creates, so a view created later still gets them.
USED_BY_ALL_HOT_MENUS s_savedHotMenuItems;
SUB_MENU s_subMenus[MENU_MAX_SUB_MENUS];
INFO_MENU_TYPE s_infoMenus[MENU_MAX_INFO_MENUS];
FLOATING_MENU_TYPE s_floatingMenus[MENU_MAX_FLOATING_MENUS];
SINGLE_CENTERED_MENU_TYPE s_singleCenteredMenus[MENU_MAX_SINGLE_CENTERED_MENUS];
// The highest tab slot ever registered. Unregistering a tab does not lower it, and only
// T_MENU_vInitModel resets it.
S32 s_lastTabIndex = 0;
// The highest sub-menu slot ever taken. T_MENU_s32FindSubMenu stops its search here, so any code
// that takes a slot must raise this first.
S32 s_SubMenuIndex = 0;
// The highest info-menu slot taken. s32FindInfoMenu searches slots 0 to this value.
S32 s_InfoMenuIndex = 0;

namespace {

// Trace text of a title: its English string.
const char* pcTitle(DB_TEXT_RECORD pTitle) {
  // A null record or a null first entry gives a placeholder, so every log_me below gets a real
  // string for %s.
  if (pTitle == nullptr || pTitle[0] == nullptr) return "(none)";
  return pTitle[0];
}

// The controls whose case in T_MENU_pMenuItemInitEntry sets key. These are the only ones whose
// value is fetched from the database.
BOOLEAN bKeyBound(MENU_CONTROL eControl) {
  switch (eControl) {
    case M_SLIDER:
    case M_PROGRESS_BAR:
    case M_NUMERIC_ENTRY:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
    case M_ANGLE_ADJUST:
      return TRUE;
    default:
      return FALSE;
  }
}

// Value class of a key's data type. The kinds the database has no class
// for would end the program there; an item bound to one shows its value as
// a plain number (unsigned) or, for positions and the like, not at all.
DATA_FORMAT eValueClass(DATA_TYPE eType, DB_TEXT_RECORD pTitle) {
  // Only the database's own class lookup is reached for in-range types other than these. The three
  // named kinds and out-of-range numbers get DF_ERROR and a log line.
  switch (eType) {
    case D_UNSIGNED32:
      return DF_UNSIGNED32;
    case D_POSITION:
    case D_WAYPOINT:
    case D_FIXED_POINT:
      log_me("menu: item %s bound to a key of data type %d, which it cannot show", pcTitle(pTitle), (int)eType);
      return DF_ERROR;
    default:
      if (eType < D_UNKNOWN || eType >= NUMBER_OF_DATA_TYPES) {
        log_me("menu: item %s bound to a key of unknown data type %d", pcTitle(pTitle), (int)eType);
        return DF_ERROR;
      }
      return H_DATABASE_DataType(eType);
  }
}

// Any item the open menu refers to besides its rows forgets a freed item.
void vForgetItem(const MENU_ITEM* pItem) {
  // It clears the pointers of the open menu first, then the sub-menu callers of every depth. A
  // freed item must not stay reachable through s_subMenuCallingItem.
  T_MENU_vNoteItemLeaving(pItem);
  for (S32 i = 0; i < MENU_MAX_DEPTH; ++i) {
    if (s_subMenuCallingItem[i] == pItem) s_subMenuCallingItem[i] = nullptr;
  }
}

// Linked items are freed through this, so nothing keeps pointing at them. T_MENU_vReleaseItem
// alone is enough only for items that were never linked.
void vFreeItem(MENU_ITEM* pItem) {
  vForgetItem(pItem);
  T_MENU_vReleaseItem(pItem);
}

// Registers the sub menus an item names, one per choice; the slot of the
// first becomes the item's subMenuID. FALSE when a name finds neither its
// sub menu nor a free slot.
BOOLEAN bRegisterNamedSubMenus(MENU_ITEM* pItem) {
  M_SUB_MENU_PARAMETERS& sub = pItem->parameters.submenu;
  for (U32 i = 0; i < sub.numberChoices; ++i) {
    const DB_TEXT_RECORD pName = sub.pSubMenuNames[i];
    const ICON* pIcon = sub.pSubMenuIcons != nullptr ? sub.pSubMenuIcons[i] : nullptr;
    S32 slot = 0;
    while (slot < MENU_MAX_SUB_MENUS && s_subMenus[slot].menuRegistered && s_subMenus[slot].pSubMenuName != pName) ++slot;
    if (slot >= MENU_MAX_SUB_MENUS) {
      log_me("menu: no free sub-menu slot for %s, item %s refused", pcTitle(pName), pcTitle(pItem->pMenuTitle));
      return FALSE;
    }
    SUB_MENU& menu = s_subMenus[slot];
    if (menu.menuRegistered) {
      // An existing sub menu keeps its icon unless the item supplies an icon array.
      if (sub.pSubMenuIcons != nullptr && menu.pHelperIcon != pIcon) menu.pHelperIcon = pIcon;
    } else {
      memset(&menu, 0, sizeof menu);
      menu.pSubMenuName = pName;
      menu.pHelperIcon = pIcon;
      menu.menuRegistered = TRUE;
      // Raising s_SubMenuIndex keeps the new slot inside the search range of
      // T_MENU_s32FindSubMenu.
      if (slot > s_SubMenuIndex) s_SubMenuIndex = slot;
    }
    // Only the first choice's slot is stored. The other choices are registered as sub menus, but
    // the item does not record their slots.
    if (i == 0) sub.subMenuID = slot;
  }
  return TRUE;
}

// Items counted into a container; a count never goes below zero, even for
// copies the container did not count when it received them.
void vCountDown(S16* ps16Count) {
  // Seeded hot-menu copies are inserted without being counted. Deleting one of them would
  // otherwise push a count of 0 to −1.
  if (*ps16Count > 0) --*ps16Count;
}

S32 s32FindTab(DB_TEXT_RECORD pTitle) {
  // A null title returns early. Without this check it would match any slot whose pTabTitle was
  // cleared to nullptr.
  if (pTitle == nullptr) return -1;
  // Every slot is searched: a tab hidden at the current user level still
  // takes the items registered for it.
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    if (s_mainMenuTabs[i].pTabTitle == pTitle) return i;
  }
  return -1;
}

S32 s32FindInfoMenu(DB_TEXT_RECORD pTitle) {
  if (pTitle == nullptr) return -1;
  // Slots above s_InfoMenuIndex were never taken, so the search stops at it. The second bound
  // keeps i inside the array.
  for (S32 i = 0; i <= s_InfoMenuIndex && i < MENU_MAX_INFO_MENUS; ++i) {
    if (s_infoMenus[i].pInfoMenuName == pTitle) return i;
  }
  return -1;
}

S32 s32FindFloatingMenu(DB_TEXT_RECORD pTitle) {
  // The null check stops a null title from matching a free slot, whose name is nullptr.
  if (pTitle == nullptr) return -1;
  for (S32 i = 0; i < MENU_MAX_FLOATING_MENUS; ++i) {
    if (s_floatingMenus[i].pFloatingMenuName == pTitle) return i;
  }
  return -1;
}

// Creates the quick-access menu of a view and split side in the first free
// slot, seeded with copies of the items registered for every view (not
// counted). −1 when every slot is in use.
S32 s32CreateHotMenu(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  S32 slot = 0;
  while (slot < MENU_MAX_HOT_MENUS && s_hotMenus[slot].view != 0) ++slot;
  if (slot >= MENU_MAX_HOT_MENUS) {
    log_me("menu: no free quick-access slot for view %d side %d", (int)eView, (int)eSplit);
    return -1;
  }
  HOT_MENU& menu = s_hotMenus[slot];
  memset(&menu, 0, sizeof menu);
  menu.view = eView;
  menu.type = eSplit;
  menu.lastUsedMenuItem = 0;
  // Each saved item is deep-copied with T_MENU_pCopyItem, so every hot menu owns and frees its own
  // items. The insert's result is ignored, which is why numMenuItems stays 0 here.
  for (const MENU_ITEM* p = s_savedHotMenuItems.pFirstItem; p != nullptr; p = p->pNextMenu) {
    (void)T_MENU_bInsertItem(&menu.pFirstItem, &menu.pLastItem, T_MENU_pCopyItem(p));
  }
  return slot;
}

// This matches the view on any split side. A view with a menu only for the left side still counts
// as having one.
BOOLEAN bAnyHotMenuForView(LAYER_ID eView) {
  for (const HOT_MENU& menu : s_hotMenus) {
    if (menu.view == eView) return TRUE;
  }
  return FALSE;
}

// ------------------------------------------------------------ registration commands
void vRegisterMenuTab(const MSG_ADD_MENU_TAB* pMsg) {
  // The message priority is used directly as the slot index. A second tab sent with the same
  // priority overwrites the title of the first.
  const S32 slot = pMsg->priority;
  if (slot < 0 || slot >= NUM_TAB_PRIORITIES) {
    log_me("menu: tab %s refused, slot %d outside 0 to %d", pcTitle(pMsg->pTabName), (int)slot,
           (int)NUM_TAB_PRIORITIES - 1);
    return;
  }
  MENU_TAB& tab = s_mainMenuTabs[slot];
  // A tab registered again without an icon (by a task that only needs the
  // tab for its items) keeps the icon its owner gave it.
  const bool bKeepIcon = tab.bTabActive && tab.pTabTitle == pMsg->pTabName && pMsg->pTabIcon == nullptr;
  tab.pTabTitle = pMsg->pTabName;
  if (!bKeepIcon) tab.pTabIcon = pMsg->pTabIcon;
  tab.activeLevel = pMsg->menuUserLevel;
  tab.bTabActive = TRUE;
  if (slot > s_lastTabIndex) s_lastTabIndex = slot;
  // Called after every change to the tabs, so the open menu reflects a changed title, level or new
  // tab.
  T_MENU_vUpdateActiveMenuList();
}

void vRegisterSubMenu(const MSG_ADD_SUB_MENU* pMsg) {
  S32 slot = 0;
  // A name already registered ends the search and is kept as it is. A name not yet seen takes the
  // first unregistered slot.
  while (slot < MENU_MAX_SUB_MENUS && s_subMenus[slot].menuRegistered) {
    if (s_subMenus[slot].pSubMenuName == pMsg->pSubMenuName) return;
    ++slot;
  }
  if (slot >= MENU_MAX_SUB_MENUS) {
    log_me("menu: sub menu %s refused, all %d slots in use", pcTitle(pMsg->pSubMenuName), (int)MENU_MAX_SUB_MENUS);
    return;
  }
  SUB_MENU& menu = s_subMenus[slot];
  memset(&menu, 0, sizeof menu);
  menu.pSubMenuName = pMsg->pSubMenuName;
  menu.pHelperIcon = pMsg->pMenuIcon;
  menu.menuRegistered = TRUE;
  if (slot > s_SubMenuIndex) s_SubMenuIndex = slot;
}

void vRegisterHotMenu(const MSG_ADD_HOT_MENU* pMsg) {
  // View 0 marks a free slot and USED_BY_ALL names the saved list. Neither one can be a real
  // quick-access menu.
  if (pMsg->view == 0 || pMsg->view == USED_BY_ALL) {
    log_me("menu: quick-access menu for view %d refused", (int)pMsg->view);
    return;
  }
  for (const HOT_MENU& menu : s_hotMenus) {
    // Each pair of view and split side gets at most one menu, so a repeated registration does
    // nothing.
    if (menu.view == pMsg->view && menu.type == pMsg->type) return;
  }
  (void)s32CreateHotMenu(pMsg->view, pMsg->type);
}

void vRegisterInfoMenu(const MSG_ADD_INFO_MENU* pMsg) {
  // The loop returns at the first slot that already holds the name, or at the first empty slot.
  for (S32 i = 0; i < MENU_MAX_INFO_MENUS; ++i) {
    INFO_MENU_TYPE& menu = s_infoMenus[i];
    if (menu.pInfoMenuName == pMsg->pInfoMenuName) return;
    if (menu.pInfoMenuName == nullptr) {
      menu.pInfoMenuName = pMsg->pInfoMenuName;
      if (i > s_InfoMenuIndex) s_InfoMenuIndex = i;
      return;
    }
  }
  // Name the holders: the refused title alone does not tell which
  // registrations came first.
  char acHolders[160] = "";
  for (const INFO_MENU_TYPE& menu : s_infoMenus) {
    if (acHolders[0] != '\0') strncat(acHolders, ", ", sizeof acHolders - strlen(acHolders) - 1);
    strncat(acHolders, pcTitle(menu.pInfoMenuName), sizeof acHolders - strlen(acHolders) - 1);
  }
  log_me("menu: info menu %s refused, all %d slots in use (%s)", pcTitle(pMsg->pInfoMenuName),
         (int)MENU_MAX_INFO_MENUS, acHolders);
}

void vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* pMsg) {
  // Re-registering clears the slot and frees its items, so this is refused while a floating menu
  // is on screen.
  if (s_activeMenu == FLOATING_MENU) {
    log_me("menu: floating menu %s not registered while a floating menu is open", pcTitle(pMsg->pFloatingMenuName));
    return;
  }
  S32 slot = 0;
  // The search reuses a slot that already has this name, or takes the first empty one. A reused
  // slot loses all the items it had.
  while (slot < MENU_MAX_FLOATING_MENUS && s_floatingMenus[slot].pFloatingMenuName != nullptr &&
         s_floatingMenus[slot].pFloatingMenuName != pMsg->pFloatingMenuName) {
    ++slot;
  }
  if (slot >= MENU_MAX_FLOATING_MENUS) {
    log_me("menu: floating menu %s refused, all %d slots in use", pcTitle(pMsg->pFloatingMenuName),
           (int)MENU_MAX_FLOATING_MENUS);
    return;
  }
  // Clearing frees the items of a reused slot. The handlers and alt name below are then set again
  // from the message.
  T_MENU_vClearFloatingMenu(slot);
  FLOATING_MENU_TYPE& menu = s_floatingMenus[slot];
  menu.pFloatingMenuName = pMsg->pFloatingMenuName;
  menu.GoToKeyHandler = pMsg->GoToKeyHandler;
  menu.ExitKeyHandler = pMsg->ExitKeyHandler;
  menu.bDisplayAltName = pMsg->bDisplayAltName;
  // The buffer is zeroed whether or not an alt name is used, so text from an earlier registration
  // of the slot never shows.
  memset(menu.aStrAltName, 0, sizeof menu.aStrAltName);
  if (menu.bDisplayAltName) {
    // The sender's text need not be terminated: at most 19 characters.
    memcpy(menu.aStrAltName, pMsg->aStrAltName, sizeof menu.aStrAltName - 1);
    menu.aStrAltName[sizeof menu.aStrAltName - 1] = '\0';
  }
}

void vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* pMsg) {
  if (s_activeMenu == FLOATING_MENU) {
    log_me("menu: item %s not added while a floating menu is open", pcTitle(pMsg->descriptor.pMenuName));
    return;
  }
  // pTabName names the floating menu for this command, not a main-menu tab.
  const S32 slot = s32FindFloatingMenu(pMsg->pTabName);
  if (slot < 0) {
    log_me("menu: item %s refused, no floating menu %s", pcTitle(pMsg->descriptor.pMenuName), pcTitle(pMsg->pTabName));
    return;
  }
  MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
  if (pItem == nullptr) return;
  // Floating-menu items are marked active here; items in other containers keep the zero that
  // calloc gave them.
  pItem->bActive = TRUE;
  FLOATING_MENU_TYPE& menu = s_floatingMenus[slot];
  // The count rises only for a new title. A repeated title replaces the old item in place.
  if (T_MENU_bInsertItem(&menu.pFirstItem, &menu.pLastItem, pItem)) ++menu.numMenuItems;
}

void vUnregisterMenuTab(const MSG_REMOVE_TAB* pMsg) {
  const S32 slot = s32FindTab(pMsg->pTabName);
  if (slot < 0) return;
  // The items stay in the slot's list; only the title and the active flag are cleared.
  s_mainMenuTabs[slot].pTabTitle = nullptr;
  s_mainMenuTabs[slot].bTabActive = FALSE;
  // The open tab moves to the lowest slot that is still active, or to 0 when none is.
  if (s_activeTab == slot) {
    s_activeTab = 0;
    for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
      if (s_mainMenuTabs[i].bTabActive) {
        s_activeTab = i;
        break;
      }
    }
  }
  T_MENU_vUpdateActiveMenuList();
}

void vUnregisterMenuItem(const MSG_REMOVE_MENU* pMsg) {
  // The command goes to one container kind: a tab when a tab name is given, quick-access menus
  // when no sub-menu name is given either, and otherwise a sub menu.
  if (pMsg->pTabName != nullptr) {
    const S32 slot = s32FindTab(pMsg->pTabName);
    if (slot >= 0) {
      MENU_TAB& tab = s_mainMenuTabs[slot];
      if (T_MENU_bDeleteItem(&tab.pFirstItem, &tab.pLastItem, pMsg->pMenuName)) vCountDown(&tab.numMenuItems);
    }
  } else if (pMsg->pSubMenuName == nullptr) {
    // An item for every view is deleted both from the saved list and, in the loop below, from
    // every quick-access menu.
    if (pMsg->view == USED_BY_ALL &&
        T_MENU_bDeleteItem(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem, pMsg->pMenuName)) {
      vCountDown(&s_savedHotMenuItems.numMenuItems);
    }
    for (HOT_MENU& menu : s_hotMenus) {
      if (menu.view == 0) continue;
      // Example: view 3 has menus for its left and right sides. A removal for view 3 with
      // SPLIT_FULL_WINDOW deletes from both; with the left type it deletes only from the left
      // menu.
      const BOOLEAN bMatch = pMsg->view == USED_BY_ALL ||
                             (menu.view == pMsg->view && (menu.type == pMsg->splitType || pMsg->splitType == SPLIT_FULL_WINDOW));
      if (bMatch && T_MENU_bDeleteItem(&menu.pFirstItem, &menu.pLastItem, pMsg->pMenuName)) {
        vCountDown(&menu.numMenuItems);
      }
    }
  } else {
    const S32 slot = T_MENU_s32FindSubMenu(pMsg->pSubMenuName);
    if (slot >= 0) {
      SUB_MENU& menu = s_subMenus[slot];
      if (T_MENU_bDeleteItem(&menu.pFirstItem, &menu.pLastItem, pMsg->pMenuName)) vCountDown(&menu.numMenuItems);
    }
  }
  T_MENU_vUpdateActiveMenuList();
}

// A floating menu removed while it is on screen is closed first, so that
// the rows never point to freed items.
void vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* pMsg) {
  const S32 slot = s32FindFloatingMenu(pMsg->pFloatingMenuName);
  if (slot < 0) return;
  // Rows on screen point into this menu's items, so the menu is removed from view before
  // T_MENU_vClearFloatingMenu frees them.
  if (s_activeMenu == FLOATING_MENU && s_activeFloatingMenu == slot) T_MENU_vDoRemoveMenus(FALSE);
  T_MENU_vClearFloatingMenu(slot);
}

void vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* pMsg) {
  // Only slot 0 is checked and cleared.
  SINGLE_CENTERED_MENU_TYPE& menu = s_singleCenteredMenus[0];
  // An empty slot has a null name. Without the first test, a message with a null name would clear
  // it.
  if (menu.pSingleCenteredMenuName == nullptr || menu.pSingleCenteredMenuName != pMsg->pSingleCenteredMenuName) return;
  if (s_activeMenu == SINGLE_CENTERED_MENU) T_MENU_vDoRemoveSingleCenteredMenu();
  T_MENU_vClearSingleCenteredMenu();
}

}  // namespace

// ------------------------------------------------------------ items
// Menu items live in the process heap, not in the memory partitions: on this
// 64-bit host an item outgrows the partition block it takes on the board,
// and the unit registers well over a thousand items, more than the larger
// partitions hold; an allocation there would wait for ever.
MENU_ITEM* T_MENU_pAllocItem(void) {
  // calloc zeroes the item, so the value, data type, next pointer and any fields a control does
  // not set all start at zero.
  MENU_ITEM* pItem = (MENU_ITEM*)calloc(1, sizeof(MENU_ITEM));
  if (pItem == nullptr) {
    ERROR_error(__FILE__, __LINE__, "Out of memory for menu items");
    U_RESET_vReset();
  }
  return pItem;
}

// The item is freed without clearing references to it, so pass only items that no list or open
// menu refers to.
void T_MENU_vReleaseItem(MENU_ITEM* pItem) { free(pItem); }

MENU_ITEM* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* pMsg) {
  const MENU_DESCRIPTOR& desc = pMsg->descriptor;
  // The control kind is checked before allocating, so this refusal has nothing to free.
  if (desc.control < 0 || desc.control >= NUM_MENU_CONTROLS) {
    log_me("menu: item %s refused, control kind %d unknown", pcTitle(desc.pMenuName), (int)desc.control);
    return nullptr;
  }
  MENU_ITEM* pItem = T_MENU_pAllocItem();
  pItem->pMenuTitle = desc.pMenuName;
  pItem->activeLevel = desc.menuUserLevel;
  pItem->control = desc.control;
  pItem->priority = desc.menuPriority;
  pItem->pMenuIcon = pMsg->pMenuIcon;

  const CONTROL_PARAMETERS& in = desc.parameters;
  CONTROL_PARAMETERS& out = pItem->parameters;
  // The key stays 0 for controls that bKeyBound rejects, and the fetch below runs only for the
  // kinds that set it.
  FOURCHARID key = 0;
  switch (desc.control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
      key = out.slider.FourCharId = in.slider.FourCharId;
      out.slider.valueStrSuffix = in.slider.valueStrSuffix;
      out.slider.pCtrlTextLeft = in.slider.pCtrlTextLeft;
      out.slider.pCtrlTextRight = in.slider.pCtrlTextRight;
      out.slider.pLimits = in.slider.pLimits;
      // Only the variable-step slider copies its level table. The other slider kinds keep the
      // nullptr that calloc gave them.
      if (desc.control == M_SLIDER_VARIABLE_STEP) out.slider.pLevels = in.slider.pLevels;
      break;
    case M_PROGRESS_BAR:
      key = out.progress.FourCharId = in.progress.FourCharId;
      out.progress.valueStrSuffix = in.progress.valueStrSuffix;
      out.progress.pCtrlTextLeft = in.progress.pCtrlTextLeft;
      out.progress.pCtrlTextRight = in.progress.pCtrlTextRight;
      out.progress.pLimits = in.progress.pLimits;
      break;
    case M_NUMERIC_ENTRY:
      key = out.numEntry.FourCharId = in.numEntry.FourCharId;
      out.numEntry.valueStrSuffix = in.numEntry.valueStrSuffix;
      out.numEntry.pCtrlTextLeft = in.numEntry.pCtrlTextLeft;
      out.numEntry.pCtrlTextRight = in.numEntry.pCtrlTextRight;
      out.numEntry.pLimits = in.numEntry.pLimits;
      break;
    case M_SELECTION_BOX:
      out.selector.FourCharId = in.selector.FourCharId;
      out.selector.pSelectionList = in.selector.pSelectionList;
      out.selector.pSelectionIcons = in.selector.pSelectionIcons;
      out.selector.pSelectionValueArray = in.selector.pSelectionValueArray;
      out.selector.numberSelections = in.selector.numberSelections;
      // A selector with choices but neither texts nor icons is kept with zero choices, so nothing
      // tries to show a missing list.
      if (out.selector.numberSelections > 0 && out.selector.pSelectionList == nullptr &&
          out.selector.pSelectionIcons == nullptr) {
        log_me("menu: selector %s has %u choices but neither texts nor icons", pcTitle(desc.pMenuName),
               (unsigned)out.selector.numberSelections);
        out.selector.numberSelections = 0;
      }
      if (out.selector.numberSelections > 256) out.selector.numberSelections = 256;  // CurSelection is a byte
      break;
    case M_SELECTION_BUTTONS:
    case M_ALPHA_NUMERIC_ENTRY:
      break;
    case M_ACTION:
    case M_ACTION_HOT:
      out.action = in.action;
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      out.submenu.pSubMenuChoices = in.submenu.pSubMenuChoices;
      out.submenu.pSubMenuIcons = in.submenu.pSubMenuIcons;
      out.submenu.pSubMenuNames = in.submenu.pSubMenuNames;
      out.submenu.numberChoices = in.submenu.numberChoices;
      out.submenu.pt2Function = in.submenu.pt2Function;
      // A sub-menu item with choices but no names is refused. bRegisterNamedSubMenus reads one
      // name per choice.
      if (out.submenu.numberChoices > 0 && out.submenu.pSubMenuNames == nullptr) {
        log_me("menu: sub-menu item %s names no sub menus, refused", pcTitle(desc.pMenuName));
        T_MENU_vReleaseItem(pItem);
        return nullptr;
      }
      // A refused item is released. Any sub menus registered for its earlier choices stay
      // registered.
      if (!bRegisterNamedSubMenus(pItem)) {
        T_MENU_vReleaseItem(pItem);
        return nullptr;
      }
      out.submenu.pSubMenuNames = nullptr;  // the names are not kept
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      out.actionList.pActionListChoices = in.actionList.pActionListChoices;
      out.actionList.numberChoices = in.actionList.numberChoices;
      out.actionList.pt2Function = in.actionList.pt2Function;
      out.actionList.FourCharId = in.actionList.FourCharId;
      out.actionList.bConfirm = in.actionList.bConfirm;
      // With no choice list, the count is forced to 0, so no code indexes a null array.
      if (out.actionList.pActionListChoices == nullptr) out.actionList.numberChoices = 0;
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      out.checkList = in.checkList;
      break;
    case M_ACTION_EXT:
      out.actionExt = in.actionExt;
      break;
    case M_ANGLE_ADJUST:
      key = out.angleadjust.FourCharId = in.angleadjust.FourCharId;
      out.angleadjust.minValue = in.angleadjust.minValue;
      out.angleadjust.maxValue = in.angleadjust.maxValue;
      out.angleadjust.stepValue = in.angleadjust.stepValue;
      out.angleadjust.bWrapOver = in.angleadjust.bWrapOver;
      out.angleadjust.pChkItemName = in.angleadjust.pChkItemName;
      out.angleadjust.pChkIcon = in.angleadjust.pChkIcon;
      out.angleadjust.fnCbOnInfo = in.angleadjust.fnCbOnInfo;
      break;
    default:
      break;
  }
  if (bKeyBound(desc.control)) {
    DB_ATTRIBUTES attributes = {};
    DB_DATA_TYPE value = DB_dataU32(0);
    // If the key is missing, the item keeps the zero value and data type from calloc. Its format
    // is then whatever zero stands for.
    if (H_DATABASE_bFetch(key, &value, nullptr, &attributes)) {
      pItem->value = value;
      pItem->DataType = attributes.DataType;
      pItem->dataFormat = eValueClass(attributes.DataType, pItem->pMenuTitle);
    }
  }
  return pItem;
}

MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem) {
  MENU_ITEM* pCopy = T_MENU_pAllocItem();
  // This is a shallow copy. Texts, icons, limits and choice arrays are shared with the original,
  // and only the link is cleared.
  memcpy(pCopy, pItem, sizeof *pCopy);
  pCopy->pNextMenu = nullptr;
  return pCopy;
}

BOOLEAN T_MENU_bInsertItem(MENU_ITEM** ppFirst, MENU_ITEM** ppLast, MENU_ITEM* pNew) {
  if (pNew == nullptr) return FALSE;
  for (MENU_ITEM* p = *ppFirst; p != nullptr; p = p->pNextMenu) {
    // Items are matched by their title pointer, not by comparing text. Two records with the same
    // words are different items.
    if (p->pMenuTitle != pNew->pMenuTitle) continue;
    // Same item: new contents in the old place.
    MENU_ITEM* pNext = p->pNextMenu;
    // The old node keeps its place and its link, so anything holding it now sees the new contents.
    // The new block is released, and FALSE tells callers not to count it.
    memcpy(p, pNew, sizeof *p);
    p->pNextMenu = pNext;
    T_MENU_vReleaseItem(pNew);
    T_MENU_vUpdateDisplayStrings(p, FALSE);
    return FALSE;
  }
  // Its value and choice as its key holds them now: a key may act on it
  // before any layer has drawn it.
  T_MENU_vUpdateDisplayStrings(pNew, FALSE);
  // Items with a priority come first in ascending order, and NO_PRIORITY items follow in arrival
  // order.
  pNew->pNextMenu = nullptr;
  MENU_ITEM* pFirst = *ppFirst;
  if (pFirst == nullptr) {
    *ppFirst = *ppLast = pNew;
  } else if (pNew->priority == NO_PRIORITY) {
    (*ppLast)->pNextMenu = pNew;
    *ppLast = pNew;
  } else if (pNew->priority < pFirst->priority || pFirst->priority == NO_PRIORITY) {
    // Example: the list holds 1, 4 and a NO_PRIORITY item. Inserting 0 lands here at the head.
    // Inserting 2 stops the walk below at 4 and goes between 1 and 4. A NO_PRIORITY item goes to
    // the tail.
    pNew->pNextMenu = pFirst;
    *ppFirst = pNew;
  } else {
    MENU_ITEM* pPrev = pFirst;
    MENU_ITEM* p = pFirst->pNextMenu;
    while (p != nullptr && p->priority != NO_PRIORITY && p->priority < pNew->priority) {
      pPrev = p;
      p = p->pNextMenu;
    }
    pNew->pNextMenu = p;
    pPrev->pNextMenu = pNew;
    // Reaching the end of the walk makes the new item the tail.
    if (p == nullptr) *ppLast = pNew;
  }
  return TRUE;
}

BOOLEAN T_MENU_bDeleteItem(MENU_ITEM** ppFirst, MENU_ITEM** ppLast, DB_TEXT_RECORD pTitle) {
  MENU_ITEM* pPrev = nullptr;
  // Only the first item with this title is removed, and its memory is freed.
  for (MENU_ITEM* p = *ppFirst; p != nullptr; pPrev = p, p = p->pNextMenu) {
    if (p->pMenuTitle != pTitle) continue;
    if (pPrev == nullptr) {
      *ppFirst = p->pNextMenu;
    } else {
      pPrev->pNextMenu = p->pNextMenu;
    }
    // Deleting the tail makes its predecessor the tail. Deleting the only item leaves both ends
    // null.
    if (*ppLast == p) *ppLast = pPrev;
    vFreeItem(p);
    return TRUE;
  }
  return FALSE;
}

void T_MENU_vFreeList(MENU_ITEM** ppFirst, MENU_ITEM** ppLast) {
  MENU_ITEM* p = *ppFirst;
  while (p != nullptr) {
    // The next pointer is read before the item is freed.
    MENU_ITEM* pNext = p->pNextMenu;
    vFreeItem(p);
    p = pNext;
  }
  *ppFirst = *ppLast = nullptr;
}

S32 T_MENU_s32FindSubMenu(DB_TEXT_RECORD pTitle) {
  if (pTitle == nullptr) return -1;
  // Unregistered slots within the range are skipped. A stale name pointer there is not matched.
  for (S32 i = 0; i <= s_SubMenuIndex && i < MENU_MAX_SUB_MENUS; ++i) {
    if (s_subMenus[i].menuRegistered && s_subMenus[i].pSubMenuName == pTitle) return i;
  }
  return -1;
}

void T_MENU_vClearFloatingMenu(S32 s32Slot) {
  // An out-of-range slot does nothing, so callers may pass −1 from a failed search.
  if (s32Slot < 0 || s32Slot >= MENU_MAX_FLOATING_MENUS) return;
  FLOATING_MENU_TYPE& menu = s_floatingMenus[s32Slot];
  T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  // A null name marks the slot free for vRegisterFloatingMenu and for the searches.
  menu.pFloatingMenuName = nullptr;
  menu.numMenuItems = 0;
}

void T_MENU_vClearSingleCenteredMenu(void) {
  SINGLE_CENTERED_MENU_TYPE& menu = s_singleCenteredMenus[0];
  T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  menu.pSingleCenteredMenuName = nullptr;
  menu.numMenuItems = 0;
}

void T_MENU_vRegisterMenuItem(const MSG_ADD_MENU_ITEM* pMsg) {
  // An item goes to exactly one kind of container: a tab, a sub menu, an info menu, the quick
  // window, or quick-access menus, in that order.
  const DB_TEXT_RECORD pName = pMsg->descriptor.pMenuName;
  if (pMsg->pTabName != nullptr) {
    const S32 slot = s32FindTab(pMsg->pTabName);
    if (slot < 0) {
      log_me("menu: item %s dropped, no tab %s", pcTitle(pName), pcTitle(pMsg->pTabName));
      return;
    }
    // The item is built only after its container is found, so a dropped registration never
    // allocates.
    MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
    if (pItem == nullptr) return;
    MENU_TAB& tab = s_mainMenuTabs[slot];
    if (T_MENU_bInsertItem(&tab.pFirstItem, &tab.pLastItem, pItem)) ++tab.numMenuItems;
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->pSubMenuName != nullptr) {
    const S32 slot = T_MENU_s32FindSubMenu(pMsg->pSubMenuName);
    if (slot < 0) {
      log_me("menu: item %s dropped, no sub menu %s", pcTitle(pName), pcTitle(pMsg->pSubMenuName));
      return;
    }
    MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
    if (pItem == nullptr) return;
    SUB_MENU& menu = s_subMenus[slot];
    if (T_MENU_bInsertItem(&menu.pFirstItem, &menu.pLastItem, pItem)) ++menu.numMenuItems;
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->pInfoMenuName != nullptr) {
    const S32 slot = s32FindInfoMenu(pMsg->pInfoMenuName);
    if (slot < 0) {
      log_me("menu: item %s dropped, no info menu %s", pcTitle(pName), pcTitle(pMsg->pInfoMenuName));
      return;
    }
    MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
    if (pItem == nullptr) return;
    INFO_MENU_TYPE& menu = s_infoMenus[slot];
    if (T_MENU_bInsertItem(&menu.pFirstItem, &menu.pLastItem, pItem)) ++menu.numMenuItems;
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->splitType == SPLIT_QUICK_WINDOW) {
    MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
    if (pItem == nullptr) return;
    if (T_MENU_bInsertItem(&s_quickMenu.pFirstItem, &s_quickMenu.pLastItem, pItem)) ++s_quickMenu.numMenuItems;
  } else {
    const LAYER_ID eView = pMsg->view;
    if (eView == 0) {
      log_me("menu: quick-access item %s dropped, no view", pcTitle(pName));
      return;
    }
    // If the view has no quick-access menu on any side, one is created for the side given. A view
    // that already has a menu for the other side gets none.
    if (eView != USED_BY_ALL && !bAnyHotMenuForView(eView)) (void)s32CreateHotMenu(eView, pMsg->splitType);
    if (eView == USED_BY_ALL) {
      // Kept for every quick-access menu created later, also when none
      // exists yet.
      MENU_ITEM* pSaved = T_MENU_pMenuItemInitEntry(pMsg);
      if (pSaved == nullptr) return;
      if (T_MENU_bInsertItem(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem, pSaved)) {
        ++s_savedHotMenuItems.numMenuItems;
      }
    }
    BOOLEAN bReached = FALSE;
    for (HOT_MENU& menu : s_hotMenus) {
      if (menu.view == 0) continue;
      // An item for every view goes into every quick-access menu in use. Any other item goes only
      // into the menu matching both view and side.
      if (eView != USED_BY_ALL && (menu.view != eView || menu.type != pMsg->splitType)) continue;
      // Each menu gets its own allocation, so menus never share an item. A null here can come only
      // from validation, which fails on the first pass.
      MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(pMsg);
      if (pItem == nullptr) return;
      if (T_MENU_bInsertItem(&menu.pFirstItem, &menu.pLastItem, pItem)) ++menu.numMenuItems;
      bReached = TRUE;
    }
    // Example: view 4 has a menu for its left side, and an item comes for the right side. No menu
    // was created above and none matches, so the item is dropped.
    if (!bReached && eView != USED_BY_ALL) {
      log_me("menu: quick-access item %s dropped, view %d has no menu for side %d", pcTitle(pName), (int)eView,
             (int)pMsg->splitType);
    }
    T_MENU_vUpdateActiveMenuList();
  }
}

BOOLEAN T_MENU_bHandleRegistration(const GENERIC_MESSAGE* pMsg) {
  // Each command casts the message to the type its handler expects. The caller must send matching
  // command ids and layouts.
  switch (pMsg->Cmd) {
    case CMD_ID_REGISTER_MENU_TAB:
      vRegisterMenuTab((const MSG_ADD_MENU_TAB*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_MENU_ITEM:
      T_MENU_vRegisterMenuItem((const MSG_ADD_MENU_ITEM*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_SUB_MENU:
      vRegisterSubMenu((const MSG_ADD_SUB_MENU*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_HOT_MENU:
      vRegisterHotMenu((const MSG_ADD_HOT_MENU*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_INFO_MENU:
      vRegisterInfoMenu((const MSG_ADD_INFO_MENU*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_FLOATING_MENU:
      vRegisterFloatingMenu((const MSG_ADD_FLOATING_MENU*)pMsg);
      return TRUE;
    case CMD_ID_UNREGISTER_FLOATING_MENU:
      vUnregisterFloatingMenu((const MSG_REMOVE_FLOATING_MENU*)pMsg);
      return TRUE;
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
      vRegisterFloatingMenuItem((const MSG_ADD_MENU_ITEM*)pMsg);
      return TRUE;
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
      vUnregisterSingleCenteredMenu((const MSG_REMOVE_SINGLE_CENTERED_MENU*)pMsg);
      return TRUE;
    case CMD_ID_UNREGISTER_MENU_TAB:
      vUnregisterMenuTab((const MSG_REMOVE_TAB*)pMsg);
      return TRUE;
    case CMD_ID_UNREGISTER_MENU_ITEM:
      vUnregisterMenuItem((const MSG_REMOVE_MENU*)pMsg);
      return TRUE;
    // FALSE hands commands not handled here back to the caller.
    default:
      return FALSE;
  }
}

void T_MENU_vInitModel(void) {
  // Lists are freed before the arrays are zeroed. Zeroing first would lose the pointers, so the
  // items could never be freed.
  for (MENU_TAB& tab : s_mainMenuTabs) T_MENU_vFreeList(&tab.pFirstItem, &tab.pLastItem);
  for (HOT_MENU& menu : s_hotMenus) T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  for (SUB_MENU& menu : s_subMenus) T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  for (INFO_MENU_TYPE& menu : s_infoMenus) T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  for (FLOATING_MENU_TYPE& menu : s_floatingMenus) T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  for (SINGLE_CENTERED_MENU_TYPE& menu : s_singleCenteredMenus) T_MENU_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  T_MENU_vFreeList(&s_quickMenu.pFirstItem, &s_quickMenu.pLastItem);
  T_MENU_vFreeList(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem);
  memset(s_mainMenuTabs, 0, sizeof s_mainMenuTabs);
  memset(s_hotMenus, 0, sizeof s_hotMenus);
  memset(s_subMenus, 0, sizeof s_subMenus);
  memset(s_infoMenus, 0, sizeof s_infoMenus);
  memset(s_floatingMenus, 0, sizeof s_floatingMenus);
  memset(s_singleCenteredMenus, 0, sizeof s_singleCenteredMenus);
  memset(&s_quickMenu, 0, sizeof s_quickMenu);
  memset(&s_savedHotMenuItems, 0, sizeof s_savedHotMenuItems);
  // The search bounds go back to 0 along with the zeroed slots, so the next registrations start
  // from slot 0.
  s_lastTabIndex = 0;
  s_SubMenuIndex = 0;
  s_InfoMenuIndex = 0;
}
