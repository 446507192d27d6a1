// The navigation edit dialogs: small modal dialogs of the navigation task
// (select a waypoint, a point or a lake; the track appearance and defaults,
// edit and select a track; edit a saved waypoint; select, show and edit a
// route; share waypoints; the AIS collision limits
// and the AIS target list) drawn over any view on layer 290, one open at a time.
//
// Threads: setups, keys and confirmation callbacks run on the navigation
// task, drawing on the view task. RES_NAV_EDIT (10) guards the state and
// every dialog record; RES_NAV_DATA (9) and RES_AIS_DATA (68) are taken
// inside it, never the other way round.
#pragma once

#include <vector>

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/common/view_types.h"
#include "source/common/nav_types.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_point_index.h"
#include "source/serial/ais_manager.h"

enum NAV_EDIT_STATE : U32 {
  NAV_EDIT_NONE = 0,
  NAV_EDIT_SELECT_TRACK = 1,
  NAV_EDIT_CURRENT_TRACK_APPEARANCE = 2,
  NAV_EDIT_TRACK = 3,
  NAV_EDIT_TRACK_DEFAULT = 4,
  NAV_EDIT_SELECT_WAYPOINT = 5,
  NAV_EDIT_WAYPOINT = 6,
  NAV_EDIT_SELECT_ROUTE = 7,
  NAV_EDIT_ROUTE = 8,
  NAV_EDIT_ROUTE_INFO = 9,
  NAV_EDIT_SHARE_WAYPOINTS = 10,
  NAV_EDIT_SHARE_ROUTES = 11,
  NAV_EDIT_AIS_CPA_LIMIT = 12,
  NAV_AIS_LIST = 13,
  NAV_EDIT_SELECT_TWR_POINT = 14,
};

// The key registrations a dialog holds for the navigation task's mailbox:
// every key but the cursor, and the cursor with repeat.
constexpr U32 NAV_EDIT_KEYS_NOT_CURSOR = 0xFFEF;
constexpr U32 NAV_EDIT_KEYS_CURSOR = 0x10;

// The characters a name position steps through, per language.
extern const char* const NAV_EDIT_txtAlphabet[NUMBER_OF_LANGUAGES];

// ------------------------------------------------------------ frame
NAV_EDIT_STATE T_NAV_EDIT_eState(void);
// Closes the open dialog (nothing when none): state none, the dialog's key
// registrations and layer 290 released. Callers inside hold RES_NAV_EDIT.
void NAV_EDIT_vResetState(void);
// Closes any dialog and writes 0 to SNWS at the priority.
void NAV_EDIT_vReset(U32 u32Priority);
// The layer's draw callback.
void T_NAV_EDIT_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// TRUE when the open dialog consumed the key.
BOOLEAN NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// The common "no" of the list dialogs' confirmations: closes, good click.
void T_NAV_vSWCancel(void);

// ------------------------------------------------------------ drawing helpers
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle);
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, DB_TEXT_RECORD pTitle, U32 u32Language);
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown);
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown);
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR colour, POINT anchor, const FONT_DEF* pFont,
                                      const char* sName);
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* sName);

// ------------------------------------------------------------ text helpers
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);
int T_NAV_EDIT_nStrcmpIgnoreCase(const char* pA, const char* pB);

// ------------------------------------------------------------ waypoint, point and lake selection
enum NAV_LAKELIST_SORT_ORDER : U32 {
  NAV_LAKELIST_SORT_BY_A_F = 0,
  NAV_LAKELIST_SORT_BY_G_L = 1,
  NAV_LAKELIST_SORT_BY_M_R = 2,
  NAV_LAKELIST_SORT_BY_S_Z = 3,
  NAV_LAKELIST_SORT_BY_HI_DEF = 4,
  NAV_LAKELIST_SORT_BY_SIZEOFLIST = 5,
};
constexpr U32 NAV_EDIT_LIST_CAPACITY = 12000;

BOOLEAN NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle,
                                        BOOLEAN bDisplayNetworkedWaypoints);
BOOLEAN NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle);
BOOLEAN NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX*), DB_TEXT_RECORD pConfirmation,
                                        DB_TEXT_RECORD pTitle, BOOLEAN bDisplayNetworkedpoints,
                                        BOOLEAN bIncludeSternixStartEnd);
// Lakes of a group, sorted by name without regard to case, at most
// NAV_EDIT_LIST_CAPACITY of them.
void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pu32Count, U16* pu16List);
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pA, const void* pB);
void NAV_EDIT_vCopyLakeListPoint(U32 u32Index, POINT* pPoint, S32* ps32Scale);
void T_NAV_vSWSelect(void);
void T_NAV_vSelectTWRPoint(void);

