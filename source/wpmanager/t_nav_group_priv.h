// The waypoint manager's own types and state record, shared by its source
// files only (t_nav_group*.cpp). Every field is read and changed with
// RES_NAV_DATA held.
#pragma once

#include <stddef.h>

#include "source/common/g_types.h"
#include "source/common/key_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/graphics/g_bitmap.h"
#include "source/wpmanager/t_nav_group.h"

constexpr U16 NG_NONE = 0xFFFF;
constexpr U16 NG_LIST_MAX = 3150;
constexpr U16 NG_PATH_DEPTH = 16;
constexpr U16 NG_PATH_NAME = 20;
constexpr U16 NG_SHOW_MAX = 32;
// An upward walk through group parents gives up after this many steps: a
// parent cycle (from another unit or a card) never hangs the manager.
constexpr U32 NG_UPWARD_WALK_LIMIT = 3000;

enum GROUP_MGR_INPUT_STATE : S32 {
  STATE_SLEEP = 0,
  STATE_ITEM_LIST = 1,
  STATE_OPTIONS_MENU = 2,
  STATE_SORTBY_MENU = 3,
};

enum GROUP_MGR_MODE : S32 {
  MODE_INVALID = 0,
  MODE_BROWSE = 1,
  MODE_EDIT_GROUP = 2,
  MODE_EDIT_ROUTE = 3,
  MODE_MULTI_SELECT = 4,
  MODE_SEARCH = 5,
  MODE_PASTE = 6,
  MODE_WAYPOINTSETTINGS = 7,
  MODE_REORDER_WAYPOINT_IN_ROUTE = 8,
  MODE_STERNIX_SETTINGS = 9,
};

enum GROUP_MGR_MULTI_SELECT_MODE : S32 {
  GROUP_MULTI_SELECT_INVALID = 0,
  GROUP_MULTI_SELECT_DELETE = 1,
  GROUP_MULTI_SELECT_EXPORT = 2,
  GROUP_MULTI_SELECT_DUPLICATE = 3,
  GROUP_MULTI_SELECT_MOVE = 4,
  GROUP_MULTI_SELECT_SHARE = 5,
  GROUP_MULTI_SELECT_LOCK = 6,
  GROUP_MULTI_SELECT_SHOW = 7,
  GROUP_MULTI_SELECT_HIDE = 8,
  GROUP_MULTI_SELECT_SETWAYPOINTICON = 9,
  GROUP_MULTI_SELECT_EXPORT_TO_KEELAR = 10,
};

// ------------------------------------------------------------ item kinds
enum NG_KIND { NG_KIND_NONE, NG_KIND_WAYPOINT, NG_KIND_GROUP, NG_KIND_ROUTE, NG_KIND_TRACK, NG_KIND_STERNIX, NG_KIND_OTHER };

// The kind of an id. A group is valid on its low 12 bits with bits 12-13
// clear (0xCFFF, the root's locked body, is no group here); a route on bits
// 0-10 with the index 0-49; a saved track only of this unit.
NG_KIND NG_eKind(U16 u16Id);
inline bool NG_bIsGroup(U16 id) { return NG_eKind(id) == NG_KIND_GROUP; }
inline bool NG_bIsRoute(U16 id) { return NG_eKind(id) == NG_KIND_ROUTE; }
inline bool NG_bIsWaypoint(U16 id) { return NG_eKind(id) == NG_KIND_WAYPOINT; }
// Store indexes: bits 12-13 never reach the store.
inline U16 NG_u16RouteIndex(U16 id) { return (U16)(id & 0x07FF); }
inline U16 NG_u16TrackIndex(U16 id) { return (U16)(id & 0x003F); }
// The header slot of a group id (null for anything else or a slot that is
// not a header); the body slot of a body id (null unless status 17).
const GROUP_HEADER* NG_pHeader(U16 u16GroupId);
const GROUP_BODY* NG_pBody(U16 u16BodyId);
// The route record of a route id, or null.
const ROUTE* NG_pRoute(U16 u16RouteId);
// The name of an item (group, waypoint, route, track, autopilot track),
// copied terminated into the buffer; FALSE when the item has no record.
BOOLEAN NG_bItemName(U16 u16Id, char* pcOut, size_t size);
// Bounded appending: never writes past size - 1 characters.
void NG_vAppend(char* pcOut, size_t size, const char* pcText);

