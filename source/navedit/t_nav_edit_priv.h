// What the navigation edit dialogs share among their files: the frame's
// state, the two list buffers, opening, clicks, colours, fonts and the
// pieces of drawing every dialog uses.
#pragma once

#include "source/common/menu_types.h"
#include "source/navedit/t_nav_edit.h"

namespace navedit {

// Guarded by RES_NAV_EDIT.
extern NAV_EDIT_STATE s_eNavEditState;
extern DB_TEXT_RECORD s_pNavEditTitle;
extern BOOLEAN s_bLakeListMode;
extern U16 s_au16SortedIndexes[NAV_EDIT_LIST_CAPACITY];
// The second list buffer: 12000 eight-byte entries.
extern U32 s_aRerservedBuffer2[2 * NAV_EDIT_LIST_CAPACITY + 1];

// Steps 2 (title and state) to 4 of opening a dialog; the caller holds
// RES_NAV_EDIT.
void vOpen(NAV_EDIT_STATE eState, DB_TEXT_RECORD pTitle, DRAW_FUNCTION* pfnDraw = &T_NAV_EDIT_vRender);
void vClick(bool bGood);
// EXIT in a list: the dialog closed, a good click; TRUE when it was EXIT.
bool bCloseOnExit(const MSG_KEY_CHANGE* pMsg);
// RIGHT on a list row: the confirmation asked first when the dialog has
// one, else the selection made at once.
void vConfirmOrSelect(DB_TEXT_RECORD pConfirmation, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo);
// Texts more than one dialog shows.
extern const char* const NAV_EDIT_txtName[NUMBER_OF_LANGUAGES];
extern const char* const NAV_EDIT_txtSave_Changes[NUMBER_OF_LANGUAGES];
extern const char* const NAV_EDIT_txtSort_By[NUMBER_OF_LANGUAGES];
extern const char* const NAV_EDIT_txtWaypoints[NUMBER_OF_LANGUAGES];
extern const char* const NAV_EDIT_txtWaypoint_in_shared_route[NUMBER_OF_LANGUAGES];
extern const char* const NAV_EDIT_txtConjunx_too_much_cnfrm[NUMBER_OF_LANGUAGES];
// A list move clicks only on the first press, not while the key repeats.
void vMoveClick(const MSG_KEY_CHANGE* pMsg);
// A list's move by one row, up to nLowest or down to nCount - 1, the page
// of nRows rows from *pnTop following; FALSE (nothing moved) at the end.
bool bListUp(S32* pnPosition, S32* pnTop, S32 nLowest);
bool bListDown(S32* pnPosition, S32* pnTop, S32 nCount, S32 nRows);
// A move's click: the good one on the first press when it moved, else the
// bad one.
void vListMoveClick(const MSG_KEY_CHANGE* pMsg, bool bMoved);
COLOR col(U32 u32Entry);
const FONT_DEF* pFont16(void);
const FONT_DEF* pFont11(void);
U32 u32Language(void);
const char* pcText(DB_TEXT_RECORD pText, U32 nLang);
// The position format of the info boxes (SIPF, else F_DD_MM_MMM).
U32 u32PositionFormat(void);

// An edit dialog's box: the background from y up h high, the title box,
// and the field frame from yFrame up hFrame high (three outlines in).
void vDrawEditBox(BITMAP* pBitmap, DB_TEXT_RECORD pTitle, U32 nLang, S32 y, S32 h, S32 yFrame, S32 hFrame);
// A row label (with its highlight when focused) and the Save row of the
// edit dialogs.
void vDrawLabel(BITMAP* pBitmap, DB_TEXT_RECORD pText, U32 nLang, S32 y, bool bFocus);
void vDrawSave(BITMAP* pBitmap, U32 nLang, S32 y, bool bFocus);
// A text being edited character by character from x: the character at
// nPosition sits in a box and the ones after it move right.
void vDrawEditText(BITMAP* pBitmap, const char* pcText, S32 x, S32 y, S32 nPosition);
// The creation line of an info box: "Created: time date", the date
// right-aligned to end at x 574.
void vDrawCreatedLine(BITMAP* pBitmap, U32 nLang, U32 u32DateTime, S32 x, S32 y);

// The waypoint lists' sort row: the widest of the first n choices (Name,
// Time, Distance, ...) in the 11x14 font plus 4, at least 120; the choice
// box (the selection control of n choices while selected) at the point.
U32 u32WidestSortChoice(U32 n, U32 nLang);
void vDrawWaypointSortBox(BITMAP* pBitmap, POINT at, U32 b, bool bSelected, U32 n, U32 u32Current, U32 nLang);
// The info box of the lists: its frame, and the position line (latitude at
// (226, 52), longitude at (400, 52)) in the map datum.
void vDrawInfoBoxFrame(BITMAP* pBitmap);
void vDrawPositionLine(BITMAP* pBitmap, POINT ptMM, U32 ePosFormat, U32 nLang);

// The unit link takes up to this many shared waypoints and routes.
constexpr U32 NAV_EDIT_LINK_WAYPOINTS = 2950;
constexpr U32 NAV_EDIT_LINK_ROUTES = 50;
// How many waypoints the share dialog last found over the link's limit (0
// until one was over).
S32 nWaypointsOverLimit(void);
// The question of too much to share from its text, composed into size
// bytes: the text's first two "#" marks take the two figures; a text with
// fewer marks gets the missing figures after it.
void vComposeTooMany(const char* pcText, S32 nWaypoints, S32 nRoutes, char* pcOut, size_t size);

// The dialogs' drawing and keys, called by the dispatchers under
// RES_NAV_EDIT.
void vSelectWaypointRender(BITMAP* pBitmap);
BOOLEAN bSelectWaypointKeys(MSG_KEY_CHANGE* pMsg);
void vSelectTWRPointRender(BITMAP* pBitmap);
BOOLEAN bSelectTwrPointKeys(MSG_KEY_CHANGE* pMsg);
void vTrackRender(BITMAP* pBitmap);
BOOLEAN bTrackKeys(MSG_KEY_CHANGE* pMsg);
void vSelectTrackRender(BITMAP* pBitmap);
BOOLEAN bSelectTrackKeys(MSG_KEY_CHANGE* pMsg);
void vAisLimitsRender(BITMAP* pBitmap);
BOOLEAN bAisLimitsKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN bAisListKeys(MSG_KEY_CHANGE* pMsg);
void vEditWaypointRender(BITMAP* pBitmap);
BOOLEAN bEditWaypointKeys(MSG_KEY_CHANGE* pMsg);
void vSelectRouteRender(BITMAP* pBitmap);
BOOLEAN bSelectRouteKeys(MSG_KEY_CHANGE* pMsg);
void vRouteInfoRender(BITMAP* pBitmap);
BOOLEAN bRouteInfoKeys(MSG_KEY_CHANGE* pMsg);
void vEditRouteRender(BITMAP* pBitmap);
BOOLEAN bEditRouteKeys(MSG_KEY_CHANGE* pMsg);
void vShareRoutesRender(BITMAP* pBitmap);
BOOLEAN bShareRoutesKeys(MSG_KEY_CHANGE* pMsg);
// The information box of a route: its creation and its waypoint count.
void vDrawRouteInfoBox(BITMAP* pBitmap, const ROUTE& r, U32 nLang);
void vShareWaypointsRender(BITMAP* pBitmap);
BOOLEAN bShareWaypointsKeys(MSG_KEY_CHANGE* pMsg);

// The host's test opening of the dialogs nothing else opens, by GO TO with
// no dialog open: with TESSIX_NAV_EDIT_HOOK "tracks" the list of saved
// tracks, and the track chosen there opens in the track editor; with
// "waypoint" the edit dialog of the first saved waypoint by name; with
// "share-waypoints" the share-waypoints dialog; with "routes" the list of
// saved routes with the direction row, and the route chosen there in the
// route information; with "route-editor" the same list without the
// direction row, and the route chosen there in the route editor; with
// "share-routes" the share-routes dialog. TRUE
// when the key went to it.
bool bOpenByTestHook(const MSG_KEY_CHANGE* pMsg);

// Each dialog file's part of the snapshot.
void vSnapshotSelect(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotTrack(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotAis(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotWaypoint(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotShareWaypoints(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotShareRoutes(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotRoute(NAV_EDIT_SNAPSHOT* pSnap);
void vSnapshotRouteEdit(NAV_EDIT_SNAPSHOT* pSnap);

}  // namespace navedit