// ------------------------------------------------------------ track dialogs
void NAV_EDIT_vCurrentTrackAppearanceSetup(void);
void NAV_EDIT_vTrackDefaultsSetup(void);
void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle);
BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U16), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle);
void T_NAV_vSTSelect(void);
void T_NAV_vSTCancel(void);
void T_NAV_vECTSave(void);
void T_NAV_vEDTSave(void);
void T_NAV_vETSave(void);
void T_NAV_vETCancel(void);

// ------------------------------------------------------------ waypoint edit
// Opens the edit dialog of the saved waypoint nIndex; pSave and pCancel
// (either may be null) get the id once it is saved or cancelled.
void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle);
// The dialog's moves with the Share row (the unit link found) and without.
void NAV_EDIT_vUpdateWyptStateTable(void);
void NAV_EDIT_vResetWyptStateTable(void);
// The next state the table holds for a state and direction (up, right,
// down, left: 0 to 3).
U32 T_NAV_EDIT_u32WyptNextState(U32 u32State, U32 u32Column);
void T_NAV_vEWSave(void);
void T_NAV_vEWCancel(void);

// ------------------------------------------------------------ routes
// Opens the saved routes by name for the caller's pSelect (the route slot
// and whether it is to be followed in reverse), with a direction row first
// when bAskDirection; pConfirmation (or none) is asked before selecting.
// FALSE (nothing opened) when there is no route.
BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U16, BOOLEAN),
                                     DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle);
void T_NAV_vSRSelect(void);
void T_NAV_vSRCancel(void);
// Opens the waypoints and legs of the route in slot nIndex.
void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, DB_TEXT_RECORD pTitle);

// Opens the route editor over the route in slot nIndex (an empty slot
// builds a new route there); pSave and pCancel (either may be null) get
// the slot once it is saved or left.
void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle);
void T_NAV_vERSave(void);
void T_NAV_vERCancel(void);

// ------------------------------------------------------------ share waypoints
// Opens the list of this unit's waypoints with their share marks; FALSE
// (nothing opened) when there is none.
BOOLEAN T_NAV_EDIT_bShareWaypointSetup(void);
// Stores the changed marks and starts the bulk share; the "Save Changes?"
// answer also closes the dialog.
void T_NAV_EDIT_vSaveSharedWaypoints(void);
void T_NAV_EDIT_vDoSaveSharedWaypoints(void);

// ------------------------------------------------------------ share routes
// Opens the list of saved routes with their share marks; FALSE (nothing
// opened) when there is none. The list form takes any route slots (for
// tests: more than the store holds).
BOOLEAN T_NAV_EDIT_bShareRoutesSetup(void);
BOOLEAN T_NAV_EDIT_bShareRoutesSetupList(const U16* pu16Slots, U32 nCount);
// Stores the changed marks and starts the bulk share; the "Save Changes?"
// answer also closes the dialog.
void T_NAV_EDIT_vSaveSharedRoutes(void);
void T_NAV_EDIT_vDoSaveSharedRoutes(void);

// ------------------------------------------------------------ AIS dialogs
void NAV_EDIT_vAisLimitsSetUp(void);
BOOLEAN NAV_EDIT_vAisTargetListSetup(void);
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void NAV_EDIT_vDeleteTargetListIndex(U32 u32MMSI, S32 s32Index);
void NAV_EDIT_vCursorToAisPoint(ais_DeviceInfo* pTarget);
void T_NAV_vAisLimitsSave(void);
void T_NAV_vAisLimitsCancel(void);

// ------------------------------------------------------------ for tests
struct NAV_EDIT_SNAPSHOT {
  NAV_EDIT_STATE eState;
  S32 nPosition, nTop;
  U32 nCount;
  U32 eSortBy;         // waypoint order, lake group in lake-list mode
  BOOLEAN bLakeListMode;
  U32 eFocus;          // track or AIS limits focus
  S32 nCharPosition;   // character position while a text is edited
  BOOLEAN bVisible;
  U32 u32Style, u32ActualColor, u32ColorSetting;
  BOOLEAN bUseRandomColor;
  char sText1[20];     // track name or CPA text
  char sText2[8];      // TCPA text
  S32 nSelIndex, nStartIndex;
  ULONG nMMSI;
  std::vector<U16> list;  // the index list (waypoint ids or lake indexes)
  WAYPOINT waypoint;      // the waypoint being edited
  char sLat[NAV_POSITION_TEXT_SIZE], sLon[NAV_POSITION_TEXT_SIZE];
  // The share dialogs: each listed item's mark (-1 not lockable, 0 shared,
  // 1 locked), the shared count and the figure over the link's limit.
  std::vector<S32> marks;
  U32 sharedCount;
  BOOLEAN bTooMany, bDirty;
  S32 nCountTooMany;
  // Route information: each leg's bearing and length as shown (NaN: not
  // shown).
  std::vector<double> legBearings, legDistances;
};
NAV_EDIT_SNAPSHOT T_NAV_EDIT_Snapshot(void);