// ------------------------------------------------------------ popups (Part of the screen drawn over the frame)
struct POPUP_WINDOW;
typedef void (*POPUP_DRAW_FUNC)(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
typedef S32 (*POPUP_KEY_FUNC)(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);
typedef void (*POPUP_DESTROY_FUNC)(POPUP_WINDOW* pWindow);

struct POPUP_WINDOW {
  const char* const* strTitle;  // a text record (one string per language), or null
  BOOLEAN bActive;
  POINT ptAnchor;
  S32 nWidth;
  S32 nHeight;
  const char* const* ppStrFooter;  // null-terminated list of plain strings, or null
  POPUP_DRAW_FUNC pDrawFunc;
  POPUP_KEY_FUNC pKeyHandleFunc;
  POPUP_DESTROY_FUNC pDestoryFunc;
  void* pData;
};

struct POPUP_ALARMWINDOW {
  POPUP_WINDOW parent;
  const char* pStrMessage;  // the note's own copy of its text
  U32 nUINoteCountdown;
  BOOLEAN (*pExitHandleFunc)(void);
};

// ------------------------------------------------------------ menus
enum GROUP_MGR_MENU_ITEM_STATE : S32 {
  GROUP_MGR_MENU_ITEM_STATE_IDLE = 0,
  GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED = 1,
  GROUP_MGR_MENU_ITEM_STATE_EXPANDED = 2,
};

struct GROUP_MGR_MENU_ITEM {
  GROUP_MGR_MENU_ITEM_STATE status;
  const char* const* strName;
  GROUP_MGR_MENU_ITEM* parent;
  GROUP_MGR_MENU_ITEM* first_child;
  void (*p2Function)(BOOLEAN);
  GROUP_MGR_MENU_ITEM* last;
  GROUP_MGR_MENU_ITEM* next;
};

struct POPUP_MENU_WINDOW {
  POPUP_WINDOW parent;
  GROUP_MGR_MENU_ITEM* pMenu;
  BOOLEAN bVeticalCentered;
  void* pData;
};

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pFirst, POINT anchor, BOOLEAN bCentered);
S32 T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);
// The rows of one level as the drawing places them: the left x, the y of
// row 0 and the pitch (rows go down from row 0). For the placement tests.
void NG_vMenuPlacement(S32 nItems, S32 nWidth, POINT anchor, BOOLEAN bCentered, S32* pnX, S32* pnRow0Y, S32* pnPitch);

// Which item menu opens for a row; the options menu. Each opens the menu
// window as the manager's popup and gives a good click; null tree: bad click.
enum NG_ITEM_MENU {
  NG_MENU_GROUP,
  NG_MENU_WAYPOINT_IN_ROUTE,
  NG_MENU_WAYPOINT_EDIT,
  NG_MENU_WAYPOINT_REMOTE,
  NG_MENU_ROUTE,
  NG_MENU_TRACK,
  NG_MENU_STERNIX,
  NG_MENU_SEARCH_RESULT,
  NG_MENU_ROUTE_EDIT_REORDER,
};
void NG_vOpenItemMenu(NG_ITEM_MENU eMenu);
void NG_vOpenOptionsMenu(void);
// The top-level chain of the menu most recently opened (for the tests).
GROUP_MGR_MENU_ITEM* NG_pLastOpenedMenu(void);

// ------------------------------------------------------------ edit windows
enum GROUP_MGR_EDIT_TYPE : U8 {
  EDIT_TYPE_INVALID = 0,
  EDIT_TYPE_SAVE = 10,
  EDIT_TYPE_STATIC = 32,
  EDIT_TYPE_00 = 48,
  EDIT_TYPE_01 = 49,
  EDIT_TYPE_03 = 51,
  EDIT_TYPE_05 = 53,
  EDIT_TYPE_07 = 55,
  EDIT_TYPE_09 = 57,
  EDIT_TYPE_ICON_ARRAY = 65,
  EDIT_TYPE_YESNO = 66,
  EDIT_TYPE_CHAR = 67,
  EDIT_TYPE_ICON = 73,
  EDIT_TYPE_STRING_LIST = 76,
  EDIT_TYPE_MIXED_CHAR = 77,
  EDIT_TYPE_COLOR = 79,
  EDIT_TYPE_STERNIXSTYLE = 80,
  EDIT_TYPE_STERNIXCOLOR = 82,
  EDIT_TYPE_NS = 83,
  EDIT_TYPE_TRACKSTYLE = 84,
  EDIT_TYPE_ICON_VAR = 86,
  EDIT_TYPE_EW = 87,
};

