// The Network tab and the screens of the Ethernet task: the full-screen
// source table, the unit name editor and the answer keys of the source
// dialogs. Keys arrive on the Ethernet task (mailbox 45); the draw
// callbacks run on the view task; both hold the lists' lock.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "data/icons.h"
#include "source/common/key_types.h"
#include "source/common/menu_types.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navedit/t_nav_edit.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu_draw.h"
#include "source/ui/u_menu.h"
#include "source/ui/u_menu_controls.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"
#include "source/unitnet/t_ethernet_sources.h"

namespace {

// The status tab's number, kept apart from the source tabs 0-8. It takes its own case in the tab
// label switch, so it is none of 0, 1, 2, 3 or 8.
constexpr U32 STATUS_TAB = ETH_STATUS_TAB;
// The index of the name's last character: the editor's positions run 0-11, twelve characters in
// all.
constexpr S32 NAME_LAST = 11;

// These texts are picked with the language from u32Language(). "Adv." names both advanced tabs (1
// and 2), and the T1-T4 short forms label the temperature tabs that are not active.
ETHERNET_TEXT(Network, "Network");
ETHERNET_TEXT(Unit_Name, "Unit Name");
ETHERNET_TEXT(Network_Source_Setup, "Network Source Setup");
ETHERNET_TEXT(Share_Waypoints, "Share Waypoints");
ETHERNET_TEXT(Off, "Off");
ETHERNET_TEXT(On, "On");
ETHERNET_TEXT(Yes, "Yes");
ETHERNET_TEXT(No, "No");
ETHERNET_TEXT(Save, "Save");
ETHERNET_TEXT(Name, "Name");
ETHERNET_TEXT(Confirm, "Confirm:");
ETHERNET_TEXT(Save_Changes, "Save Changes?");
ETHERNET_TEXT(Model_lc, "Model");
ETHERNET_TEXT(Type, "Type");
ETHERNET_TEXT(Fix, "Fix");
ETHERNET_TEXT(Source, "Source");
ETHERNET_TEXT(Sonar, "Sonar");
ETHERNET_TEXT(Tab_2D, "2D");
ETHERNET_TEXT(Tab_Adv, "Adv.");
ETHERNET_TEXT(Three_Sixty, "360");
ETHERNET_TEXT(Temp_1, "Temp.1");
ETHERNET_TEXT(Temp_2, "Temp.2");
ETHERNET_TEXT(Temp_3, "Temp.3");
ETHERNET_TEXT(Temp_4, "Temp.4");
ETHERNET_TEXT(T1, "T1");
ETHERNET_TEXT(T2, "T2");
ETHERNET_TEXT(T3, "T3");
ETHERNET_TEXT(T4, "T4");
ETHERNET_TEXT(GPS, "GPS");
ETHERNET_TEXT(Status, "Status");

// The Share Waypoints selector shows Off and On and writes 0 and 1 to SEND, taking the two arrays
// pairwise by index.
const DB_TEXT_RECORD s_apShareChoices[2] = {Off, On};
const U32 s_au32ShareValues[2] = {0, 1};
// Index 0-3 stands for temperature tabs 4-7. The long label goes on the active tab and the short
// one on the rest.
const DB_TEXT_RECORD s_apTempLong[4] = {Temp_1, Temp_2, Temp_3, Temp_4};
const DB_TEXT_RECORD s_apTempShort[4] = {T1, T2, T3, T4};

// The order matters: the values 1-3 are the unit name editor and 4-5 the source table. Code tests
// ">= TAB_SELECT" for the table and the range 1-3 for the editor.
enum ETH_MENU_STATE : U32 {
  ETH_MENU_NONE = 0,
  UNIT_EDIT_NONE = 1,
  UNIT_EDIT_NAME = 2,
  UNIT_EDIT_SAVE = 3,
  TAB_SELECT = 4,
  NET_SOURCE_SELECT = 5,
  NET_SOURCE_SAVE = 6,
};
// Kept apart from the menu state: a source dialog can be up over either screen or over no screen
// at all.
enum NET_DIALOG_STATE : U32 { NET_DIALOG_HIDDEN = 0, NET_DIALOG_SHOWN = 1 };

// activeTab is the tab lit in the strip. pActiveItem is the entry lit in that tab's list; while
// the cursor is in the strip it holds the list head. bKeysRegistered mirrors the keyboard
// registration so that it is never done or undone twice.
struct ETH_NET_SETUP_MENU_CTRL {
  ETH_MENU_STATE eEthMenuState;
  NET_DIALOG_STATE eNetDialogState;
  U32 activeTab;
  NETSOURCE_ITEM* pActiveItem;
  BOOLEAN bKeysRegistered;
};

// sName is the name being edited and sSavedName the name as read at open, which is restored on a
// discard. nLang fixes the character alphabet at open. bNameChanged is set by any up or down on a
// character. bConfirm is true while the Save Changes box is up.
struct ETH_UNIT_NAME_MENU_CTRL {
  S32 nPosition;
  U32 nIndex;
  char sName[13];
  char sSavedName[13];
  U32 nLang;
  BOOLEAN bNameChanged;
  BOOLEAN bConfirm;
};

// Starts with no screen open, no dialog up and the status tab lit.
ETH_NET_SETUP_MENU_CTRL s_menu{ETH_MENU_NONE, NET_DIALOG_HIDDEN, STATUS_TAB, nullptr, FALSE};
ETH_UNIT_NAME_MENU_CTRL unitNameMenuCtrl{};
// The first status row shown. With eight rows to scroll and seven shown, it stays at 0 or 1.
U8 s_u8StatusTopItem = 0;
// Seven status rows are listed, but the list scrolls as though it had
// eight: the last scroll shows one empty row.
const U8 s_u8StatusTotalItems = 8;
// Recomputed on every table draw; true only on the status tab.
BOOLEAN s_bScroll = FALSE;
// True between a registration of the Network tab and its removal. It keeps a removal from running
// twice and makes the registration trace print only the first time.
BOOLEAN s_bTabRegistered = FALSE;

// The tabs listed in the status tab, with their labels.
const U32 s_au32StatusTabs[7] = {0, 1, 4, 5, 6, 7, 8};

// This is the same recursive lock the source dialogs take, so menu and dialog state change
// together. Being recursive, it lets a holder call other functions here that take it again, such
// as the key handler closing the screens.
std::recursive_mutex& lock() { return ETHERNET_NetDialogLock(); }

U32 u32Language(void) { return T_ETHERNET_u32Language(); }

// entry is an index into the colour table, not a colour.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// The good or bad key click, given as a signal on its semaphore.
void vClick(bool bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

bool bMenuOpen(void) { return s_menu.eEthMenuState != ETH_MENU_NONE; }
bool bDialogUp(void) { return s_menu.eNetDialogState == NET_DIALOG_SHOWN; }

// The keys follow the menu and dialog states.
void vKeyRegistration(void) {
  // Both a screen and a dialog count here, so closing a screen while a dialog is up keeps the
  // keys.
  const bool wanted = bMenuOpen() || bDialogUp();
  if (wanted && !s_menu.bKeysRegistered) {
    (void)U_KEYBOARD_bRegisterKeys(M_ETHERNET, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    (void)U_KEYBOARD_bRegisterKeys(M_ETHERNET, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    s_menu.bKeysRegistered = TRUE;
  } else if (!wanted && s_menu.bKeysRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_ETHERNET, 0xFFEF);
    (void)U_KEYBOARD_bUnregisterKeys(M_ETHERNET, KEY_MASK_CURSOR);
    s_menu.bKeysRegistered = FALSE;
  }
}

// The lit entry's place in the active tab's list, counting from 0. It gives -1 when the entry is
// null or not in that list; only the traces and the screen snapshot use it.
int nIndexOf(const NETSOURCE_ITEM* pItem) {
  int n = 0;
  for (const NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)s_menu.activeTab); e != nullptr; e = e->pNextItem, ++n)
    if (e == pItem) return n;
  return -1;
}

// Three forms of trace: the table (the entry only while in the list), the name editor, or no
// screen.
void vTrace(const char* pcWhat) {
  if (s_menu.eEthMenuState >= TAB_SELECT) {
    log_me("ETHERNET: %s: table tab %u entry %d top %u", pcWhat, s_menu.activeTab,
           s_menu.eEthMenuState == NET_SOURCE_SELECT ? nIndexOf(s_menu.pActiveItem) : -1, s_u8StatusTopItem);
  } else if (s_menu.eEthMenuState != ETH_MENU_NONE) {
    const ETH_UNIT_NAME_MENU_CTRL& u = unitNameMenuCtrl;
    log_me("ETHERNET: %s: unit name \"%.12s\" state %u position %d%s%s", pcWhat, u.sName, s_menu.eEthMenuState,
           u.nPosition, u.bNameChanged ? " changed" : "", u.bConfirm ? " confirm" : "");
  } else {
    log_me("ETHERNET: %s: no menu", pcWhat);
  }
}

// Only tabs 0-8 have a list; any other tab, the status tab among them, gives null. So the strip
// cursor there has no entry to go down into.
NETSOURCE_ITEM* psHead(U32 tab) { return tab < 9 ? T_ETHERNET_psListHead((U8)tab) : nullptr; }

// The next or previous shown tab, round the ends.
U32 u32NextShownTab(U32 tab, int step) {
  for (U32 k = 0; k < ETH_SOURCE_TABS; ++k) {
    tab = (U32)(((int)tab + step + (int)ETH_SOURCE_TABS) % (int)ETH_SOURCE_TABS);
    if (T_ETHERNET_bTabShown((U8)tab)) return tab;
  }
  return tab;
}

// Lighting a tab puts its list head under the cursor, so a later SOUTH enters the list at its
// first entry.
void vHighlightTab(U32 tab) {
  s_menu.activeTab = tab;
  s_menu.pActiveItem = psHead(tab);
}

// A temperature entry is toggled, while any other kind is selected. Nothing happens with no entry
// lit or on a tab with no list, and the result picks the key click.
bool bChooseHighlighted(void) {
  NETSOURCE_ITEM* e = s_menu.pActiveItem;
  if (e == nullptr || s_menu.activeTab >= 9) return false;
  if (e->eType == TEMP_SOURCE) return T_ETHERNET_bToggleNetSource((S32)s_menu.activeTab, e) != FALSE;
  return T_ETHERNET_bSelectNetSource((S32)s_menu.activeTab, e, TRUE) != FALSE;
}

// ------------------------------------------------------------ the source table keys

void vTableKey(const MSG_KEY_CHANGE* k) {
  const bool select = s_menu.eEthMenuState == NET_SOURCE_SELECT;
  if (k->key == KEY_MASK_EXIT) {
    if (select) {
      s_menu.eEthMenuState = TAB_SELECT;
      s_menu.pActiveItem = psHead(s_menu.activeTab);
    } else {
      T_ETHERNET_vRemoveEthMenus();
    }
    vClick(true);
    return;
  }
  if (k->key == KEY_MASK_INFO) {
    vClick(select && bChooseHighlighted());
    return;
  }
  if (k->key != KEY_MASK_CURSOR) {
    vClick(false);
    return;
  }
  switch (k->cursor) {
    case CURSOR_NORTH:
      if (select) {
        // NORTH from the first entry leaves the list for the strip and puts the list head back
        // under the cursor.
        if (s_menu.pActiveItem != nullptr && s_menu.pActiveItem->pPrevItem != nullptr) {
          s_menu.pActiveItem = s_menu.pActiveItem->pPrevItem;
        } else {
          s_menu.eEthMenuState = TAB_SELECT;
          s_menu.pActiveItem = psHead(s_menu.activeTab);
        }
        vClick(true);
      } else if (s_menu.activeTab == STATUS_TAB && s_u8StatusTopItem > 0) {
        --s_u8StatusTopItem;
        vClick(true);
      } else {
        vClick(false);
      }
      break;
    // In the list, EAST chooses the lit entry. In the strip, EAST moves to the next shown tab.
    case CURSOR_EAST:
      if (select) {
        vClick(bChooseHighlighted());
      } else {
        vHighlightTab(u32NextShownTab(s_menu.activeTab, +1));
        vClick(true);
      }
      break;
    case CURSOR_SOUTH:
      if (select) {
        if (s_menu.pActiveItem != nullptr && s_menu.pActiveItem->pNextItem != nullptr) {
          s_menu.pActiveItem = s_menu.pActiveItem->pNextItem;
          vClick(true);
        } else {
          vClick(false);
        }
      } else if (s_menu.pActiveItem != nullptr) {
        s_menu.eEthMenuState = NET_SOURCE_SELECT;
        vClick(true);
      } else if (s_menu.activeTab == STATUS_TAB && s_u8StatusTotalItems >= 8 &&
                 s_u8StatusTopItem < s_u8StatusTotalItems - 7) {
        ++s_u8StatusTopItem;
        vClick(true);
      } else {
        vClick(false);
      }
      break;
    case CURSOR_WEST:
      // WEST in the list does nothing; only NORTH from the first entry or EXIT leaves it.
      if (select) {
        vClick(false);
      } else {
        vHighlightTab(u32NextShownTab(s_menu.activeTab, -1));
        vClick(true);
      }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ the unit name editor keys

void vShowBox(void) {
  s_menu.eEthMenuState = UNIT_EDIT_SAVE;
  unitNameMenuCtrl.bConfirm = TRUE;
}

// Clears the flags before the write. It copies the twelve characters with a terminator, since a
// full name has no zero in sName. Then it writes the unit's name keys, renames this unit's own
// sources to match and closes the editor.
void vSaveUnitName(void) {
  ETH_UNIT_NAME_MENU_CTRL& u = unitNameMenuCtrl;
  u.bConfirm = FALSE;
  u.bNameChanged = FALSE;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SSET"), TRUE, P_NORMAL);
  char name[13];
  memcpy(name, u.sName, 12);
  name[12] = '\0';
  T_ETHERNET_vWriteNameKeys(THIS_UNIT_NAME, name, P_NORMAL);
  ETHERNET_vRenameOwnSources();
  log_me("ETHERNET: unit name saved \"%s\"", name);
  T_ETHERNET_vRemoveEthMenus();
}

// EXIT with the box up gets the bad click, since the box is answered only by EAST (save) or WEST
// (discard). Otherwise EXIT raises the box when the name changed and closes when it did not.
void vNameKey(const MSG_KEY_CHANGE* k) {
  ETH_UNIT_NAME_MENU_CTRL& u = unitNameMenuCtrl;
  const ETH_MENU_STATE state = s_menu.eEthMenuState;
  if (k->key == KEY_MASK_EXIT) {
    if (state == UNIT_EDIT_SAVE && u.bConfirm) {
      vClick(false);
      return;
    }
    if (u.bNameChanged) vShowBox();
    else T_ETHERNET_vRemoveEthMenus();
    vClick(true);
    return;
  }
  if (k->key != KEY_MASK_CURSOR) {
    vClick(false);
    return;
  }
  // The position is clamped to 0-11, so the reference never goes past sName[11]. Only
  // UNIT_EDIT_NAME changes the character it refers to.
  char& c = u.sName[std::clamp<S32>(u.nPosition, 0, NAME_LAST)];
  switch (k->cursor) {
    case CURSOR_NORTH:
      // The next character in the alphabet of the language taken when the editor opened.
      if (state == UNIT_EDIT_NAME) {
        c = T_NAV_cNextCharInAlphabet(u.nLang, c);
        u.bNameChanged = TRUE;
      } else if (state == UNIT_EDIT_SAVE) {
        // The box, when up, stays with the "Save" button.
        if (u.bConfirm) {
          vClick(false);
          return;
        }
        // NORTH from the Save button, with no box, goes up to the Name row.
        s_menu.eEthMenuState = UNIT_EDIT_NONE;
      } else {
        vClick(false);
        return;
      }
      vClick(true);
      break;
    case CURSOR_SOUTH:
      if (state == UNIT_EDIT_NAME) {
        c = T_NAV_cPrevCharInAlphabet(u.nLang, c);
        u.bNameChanged = TRUE;
      } else if (state == UNIT_EDIT_NONE) {
        s_menu.eEthMenuState = UNIT_EDIT_SAVE;
      } else {
        vClick(false);
        return;
      }
      vClick(true);
      break;
    case CURSOR_EAST:
      // EAST from the Name row enters the field at its first character.
      if (state == UNIT_EDIT_NONE) {
        u.nPosition = 0;
        s_menu.eEthMenuState = UNIT_EDIT_NAME;
      } else if (state == UNIT_EDIT_NAME) {
        // EAST past the last character leaves the field for the Save button: position 11 becomes
        // 12, which is past 11, so it resets to 0.
        if (++u.nPosition > NAME_LAST) {
          u.nPosition = 0;
          s_menu.eEthMenuState = UNIT_EDIT_SAVE;
        }
      } else if (u.bNameChanged) {
        vSaveUnitName();
      } else {
        T_ETHERNET_vRemoveEthMenus();
      }
      vClick(true);
      break;
    case CURSOR_WEST:
      if (state == UNIT_EDIT_NAME) {
        // WEST from the first character leaves the field for the Name row.
        if (--u.nPosition < 0) {
          u.nPosition = 0;
          s_menu.eEthMenuState = UNIT_EDIT_NONE;
        }
      } else if (state == UNIT_EDIT_SAVE && u.bConfirm) {
        memcpy(u.sName, u.sSavedName, 12);
        u.bNameChanged = FALSE;
        u.bConfirm = FALSE;
        T_ETHERNET_vRemoveEthMenus();
      } else {
        vClick(false);
        return;
      }
      vClick(true);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ drawing helpers

void vText(BITMAP* b, U32 entry, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, colour(entry), &at, f, text);
}

S32 s32Width(const FONT_DEF* f, const char* text) { return (S32)G_STRING_u32GetWidth(f, text); }

// centre is the text's middle. Text 40 pixels wide at centre 177 starts at 157.
void vTextCentred(BITMAP* b, U32 entry, const FONT_DEF* f, S32 centre, S32 y, const char* text) {
  vText(b, entry, f, centre - s32Width(f, text) / 2, y, text);
}

void vHLine(BITMAP* b, U32 entry, S32 x0, S32 x1, S32 y) {
  G_LINE_vDraw(b, colour(entry), POINT{(PIXEL)x0, (PIXEL)y}, POINT{(PIXEL)x1, (PIXEL)y});
}

void vVLine(BITMAP* b, U32 entry, S32 x, S32 y0, S32 y1) {
  G_LINE_vDraw(b, colour(entry), POINT{(PIXEL)x, (PIXEL)y0}, POINT{(PIXEL)x, (PIXEL)y1});
}

void vRounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  G_BOX_vDrawRounded(b, colour(entry), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, (U32)h, r);
}

void vRoundedFilled(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  G_BOX_vDrawRoundedFilled(b, colour(entry), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, (U32)h, r);
}

// A cell text on one line, or on two when it is as wide as the limit.
void vCellText(BITMAP* b, U32 ink, const FONT_DEF* f, S32 x, bool centred, S32 rowBottom, const char* text,
               bool twoLines) {
  auto put = [&](S32 y, const char* t) {
    if (centred) vTextCentred(b, ink, f, x, y, t);
    else vText(b, ink, f, x, y, t);
  };
  if (!twoLines) {
    put(rowBottom + 17, text);
    return;
  }
  char line1[64], line2[64];
  // The text is split at a space near its middle, and the caller decides whether it needs two
  // lines.
  T_ETHERNET_vBreakASCIIStringInTwo(text, line1, line2);
  put(rowBottom + 30, line1);
  put(rowBottom + 5, line2);
}

// The default case is for tabs 4-7 only, indexed as tab - 4. The active temperature tab takes the
// long label.
const char* pcTabLabel(U32 tab, U32 lang) {
  switch (tab) {
    case 0: return Tab_2D[lang];
    case 1:
    case 2: return Tab_Adv[lang];
    case 3: return Three_Sixty[lang];
    case 8: return GPS[lang];
    case STATUS_TAB: return Status[lang];
    default: return tab == s_menu.activeTab ? s_apTempLong[tab - 4][lang] : s_apTempShort[tab - 4][lang];
  }
}

// The 360 tab takes the GPS label's width. Every temperature tab not active takes the width of
// "T2", so all of them are equal, and gets 6 pixels less padding than the other tabs.
S32 s32TabWidth(const FONT_DEF* f, U32 tab, U32 lang) {
  const S32 space = s32Width(f, " ");
  if (tab == 3) return s32Width(f, GPS[lang]) + space + 4;
  if (tab >= 4 && tab <= 7) {
    const char* label = tab == s_menu.activeTab ? pcTabLabel(tab, lang) : T2[lang];
    return s32Width(f, label) + space - 2;
  }
  return s32Width(f, pcTabLabel(tab, lang)) + space + 4;
}

// The tab strip: the status tab first, then the shown source tabs.
void vDrawTabs(BITMAP* b, const FONT_DEF* f, U32 lang, S32* pActiveX, S32* pActiveW) {
  S32 x = 80;
  auto one = [&](U32 tab) {
    const S32 w = s32TabWidth(f, tab, lang);
    const bool active = tab == s_menu.activeTab;
    vRoundedFilled(b, active ? 64 : 65, x, 530, w, 36, 4);
    vRounded(b, 67, x, 530, w, 36, 4);
    vTextCentred(b, 67, f, x + w / 2, 538, pcTabLabel(tab, lang));
    if (active) {
      *pActiveX = x;
      *pActiveW = w;
    }
    x += w;
  };
  one(STATUS_TAB);
  for (U32 tab = 0; tab < 9; ++tab)
    if (T_ETHERNET_bTabShown((U8)tab)) one(tab);
}

// The check icon is centred in the 49-pixel row. An icon 21 high sits at rowBottom + (49 - 21) / 2
// = rowBottom + 14.
void vDrawCheck(BITMAP* b, S32 rowBottom, bool chosen) {
  const ICON* icon = chosen ? &downrigger_check_icon : &downrigger_empty_icon;
  G_ICON_vPut(b, icon, POINT{(PIXEL)665, (PIXEL)(rowBottom + (49 - (S32)icon->nHeight) / 2)});
}

// The first entry's row has its bottom at 449, and each next row is 49 lower. Offline entries are
// drawn in grey (entry 34). The columns follow the tab's kind: sonar (0-3) and GPS (8) have two
// centred cells, and a temperature tab has one left-aligned cell. A cell goes to two lines once
// its width reaches that column's limit.
void vDrawEntries(BITMAP* b, const FONT_DEF* small, U32 tab) {
  S32 bottom = 449;
  const S32 space = s32Width(small, " ");
  for (const NETSOURCE_ITEM* e = psHead(tab); e != nullptr; e = e->pNextItem, bottom -= 49) {
    // Only while the cursor is in the list does the lit entry get the highlight bar and the arrow.
    const bool highlighted = s_menu.eEthMenuState == NET_SOURCE_SELECT && e == s_menu.pActiveItem;
    if (highlighted) {
      G_BOX_vDrawFilled(b, colour(64), POINT{87, (PIXEL)bottom}, 626, 49);
      // A small arrow at the right end.
      for (S32 i = 0; i < 5; ++i) vVLine(b, 68, 704 + i, bottom + 20 + i, bottom + 28 - i);
    }
    vHLine(b, 67, 87, 713, bottom);
    const U32 ink = e->bGrayed ? 34 : 68;
    vCellText(b, ink, small, 177, true, bottom, e->sourceName, false);
    vCellText(b, ink, small, 341, true, bottom, e->modelStr, false);
    if (tab <= 3) {
      vCellText(b, ink, small, 489, true, bottom, e->col3Str, s32Width(small, e->col3Str) >= 157);
      vCellText(b, ink, small, 615, true, bottom, e->col4Str, s32Width(small, e->col4Str) + space >= 99);
    } else if (tab == 8) {
      vCellText(b, ink, small, 468, true, bottom, e->col3Str, s32Width(small, e->col3Str) >= 114);
      vCellText(b, ink, small, 594, true, bottom, e->col4Str, s32Width(small, e->col4Str) >= 128);
    } else {
      vCellText(b, ink, small, 427, false, bottom, e->col3Str,
                s32Width(small, e->col3Str) + (S32)downrigger_check_icon.nWidth >= 309);
    }
    vDrawCheck(b, bottom, e->bSelected != FALSE);
  }
}

// Always draws seven rows, shading every other one. A row index of 7 or more is left empty, which
// is the blank last row when the top is 1. A tab whose saved source is missing or offline is
// greyed, and only temperature rows show a third column.
void vDrawStatus(BITMAP* b, const FONT_DEF* small, U32 lang, S32 tableBottom) {
  S32 bottom = 449;
  S32 last = bottom;
  for (U32 row = s_u8StatusTopItem, shown = 0; shown < 7; ++row, ++shown, bottom -= 49) {
    if (shown % 2 == 0) G_BOX_vDrawFilled(b, colour(72), POINT{94, (PIXEL)bottom}, 612, 49);
    vHLine(b, 67, 94, 706, bottom);
    last = bottom;
    if (row >= 7) continue;
    const U32 tab = s_au32StatusTabs[row];
    const char* label = tab == 0 ? Sonar[lang] : tab == 1 ? Tab_Adv[lang] : tab == 8 ? GPS[lang] : s_apTempLong[tab - 4][lang];
    const NETSOURCE_ITEM* saved = T_ETHERNET_psSavedItem((U8)tab);
    const U32 ink = saved == nullptr || saved->bGrayed ? 34 : 68;
    vText(b, ink, small, 101, bottom + 17, label);
    if (saved == nullptr) continue;
    vText(b, ink, small, 277, bottom + 17, saved->sourceName);
    if (tab >= 4 && tab <= 7) vText(b, ink, small, 467, bottom + 17, saved->col3Str);
  }
  // The divider starts 37 below the last row's bottom but not below the table's bottom. The last
  // row's bottom is 449 - 6 × 49 = 155; 155 - 37 = 118, and with the scroll lift of 17 the table
  // bottom is 120, so the divider starts at 120.
  const S32 from = last - 37 > tableBottom ? last - 37 : tableBottom;
  vVLine(b, 69, 270, from, 501);
}

}  // namespace

// ------------------------------------------------------------ the Network tab

void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable) {
  if (bNetworkEnable) {
    // When the tab cannot be registered, none of its menu items are registered either.
    if (!U_MENU_bRegisterTab(Network, NETWORK_TAB_PRIORITY, &NetworkTab_icon, M_BASIC)) return;
    (void)U_MENU_bRegisterMainActionMenu(Unit_Name, Network, MENU_UNIT_NAME, &T_ETHERNET_vUnitNameSetup, FALSE,
                                         M_BASIC);
    (void)U_MENU_bRegisterMainActionMenu(Network_Source_Setup, Network, MENU_NETWORK_SOURCE_SETUP,
                                         &T_ETHERNET_vNetworkSourceSetup, FALSE, M_BASIC);
    (void)U_MENU_bRegisterMainSelectorMenu(Share_Waypoints, Network, MENU_SHARE_NAVIGATION_DATA, FCID("SEND"), 2,
                                           s_apShareChoices, s_au32ShareValues, M_BASIC);
    // The trace prints only on the first registration; calling this again re-registers the items
    // but logs nothing.
    if (!s_bTabRegistered) log_me("ETHERNET: Network tab registered");
    s_bTabRegistered = TRUE;
    return;
  }
  // Removal runs only after a registration, so repeated disable calls do nothing.
  if (!s_bTabRegistered) return;
  (void)U_MENU_bUnregisterMainMenuItem(Unit_Name, Network);
  (void)U_MENU_bUnregisterMainMenuItem(Network_Source_Setup, Network);
  (void)U_MENU_bUnregisterMainMenuItem(Share_Waypoints, Network);
  (void)U_MENU_bUnregisterTab(Network);
  s_bTabRegistered = FALSE;
  log_me("ETHERNET: Network tab removed");
}

BOOLEAN ETHERNET_bNetworkTabRegistered(void) { return s_bTabRegistered; }

// ------------------------------------------------------------ opening and closing

void T_ETHERNET_vNetworkSourceSetup(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  // Does nothing while any screen is open, the unit name editor among them. The source dialogs
  // call this with the lock already held, which the recursive lock allows.
  if (bMenuOpen()) return;
  s_menu.eEthMenuState = TAB_SELECT;
  vKeyRegistration();
  (void)U_VIEW_bRegisterLayer(&T_ETHERNET_vDrawNetSourceMenu, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  // The table always opens on the status tab, with the cursor in the strip.
  vHighlightTab(STATUS_TAB);
  T_ETHERNET_vTakeSavedKeys();
  vClick(true);
  vTrace("open");
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vUnitNameSetup(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  ETH_UNIT_NAME_MENU_CTRL& u = unitNameMenuCtrl;
  // Both buffers are zeroed first so that positions past the saved name's end stay zero; the
  // editor draws those as empty boxes. Unlike the source table, this opens even if another screen
  // is open.
  memset(u.sName, 0, sizeof u.sName);
  memset(u.sSavedName, 0, sizeof u.sSavedName);
  T_ETHERNET_vGetUnitName(u.sSavedName, THIS_UNIT_NAME);
  memcpy(u.sName, u.sSavedName, 12);
  s_menu.eEthMenuState = UNIT_EDIT_NONE;
  u.nPosition = 0;
  u.bConfirm = FALSE;
  // A close by the defaults leaves the changed flag: EXIT then asks to
  // save a name nobody changed. The editor starts unchanged.
  u.bNameChanged = FALSE;
  // The alphabet the up and down keys step through is fixed here for the whole edit.
  u.nLang = u32Language();
  vKeyRegistration();
  (void)U_VIEW_bRegisterLayer(&T_ETHERNET_vDrawEditUnitName, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  vClick(true);
  vTrace("open");
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vRemoveEthMenus(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  // The state is set before the key registration, so the keys go only if no dialog is up.
  s_menu.eEthMenuState = ETH_MENU_NONE;
  vKeyRegistration();
  (void)U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void ETHERNET_vDialogShown(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  // A second dialog raised while one is up changes nothing here; the confirm layer draws whichever
  // tab's dialog is lowest.
  if (bDialogUp()) return;
  s_menu.eNetDialogState = NET_DIALOG_SHOWN;
  vKeyRegistration();
  (void)U_VIEW_bRegisterLayer(&T_ETHERNET_vDrawDialogMenu, ETHERNET_CONFIRM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void ETHERNET_vDialogsHidden(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  // Does nothing when no dialog is up, so the dialog draw can call it on every frame that finds
  // none shown.
  if (!bDialogUp()) return;
  s_menu.eNetDialogState = NET_DIALOG_HIDDEN;
  vKeyRegistration();
  (void)U_VIEW_bUnRegisterLayer(ETHERNET_CONFIRM_LAYER);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ------------------------------------------------------------ keys

BOOLEAN T_ETHERNET_bHandleKey(const MSG_KEY_CHANGE* pKey) {
  // Only key-down messages are handled.
  if (pKey == nullptr || pKey->state != KEY_DOWN) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(lock());
  // A cursor key that is not one of the four directions is left to other handlers.
  if (pKey->key == KEY_MASK_CURSOR && pKey->cursor != CURSOR_NORTH && pKey->cursor != CURSOR_EAST &&
      pKey->cursor != CURSOR_SOUTH && pKey->cursor != CURSOR_WEST)
    return FALSE;
  // A dialog up takes every key but INFO. EXIT or WEST answers no and EAST answers yes, and INFO
  // falls through to the screen under it.
  if (bDialogUp() && pKey->key != KEY_MASK_INFO) {
    if (pKey->key == KEY_MASK_EXIT || (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_WEST)) {
      vClick(true);
      T_ETHERNET_vHandleNetworkDialog(FALSE);
    } else if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_EAST) {
      vClick(true);
      T_ETHERNET_vHandleNetworkDialog(TRUE);
    } else {
      vClick(false);
    }
    vTrace("dialog key");
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  switch (s_menu.eEthMenuState) {
    case ETH_MENU_NONE:
      // With no screen but a dialog's keys registered, EXIT still closes. North, south and
      // non-cursor keys click bad, while east and west are taken without a click.
      if (pKey->key == KEY_MASK_EXIT) {
        T_ETHERNET_vRemoveEthMenus();
        vClick(true);
      } else if (pKey->key != KEY_MASK_CURSOR || pKey->cursor == CURSOR_NORTH || pKey->cursor == CURSOR_SOUTH) {
        vClick(false);
      }
      break;
    case UNIT_EDIT_NONE:
    case UNIT_EDIT_NAME:
    case UNIT_EDIT_SAVE: vNameKey(pKey); break;
    case TAB_SELECT:
    case NET_SOURCE_SELECT: vTableKey(pKey); break;
    default: vClick(false); break;
  }
  vTrace("key");
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// When a list entry is replaced, the lit entry follows it so the cursor keeps pointing into the
// list.
void ETHERNET_vMenuItemReplaced(const NETSOURCE_ITEM* pOld, NETSOURCE_ITEM* pNew) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  if (s_menu.pActiveItem == pOld) s_menu.pActiveItem = pNew;
}

// Closes any screen and drops a shown dialog's layer. The dialogs' own shown flags are not touched
// here.
void ETHERNET_vCloseMenusForDefaults(void) {
  std::lock_guard<std::recursive_mutex> hold(lock());
  if (bMenuOpen()) T_ETHERNET_vRemoveEthMenus();
  ETHERNET_vDialogsHidden();
}

// ------------------------------------------------------------ text

void T_ETHERNET_vBreakASCIIStringInTwo(const char* pcIn, char* pcLine1, char* pcLine2) {
  // The space nearest the middle is looked for in this order: the middle, the one after it, then
  // further out on both sides by turns. "Advanced Sonar Source" (21 characters, middle 10) checks
  // 10, 11, 9, 12 and then finds the space at 8, giving "Advanced" and "Sonar Source". With no
  // space, the whole text goes on the first line and the second is empty, so pcLine1 must hold the
  // whole text.
  const int n = (int)strlen(pcIn);
  const int middle = n / 2;
  // The middle, the one after, then further out on both sides by turns.
  for (int d = 0;; ++d) {
    const int left = middle - d, right = middle + 1 + d;
    if (left < 0 && right >= n) break;
    for (int at : {left, right}) {
      if (at < 0 || at >= n || pcIn[at] != ' ') continue;
      memcpy(pcLine1, pcIn, (size_t)at);
      pcLine1[at] = '\0';
      strcpy(pcLine2, pcIn + at + 1);
      return;
    }
  }
  strcpy(pcLine1, pcIn);
  pcLine2[0] = '\0';
}

// ------------------------------------------------------------ drawing

void T_ETHERNET_vDrawNetSourceMenu(BITMAP* b, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  // Nothing is drawn before the bitmap and both fonts exist.
  if (b == nullptr || big == nullptr || small == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(lock());
  // This layer draws only while the source table is open.
  if (s_menu.eEthMenuState < TAB_SELECT) return;
  const U32 lang = u32Language();
  const U32 tab = s_menu.activeTab;
  s_bScroll = tab == STATUS_TAB && s_u8StatusTotalItems >= 8 ? TRUE : FALSE;
  // With the scroll tab drawn, the frames start 17 pixels higher up from the bottom and shrink by
  // as much.
  const S32 lift = s_bScroll ? 17 : 0;
  if (s_bScroll) {
    // "More up" shows when the top row is past 0. "More down" shows while top + 7 is less than 8,
    // so only at the top.
    T_MENU_vDrawMoreDownTab(b, POINT{645, 105}, 43, s_u8StatusTopItem > 0 ? TRUE : FALSE,
                            s_u8StatusTopItem + 7 < s_u8StatusTotalItems ? TRUE : FALSE, FALSE, TRUE);
  }
  vRoundedFilled(b, 64, 79, 100 + lift, 642, 499 - lift, 3);
  vRounded(b, 67, 80, 564, 640, 34, 2);
  vRounded(b, 67, 81, 565, 638, 32, 2);
  vTextCentred(b, 67, big, (S32)b->pixels_wide / 2, 572, Network_Source_Setup[lang]);
  vRounded(b, 67, 80, 101 + lift, 640, 465 - lift, 2);
  vRounded(b, 67, 81, 102 + lift, 638, 463 - lift, 2);
  vRoundedFilled(b, 65, 82, 103 + lift, 636, 461 - lift, 2);
  S32 activeX = 80, activeW = 0;
  vDrawTabs(b, big, lang, &activeX, &activeW);
  G_BOX_vDraw(b, colour(67), POINT{80, (PIXEL)(101 + lift)}, 640, (U32)(432 - lift));
  G_BOX_vDraw(b, colour(67), POINT{81, (PIXEL)(102 + lift)}, 638, (U32)(430 - lift));
  G_BOX_vDraw(b, colour(65), POINT{82, (PIXEL)(103 + lift)}, 636, (U32)(428 - lift));
  // The active tab runs into the table.
  vHLine(b, 64, activeX + 1, activeX + activeW - 2, 531);
  vHLine(b, 64, activeX + 1, activeX + activeW - 2, 532);
  vHLine(b, 67, 87, 713, 501);
  vHLine(b, 67, 87, 713, 502);
  const S32 tableBottom = 103 + lift;
  // The status tab shows a single "Source" heading and its own rows instead of the source columns.
  if (tab == STATUS_TAB) {
    vText(b, 68, small, 277, 509, Source[lang]);
    vDrawStatus(b, small, lang, tableBottom);
    return;
  }
  vTextCentred(b, 68, small, 175, 509, Name[lang]);
  vTextCentred(b, 68, small, 341, 509, Model_lc[lang]);
  vVLine(b, 69, 270, 108, 501);
  vVLine(b, 69, 413, 108, 501);
  if (tab <= 3) {
    G_ICON_vPut(b, &trans_icon, POINT{(PIXEL)(489 - trans_icon.nWidth / 2), 504});
    G_ICON_vPut(b, &beam_icon, POINT{(PIXEL)(615 - beam_icon.nWidth / 2), 504});
    vVLine(b, 69, 566, 108, 501);
  } else if (tab == 8) {
    vTextCentred(b, 68, small, 468, 509, Type[lang]);
    vTextCentred(b, 68, small, 594, 509, Fix[lang]);
    vVLine(b, 69, 523, 108, 501);
  } else {
    vTextCentred(b, 68, small, (413 + 713) / 2, 509, Source[lang]);
  }
  vDrawEntries(b, small, tab);
}

void T_ETHERNET_vDrawEditUnitName(BITMAP* b, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (b == nullptr || big == nullptr || small == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(lock());
  const ETH_MENU_STATE state = s_menu.eEthMenuState;
  // Draws only in the three editor states.
  if (state < UNIT_EDIT_NONE || state > UNIT_EDIT_SAVE) return;
  const ETH_UNIT_NAME_MENU_CTRL& u = unitNameMenuCtrl;
  const U32 lang = u32Language();
  vRoundedFilled(b, 65, 10, 400, 640, 102, 2);
  vRounded(b, 67, 10, 400, 640, 102, 2);
  vRounded(b, 67, 11, 401, 638, 100, 2);
  // The buttons are wide enough for "Save" plus 17 pixels of arrow room, or for "Name" if that is
  // wider, plus 14 of padding.
  const S32 button = std::max(s32Width(big, Save[lang]) + 17, s32Width(big, Name[lang])) + 14;
  if (state == UNIT_EDIT_NONE) vRoundedFilled(b, 64, 17, 461, button, 31, 2);
  vRounded(b, 67, 17, 461, button, 31, 2);
  vText(b, 68, big, 24, 468, Name[lang]);
  if (state == UNIT_EDIT_SAVE) {
    vRoundedFilled(b, 64, 17, 420, button, 31, 2);
    U_MENU_vDrawArrowRight(b, POINT{(PIXEL)(17 + button - 17 - 4), 427}, 17, colour(131));
  }
  vRounded(b, 67, 17, 420, button, 31, 2);
  vText(b, 68, big, 24, 427, Save[lang]);
  // The field is twelve widths of "W" plus 14 pixels and ends at x 636. Characters are drawn with
  // their own widths, so a name of narrow letters stays left in the field.
  const S32 field = 12 * s32Width(small, "W") + 14;
  const S32 fieldX = 636 - field;
  if (state == UNIT_EDIT_NAME) vRoundedFilled(b, 64, fieldX, 461, field, 31, 2);
  vRounded(b, 67, fieldX, 461, field, 31, 2);
  S32 x = fieldX + 7;
  for (S32 i = 0; i <= NAME_LAST; ++i) {
    const char one[2] = {u.sName[i], '\0'};
    // A position past the name's end holds nothing: its box is a space wide.
    const S32 w = one[0] != '\0' ? s32Width(small, one) : s32Width(small, " ");
    if (one[0] != '\0') vText(b, 68, small, x, 469, one);
    // The cursor box surrounds only the character under edit, and only while in the field.
    if (state == UNIT_EDIT_NAME && i == u.nPosition)
      G_BOX_vDraw(b, colour(67), POINT{(PIXEL)(x - 3), 464}, (U32)(w + 4), 25);
    x += w;
  }
  vRoundedFilled(b, 64, 10, 500, 640, 34, 2);
  vRounded(b, 67, 10, 500, 640, 34, 2);
  vRounded(b, 67, 11, 501, 638, 32, 2);
  vTextCentred(b, 68, big, 10 + 320, 509, Unit_Name[lang]);
  // With the Save Changes box up, it is drawn over the editor.
  if (u.bConfirm) T_ETHERNET_vDrawConfirm(b);
}

void T_ETHERNET_vDrawConfirm(BITMAP* b) {
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  const U32 lang = u32Language();
  const S32 icon = confirm_icon.nWidth;
  const S32 w = std::max({s32Width(f, Yes[lang]) + s32Width(f, No[lang]) + 68, 3 * icon + s32Width(f, Confirm[lang]),
                          s32Width(f, Save_Changes[lang])});
  const S32 x0 = ((S32)b->pixels_wide - (w + 17)) / 2;
  const S32 y0 = ((S32)b->pixels_high - 102) / 2;
  ETHERNET_vDrawBoxFrame(b, x0, y0, w + 17, 102);
  vHLine(b, 67, x0, x0 + w + 16, y0 + 68);
  ETHERNET_vDrawConfirmTitle(b, x0, w + 17, y0 + 69, y0 + 77);
  vTextCentred(b, 68, f, x0 + (w + 17) / 2, y0 + 42, Save_Changes[lang]);
  ETHERNET_vDrawAnswers(b, x0 + 16, x0 + 16 + 17 + 4, x0 + w, y0 + 5, 17, y0 + 5);
}

void ETHERNET_vDrawDialogBox(BITMAP* b, const char* pcText1, const char* pcText2) {
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  const U32 lang = u32Language();
  // Fits the wider of the answer row and the two dialog lines. The first line sits above the
  // second, and the answers are at the bottom.
  const S32 w = std::max({s32Width(f, Yes[lang]) + s32Width(f, No[lang]) + 68, s32Width(f, pcText1),
                          s32Width(f, pcText2)});
  const S32 x0 = ((S32)b->pixels_wide - (w + 17)) / 2;
  const S32 y0 = ((S32)b->pixels_high - 102) / 2;
  ETHERNET_vDrawBoxFrame(b, x0, y0, w + 17, 102);
  vTextCentred(b, 68, f, x0 + (w + 17) / 2, y0 + 68, pcText1);
  vTextCentred(b, 68, f, x0 + (w + 17) / 2, y0 + 42, pcText2);
  ETHERNET_vDrawAnswers(b, x0 + 16, x0 + 24 + 17, x0 + w, y0 + 17, 17, y0 + 17);
}

const char* ETHERNET_pcConfirmTitle(U32 u32Language) {
  // A language out of range falls back to text 0.
  return Confirm[u32Language < NUMBER_OF_LANGUAGES ? u32Language : 0];
}

// Two outlines, then a fill inset by two pixels, so the outer edge shows as a double line.
void ETHERNET_vDrawBoxFrame(BITMAP* b, S32 x0, S32 y0, S32 w, S32 h) {
  vRounded(b, 67, x0, y0, w, h, 5);
  vRounded(b, 67, x0 + 1, y0 + 1, w - 2, h - 2, 3);
  vRoundedFilled(b, 71, x0 + 2, y0 + 2, w - 4, h - 4, 3);
}

void ETHERNET_vDrawConfirmTitle(BITMAP* b, S32 left, S32 width, S32 iconY, S32 textY) {
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  const U32 lang = u32Language();
  const S32 icon = confirm_icon.nWidth;
  const S32 space = s32Width(f, " ");
  // The icon, a space and "Confirm:" are centred together within the given width.
  const S32 gx = left + (width - (icon + space + s32Width(f, Confirm[lang]))) / 2;
  G_ICON_vPut(b, &confirm_icon, POINT{(PIXEL)gx, (PIXEL)iconY});
  vText(b, 68, f, gx + icon + space, textY, Confirm[lang]);
}

void ETHERNET_vDrawAnswers(BITMAP* b, S32 leftArrowX, S32 noX, S32 rightArrowX, S32 arrowY, U32 arrowSize,
                           S32 textY) {
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  const U32 lang = u32Language();
  // No sits just right of the left arrow, and Yes ends 4 pixels left of the right arrow, matching
  // the WEST (no) and EAST (yes) keys.
  U_MENU_vDrawArrowLeft(b, POINT{(PIXEL)leftArrowX, (PIXEL)arrowY}, arrowSize, colour(68));
  vText(b, 68, f, noX, textY, No[lang]);
  U_MENU_vDrawArrowRight(b, POINT{(PIXEL)rightArrowX, (PIXEL)arrowY}, arrowSize, colour(68));
  vText(b, 68, f, rightArrowX - 4 - s32Width(f, Yes[lang]), textY, Yes[lang]);
}

ETHERNET_SCREENS T_ETHERNET_sScreens(void) {
  // A snapshot of the screens taken under the lock. The name is copied as twelve characters with a
  // terminator, and the entry is -1 unless the cursor is in the list.
  std::lock_guard<std::recursive_mutex> hold(lock());
  ETHERNET_SCREENS out{};
  out.u32MenuState = s_menu.eEthMenuState;
  out.bDialogUp = bDialogUp() ? TRUE : FALSE;
  out.u32Tab = s_menu.activeTab;
  out.s32Entry = s_menu.eEthMenuState == NET_SOURCE_SELECT ? nIndexOf(s_menu.pActiveItem) : -1;
  out.u32StatusTop = s_u8StatusTopItem;
  memcpy(out.sName, unitNameMenuCtrl.sName, 12);
  out.sName[12] = '\0';
  out.s32Position = unitNameMenuCtrl.nPosition;
  out.bNameChanged = unitNameMenuCtrl.bNameChanged;
  out.bConfirm = unitNameMenuCtrl.bConfirm;
  return out;
}
