// The Network tab of the main menu and the Ethernet task's screens: the
// full-screen source table, the unit name editor and the source dialogs'
// drawing and answers. The task's keys (mailbox 45) come here while one of
// them is up.
#pragma once

#include "source/base/types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"

struct NETSOURCE_ITEM;

// Registers the Network tab with its items "Unit Name", "Network Source
// Setup" and "Share Waypoints", or removes them.
void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable);
// Whether the tab is registered.
BOOLEAN ETHERNET_bNetworkTabRegistered(void);
// Menu actions: open the source table, open the unit name editor.
void T_ETHERNET_vNetworkSourceSetup(void);
void T_ETHERNET_vUnitNameSetup(void);
// Closes the table or the editor.
void T_ETHERNET_vRemoveEthMenus(void);
// The defaults: every screen of the task goes.
void ETHERNET_vCloseMenusForDefaults(void);
// A key for the task's screens; FALSE when it is not theirs.
BOOLEAN T_ETHERNET_bHandleKey(const MSG_KEY_CHANGE* pKey);
// The user's answer to the lowest shown source dialog.
void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp);
// The first dialog came up / the last one went: keys and layer.
void ETHERNET_vDialogShown(void);
void ETHERNET_vDialogsHidden(void);
// Splits a text at the blank nearest its middle (line 1 the whole text
// when it has none); both lines take as many characters as the text.
void T_ETHERNET_vBreakASCIIStringInTwo(const char* pcIn, char* pcLine1, char* pcLine2);
// Layer draw callbacks.
void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_ETHERNET_vDrawConfirm(BITMAP* pBitmap);
// A source dialog's box with its two lines.
void ETHERNET_vDrawDialogBox(BITMAP* pBitmap, const char* pcText1, const char* pcText2);
// The parts the question boxes share (y upward, colour-table entries): the
// frame w x h at (x0, y0) (outline radius 5 and one radius 3 inside it in
// 67, the inside filled radius 3 in 71); the confirm icon, a space and
// "Confirm:" centred in the width from left; the left arrow with "No" at noX and the
// right arrow with "Yes" ending 4 pixels left of it, in 68.
// "Confirm:" in a language.
const char* ETHERNET_pcConfirmTitle(U32 u32Language);
void ETHERNET_vDrawBoxFrame(BITMAP* pBitmap, S32 x0, S32 y0, S32 w, S32 h);
void ETHERNET_vDrawConfirmTitle(BITMAP* pBitmap, S32 left, S32 width, S32 iconY, S32 textY);
void ETHERNET_vDrawAnswers(BITMAP* pBitmap, S32 leftArrowX, S32 noX, S32 rightArrowX, S32 arrowY, U32 arrowSize,
                           S32 textY);
// An entry of a list was replaced by another: the table's highlight moves.
void ETHERNET_vMenuItemReplaced(const NETSOURCE_ITEM* pOld, NETSOURCE_ITEM* pNew);
// This unit's entries take its saved name; the chosen ones are saved again.
void ETHERNET_vRenameOwnSources(void);

// What the screens stand at: the menu state (0 none, 1-3 the name editor's
// "Name" button, characters and "Save" button, 4 a tab highlighted, 5 an
// entry), whether a dialog is up, the active tab, the highlighted entry's
// place in its list (-1 for none), the status list's first shown row, and
// the name editor's name, cursor position and flags.
struct ETHERNET_SCREENS {
  U32 u32MenuState;
  BOOLEAN bDialogUp;
  U32 u32Tab;
  S32 s32Entry;
  U32 u32StatusTop;
  char sName[13];
  S32 s32Position;
  BOOLEAN bNameChanged;
  BOOLEAN bConfirm;
};
ETHERNET_SCREENS T_ETHERNET_sScreens(void);