struct POPUP_EDIT_WINDOW;
struct EDIT_FIELD {
  const char* const* name;  // text record; null ends a table
  S16 highlight;
  GROUP_MGR_EDIT_TYPE type;
  U16 string_len;
  char* value_string;
  const char* candidate_mask;
  S16 left_part_percent;
  BOOLEAN bInactive;
  void (*pHookDataFunc)(POPUP_EDIT_WINDOW* pWindow);
  const void* pDisplayList;
  U16 nDisplayList;
  BOOLEAN bDisabled;
};

struct POPUP_EDIT_WINDOW {
  POPUP_WINDOW parent;
  EDIT_FIELD* pEditFields;
  BOOLEAN bDirty;
  BOOLEAN (*pUpdateDataFunc)(POPUP_EDIT_WINDOW* pWindow);
  void (*pSaveFunc)(void* pData, U32 u32Index);
  void (*pCancelFunc)(U32 u32Index);
  void* pData;
  U16 u32Index;
  BOOLEAN bOutside;
};

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
S32 T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);
S32 T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg);
U8 T_NAV_GROUP_cEditWindowStepValue(const EDIT_FIELD* pField, U8 u8Old, U8 u8Mask, BOOLEAN bForward);
void T_NAV_GROUP_vEditWindowSaveAndExit(void);
void T_NAV_GROUP_vEditWindowCancelAndExit(void);
// Fills the common parts of a dialog's window (steps 2 to 5 of opening) and
// makes it the manager's popup. rows: the height rule (h + 15) x rows - 9.
void NG_vOpenEditWindow(POPUP_EDIT_WINDOW* pWindow, const char* const* pTitle, EDIT_FIELD* pFields, S32 nRows,
                        BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32), void* pData, U16 u16Index);
// The creation footer "Created: <time> <date>" in one static buffer.
const char* T_NAV_GROUP_sGetCreateTimeText(U32 u32DateTime);
extern BOOLEAN s_bMarkFlag;
extern S16 s_s16SearchByIconCategorySelection;
extern S32 s_SearchbyFlag;
extern BOOLEAN s_bNewGroupCreated, s_bNewWaypointCreated, s_bNewRouteCreated;
extern S32 s_s32OldGroupCount2Name, s_s32OldWaypointCount2Name;

// ------------------------------------------------------------ the state record
struct NG_STATE {
  GROUP_MGR_INPUT_STATE s_InputState = STATE_SLEEP;
  GROUP_MGR_MODE s_GroupMgrMode = MODE_INVALID;
  GROUP_MGR_MULTI_SELECT_MODE s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
  void (*s_FuncPtr_MultiSelectDone)(BOOLEAN) = nullptr;
  void (*s_FuncPtr_NavConf_Yes)(void) = nullptr;
  void (*s_FuncPtr_NavConf_No)(void) = nullptr;

  U16 s_u16CurrentGroupID = NG_NONE;
  U16 s_u16ParentGroupID = NG_NONE;
  U16 s_u16CurrentEditGroupID = NG_NONE;
  char s_strGroupPath[NG_PATH_DEPTH][NG_PATH_NAME] = {};
  U16 s_u16CurrentGroupPathDepth = 0;
  char s_strInstructionText[256] = {};
  char s_strHighSelectionBarText[64] = {};
  char s_strLowSelectionBarText[64] = {};

  U16 s_u16ListIDs[NG_LIST_MAX] = {};
  U16 s_u16ListCount = 0;
  U16 s_u16MaxShowItems = 12;
  U16 s_u16FirstShowItemIndexInList = 0;
  U16 s_u16ShowItemsCount = 0;
  U16 s_u16ShowItemIDs[NG_SHOW_MAX] = {};
  U16 s_u16HighlightIndex = NG_NONE;
  U16 s_u16NewMarkedWpUid = NG_NONE;
  POINT s_PtItemListRightClickMenu = {0, 0};

  U16 s_u16SelectedIDs[NG_LIST_MAX] = {};
  U16 s_u16SelectedIDParents[NG_LIST_MAX] = {};
  U16 s_u16SelectedIDGrandparents[NG_LIST_MAX] = {};
  U16 s_u16SelectedCount = 0;
  BOOLEAN s_bCutSelectedItems = FALSE;
  U16 s_nWaypointsSelected = 0;
  U16 s_nSternixsSelected = 0;

  S32 s_SortByOrder = 0;
  S16 s_s16SortByMenuSelection = 0;
  U16 s_u16SearchResultListCount = 0;
  U16 s_u16HighLightSearchResultListIndex = 0;
  U16 s_u16CurrentParentID[NG_LIST_MAX] = {};
  U16 s_u16CurrentGrandParentID[NG_LIST_MAX] = {};
  U16 s_u16ShowCurrentParentID[NG_LIST_MAX] = {};

  ROUTE s_RouteBackupForEdit = {};
  U16 s_u16RouteIndexBackupForEdit = NG_NONE;
  U16 s_u16RouteIndexBackupForDelete = NG_NONE;
  U16 s_u16GroupIndexBackupForDelete = NG_NONE;
  U16 s_u16NewAddedItemParentGroupID = NG_NONE;
  U32 s_GroupEditUndoList[NG_LIST_MAX] = {};
  U32 s_u32GroupEditUndoListCount = 0;

  POPUP_WINDOW* s_pPopupWindow = nullptr;
  POPUP_ALARMWINDOW* s_pPopupAlarmWindow = nullptr;
  U32 s_u32NavTimerCount = 0;
  BOOLEAN s_bNoteRestart = FALSE;

  U16 s_u16ShowGroupListIDs[NG_LIST_MAX] = {};
  U16 s_u16ShowGroupListCount = 0;
  U16 s_u16GroupEntityArray[20] = {};
  U16 s_u16ItemsToDisplayOnChart[NG_LIST_MAX + 1] = {};
  POINT s_ptLastPreviewCenter = {0, 0};

  S32 s_bWaypointInVisibleGroup[NAV_WAYPOINTS] = {};
  S32 s_u8GroupScanFlag[3050] = {};
};
extern NG_STATE g_NG;

// RES_NAV_DATA held for a scope (recursive for its owner).
struct NG_LOCK {
  NG_LOCK();
  ~NG_LOCK();
  NG_LOCK(const NG_LOCK&) = delete;
  NG_LOCK& operator=(const NG_LOCK&) = delete;
};

void NG_vClick(BOOLEAN bGood);
void NG_vRedraw(void);
// The height of the standard 11 x 14 font (22 when it is not loaded yet).
S32 NG_nFontHeight(void);
// The page size for a font height: (444 - 5h) / (h + 9), at most 32, at least 1.
U16 NG_u16PageSize(S32 h);
// Fills the page from the list at the first row (and the parents shown).
void NG_vFillPage(void);
// Resets the manager's state record as at program start (tests).
void NG_vResetForTest(void);
// The highlighted row's id, or none.
U16 NG_u16HighlightedId(void);
// Goes up one level: the parent listed with the directory left highlighted.
void NG_vGoUpOneLevel(void);
// The leaves of menus whose handlers are built later: a bad click.
void NG_vNotAvailable(BOOLEAN bUnused);

// ------------------------------------------------------------ icons drawn by the manager
struct NG_ICONS {
  const ICON* group;
  const ICON* route;
  const ICON* track;
  const ICON* sternix;
  const ICON* hollowArrow;
  const ICON* solidArrow;
  const ICON* scrollDown;
  const ICON* scrollUp;
  const ICON* visible;
  const ICON* notVisible;
  const ICON* lock;
  const ICON* check;
};
const NG_ICONS& NG_Icons(void);
