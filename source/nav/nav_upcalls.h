// Calls of the navigation task into later subsystems: the chart view, the
// navigation overlays, the lake charts, the navigation dialogs, the unit
// network and the trolling-motor autopilot link. Each default does the
// least its callers need (source/lsvc/l_upcall.h) until the subsystem installs its
// own.
#pragma once

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/lsvc/l_upcall.h"
#include "source/nav/t_nav_point_index.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/serial_upcalls.h"
#include "source/ui/t_info.h"

// A point of a contour path: x longitude, y latitude, millionths of a degree.
struct FTC_POINT {
  S32 x;
  S32 y;
};
struct FTC_RGBQUAD {
  U8 blue, green, red, reserved;
};

// ------------------------------------------------------------ unit-link accessory
// Notices to the other control head about the current route. Default: no
// link, nothing sent, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendStopNavigation, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendSkipWaypoint, (void))
// The rest of the route (in the saved route's order; bReverse adds 0x10000
// to the count word of the copy sent).
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse))
// Man overboard, target and grid centre kept in step with the other control
// head. Default: no link, nothing sent, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendTravelRoute, (U16 u16Index, BOOLEAN bReverse))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendMOBStart, (U16 u16Index))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendMOBCancel, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendTargetWaypoint, (U16 u16Index))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendGridWaypoint, (U16 u16Index))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendTargetCancel, (void))
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendGridCancel, (void))

// The autopilot follows a saved route from a point, or reverses it.
// Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vFollowRouteFromPt, (U32 u32Index, U32 u32StartAt, BOOLEAN bReverse))
L_UPCALL_DECLARE(void, U_KEELAR_vReverseRoute, (void))
// Position hold: whether a waypoint lies within the autopilot's reach
// (0.25 statute miles of the boat; default: no autopilot, FALSE), and the
// request to go there and hold (default: nothing sent).
L_UPCALL_DECLARE(BOOLEAN, U_NAV_KEELAR_bIsWaypointCloseForKeelarNav, (U32 u32Index))
L_UPCALL_DECLARE(void, U_KEELAR_vGotoWaypoint, (U32 u32Index, BOOLEAN bHold))

// ------------------------------------------------------------ chart cards
// Whether the user-chart folder of layer u32Index is on the card in the slot
// (u32Count: the slot's folder count). Default: no chart library, FALSE.
L_UPCALL_DECLARE(BOOLEAN, U_CHART_GENERIC_bIsFolderOnCard, (U32 u32Count, U32 u32Slot, U32 u32Index))

// ------------------------------------------------------------ waypoint manager and group tree
// The waypoint manager: open, its listing refreshed, its highlighted item,
// a waypoint marked as lying in a visible group. Default: no manager.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_vWindowExist, (void))
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSetCurrentHighlight, (U16 u16Item))
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSetWaypointVisible, (U16 u16Item))
// Opens the manager (main-menu action "Waypoints, Routes, Tracks"), and
// hands it a change notice of the keys the navigation task watches.
// Default: no manager, the bad click; nothing.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSetup, (void))
L_UPCALL_DECLARE(void, T_NAV_GROUP_vHandleNewData, (const MESSAGE_NEW_DATA* pMsg))
// Opens the route editor on a saved route. Default: no manager, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup, (U16 u16Route))
// Closes an open navigation edit dialog. Default: none open, nothing.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vResetState, (void))

// ------------------------------------------------------------ trolling-motor autopilot link
// Commands to the autopilot. Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vSendCommandOneParam, (U32 u32Command, U32 u32Param))
L_UPCALL_DECLARE(void, U_KEELAR_vSkipNextRoutePt, (void))
// The recorded track the autopilot follows: its current, target and origin
// points, the bearing to the target (whole degrees) and the distance left
// (feet). Default: no autopilot; the points are left as they are, 0.
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixCurrentPt, (POINT* pPoint))
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixTargetPt, (POINT* pPoint))
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixOriginPt, (POINT* pPoint))
L_UPCALL_DECLARE(U32, T_KEELAR_u32GetKeelarBearingDeg, (void))
L_UPCALL_DECLARE(U32, T_KEELAR_u32GetKeelarRemainDistFt, (void))

// Contour following: the path to the autopilot, its extension, stopping
// the autopilot's navigation, a new heading, and the index of the point the
// autopilot steers to. Default: no autopilot, nothing sent, index 0.
L_UPCALL_DECLARE(void, U_KEELAR_vFollowContour, (const FTC_POINT* pPoints, int nCount, const char* pcText))
L_UPCALL_DECLARE(void, U_KEELAR_vExtendFTContour, (const FTC_POINT* pPoints, int nCount))
L_UPCALL_DECLARE(void, U_KEELAR_vStopGoto, (void))
L_UPCALL_DECLARE(void, U_KEELAR_vAdjustAutoPilot, (U32 u32Heading))
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixTargetIndex, (U32* pu32Index))

// Recorded tracks: delete the autopilot's copy, follow a stored track from
// its start or end, and whether the track's closest point lies within a
// quarter statute mile. Default: no autopilot, nothing sent, FALSE.
L_UPCALL_DECLARE(void, U_KEELAR_vDeleteSternix, (const STERNIX* pSternix))
L_UPCALL_DECLARE(void, U_KEELAR_vFollowSternix, (U32 u32Slot, BOOLEAN bStart))
L_UPCALL_DECLARE(BOOLEAN, U_NAV_KEELAR_bIsSternixCloseForKeelarNav, (U32 u32Slot))

// ------------------------------------------------------------ lake charts
// A path traced along a contour (handle h, request kind, restart position
// in degrees, offset in metres); its points (FTC_POINTs, millionths of a
// degree) and depths (tenths of a foot); releasing a handle; highlight and
// selection image. Default: no lake-chart tracing; no path, nothing shown.
// The chart view's lake-chart wrapper installs the library's (it takes the
// library's mutex 71 inside, after 104 and 9).
L_UPCALL_DECLARE(void*, LIMNORAKeelarRequestTrack,
                 (void* h, int nKind, double dLon, double dLat, double d1, double d2, float fOffset, int nSteps,
                  int n3, int n4))
L_UPCALL_DECLARE(FTC_POINT*, GetFTCTrack, (void* h, int* pnCount))
L_UPCALL_DECLARE(int*, GetFTCTrackDepths, (void* h, int* pnCount))
L_UPCALL_DECLARE(void, LIMNORAKeelarClear, (void* h))
L_UPCALL_DECLARE(void, LIMNORAKeelarEnableSelectedContourHighlight, (void* h, FTC_RGBQUAD colour, int nOn))
L_UPCALL_DECLARE(void, LIMNORAKeelarEnableSelectionImage, (void* h, const FTC_RGBQUAD* pColours, int n1, int n2))

// ------------------------------------------------------------ chart view
// Selects the lake chart of a path; renders every chart image again.
// Default: no chart view, nothing.
L_UPCALL_DECLARE(void, T_CHART_vSetKeelarPath, (const char* pcPath))
L_UPCALL_DECLARE(void, T_CHART_vReRenderAll, (void))

// ------------------------------------------------------------ waypoint manager
// Recomputes for every waypoint whether it lies in a visible group.
// Default: no manager, every waypoint stays as it is.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void))
// The manager's one-second countdown of its own notes. Default: no notes.
L_UPCALL_DECLARE(void, T_NAV_vHandleUpdateNAVUITimer, (void))
// Closes the manager (a reset at the given priority). Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vReset, (U32 u32Priority))

// The edit window of a recorded track. Default: no manager, a trace line.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vEditSelectedSternix_Setup, (U32 u32Slot, U32 u32Mode))

// ------------------------------------------------------------ navigation edit dialogs
// Rebuilds the dialogs' waypoint state table. Default: no dialogs.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void))
// The current-track appearance and the saved-track defaults dialogs.
// Default: no dialogs; a trace line.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vCurrentTrackAppearanceSetup, (void))
L_UPCALL_DECLARE(void, T_NAV_EDIT_vTrackDefaultsSetup, (void))
// Closes the edit dialogs. Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vReset, (U32 u32Priority))

// ------------------------------------------------------------ navigation overlays and info windows
// Closes the navigation info windows. Default: nothing open.
L_UPCALL_DECLARE(void, T_NAV_INFO_vReset, (U32 u32Priority))
// The "View Snapshot" action of the waypoint info menu. Default: no
// snapshot held, the bad click.
L_UPCALL_DECLARE(void, T_NAV_vViewSnapshot, (void))
// The waypoint manager's icon choice for a mark (asked for by STOS), which
// marks once an icon is chosen. Default: no choice to offer, the mark is
// made at once with the default icon.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSelectWaypointIconForMark, (void))
// The main-menu action "Waypoint Settings": the waypoint manager's dialog
// of the default icon and of the icon choice for marks. Default: no
// dialog, the bad click.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vWaypointSettings_Setup, (void))
// Whether the full-screen snapshot opened by "View Snapshot" is shown
// (T_NAV_vUnRegisterSnapshotPreviewLayer closes it). Default: never.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bIsSnapshotPreviewShown, (void))

// ------------------------------------------------------------ chart view and chart-card access
// Draw callback of the chart panes. Default: the pane filled with the chart
// background (colour-table entry 100) and no chart, but the pane's scale is
// published as the chart would (ICPM = 2^(32 - SNCS) pixels per
// 2^20 Mercator metres), since the cursor steps divide by it.
L_UPCALL_DECLARE(void, T_CHART_vDrawChartView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pWindowSpec))
// T_CHART_vChartDeclutter (the chart's declutter action) is declared with
// the serial library's upward calls: the wireless remote calls it too.
// Registers the chart-selection item of the Chart tab. Default: nothing.
L_UPCALL_DECLARE(void, T_CHART_vCallRegisterChartSelectMenuItem, (void))
// Cancels a running declutter. Default: none runs.
L_UPCALL_DECLARE(void, T_CHART_vChartDeclutterHandleZoom, (void))
// TRUE while a chart card is open. Default: FALSE.
L_UPCALL_DECLARE(BOOLEAN, U_CHART_GENERIC_bIsChartCardOpen, (void))
// Opens the chart-info menu for a point. Default: no chart info, a trace.
L_UPCALL_DECLARE(void, T_CHART_INFO_vHandlePortInfoMenu, (POINT * pPointMM, POSITION* pPosition))
// Bit mask of the user-made depth chart folders on a card. Default: 0.
L_UPCALL_DECLARE(U32, T_CHART_vGetDepthoraMask, (U32 u32Slot))
// TRUE when the chart layers need the Custom detail level. Default: FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_CHART_LAYER_bIsCustomNeeded, (void))
// Adds or removes the custom chart-layer menu. Default: nothing.
L_UPCALL_DECLARE(void, T_CHART_LAYER_vSetupCustomChartLayerMenu, (BOOLEAN bAdd))
// Adds the nearest-AIS-target entry to the chart info menu. Default: nothing.
L_UPCALL_DECLARE(void, T_CHART_INFO_vAddNearestTargetVessel, (void))
// Draw callback of the bird's-eye panes. Default: nothing drawn.
L_UPCALL_DECLARE(void, T_CHART_3D_vDrawPremium, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pWindowSpec))

// ------------------------------------------------------------ radar
// Tells the radar view that AIS targets can be shown. Default: no radar.
L_UPCALL_DECLARE(void, T_RADAR_vSetAisConnected, (BOOLEAN bConnected))

// ------------------------------------------------------------ navigation overlays and views
// TRUE when the pane shows the bird's-eye view with its cursor. Default:
// FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bIsMyBirdsEyeCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit))
// TRUE when the pane is a weather view with a cursor. Default: no weather.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_WEATHER_bIsMyWeatherCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit))
// The weather information at the cursor. Default: the bad click.
L_UPCALL_DECLARE(void, T_NAV_WEATHER_vHandleSatWxInfo, (void))
// TRUE when a navigation info window, the waypoint manager or an edit
// dialog took the key. Defaults: none is open, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_INFO_bHandleKeys, (MSG_KEY_CHANGE * pMsg))
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_bHandleKeys, (MSG_KEY_CHANGE * pMsg))
L_UPCALL_DECLARE(BOOLEAN, T_NAV_EDIT_bHandleKeys, (MSG_KEY_CHANGE * pMsg))
// The readout boxes that draw themselves (stored in D_POINTER readout
// keys, INFO_DRAW_FUNCTION of source/ui/t_info.h), at the box's lower-left
// corner. Default of each: the readout background only, the anchor left
// as it is.
#define NAV_INFO_BOX_UPCALLS(X)                                   \
  X(IBRF_vRenderPositionInfoBox)                                  \
  X(IBRF_vRenderTimeDateInfoBox)                                  \
  X(IBRF_vRenderTimeOnlyInfoBox)                                  \
  X(IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox)           \
  X(IBRF_vRenderTimeToGoOverSpeedInfoBox)                         \
  X(IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox)           \
  X(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox)                  \
  X(IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox)      \
  X(IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox)             \
  X(IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox) \
  X(IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox)           \
  X(IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox)
#define NAV_INFO_BOX_DECLARE(name) \
  L_UPCALL_DECLARE(void, name, (BITMAP * pBitmap, POINT * pAnchor, VIB_DIRECTION eDirection, U32 u32Language))
NAV_INFO_BOX_UPCALLS(NAV_INFO_BOX_DECLARE)
#undef NAV_INFO_BOX_DECLARE

// ------------------------------------------------------------ waypoint manager and edit dialogs
// Opens the edit window of a waypoint; FALSE when it did not open (the
// manager tells why). Default: no manager, the bad click, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup, (U16 u16Index))
// Opens the point list (also when it is empty); the action gets the chosen
// entry. TRUE when the list has entries. Default: no list, a trace line,
// FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_EDIT_bSelectTWRPointSetup,
                 (void (*pfAction)(ST_POINT_TYPE_INDEX*), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle,
                  BOOLEAN bDisplayNetworkedpoints, BOOLEAN bIncludeSternixStartEnd))
// Opens the waypoint list. Default: no list, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_EDIT_bSelectWaypointSetup,
                 (void (*pfAction)(U32), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle,
                  BOOLEAN bDisplayNetworkedWaypoints))

// ------------------------------------------------------------ autopilot and unit link (go-to)
// The autopilot deletes its copy of a waypoint. Default: no autopilot.
L_UPCALL_DECLARE(void, U_KEELAR_vDeleteWaypoint, (const WAYPOINT* pWaypoint))
// TRUE while the autopilot navigates a recorded track. Default: FALSE.
L_UPCALL_DECLARE(BOOLEAN, U_NAV_KEELAR_bIsSternixNavActive, (void))
// TRUE when the cursor lies within the autopilot's reach (0.25 statute
// miles) of the boat. Default: the rhumb-line distance from ILAT/ILON.
L_UPCALL_DECLARE(BOOLEAN, U_NAV_KEELAR_bIsCursorPointCloseForKeelarNav, (void))
// Tells the other control head that a waypoint joined the route travelled.
// Default: no link, 0.
L_UPCALL_DECLARE(U16, U_CONJUNX_u16SendAddToTravelRoute, (U16 u16Index))

// ------------------------------------------------------------ cursor-to, lake list and AIS items
// An autopilot was connected at some time. Default: the setting SIUF.
L_UPCALL_DECLARE(BOOLEAN, U_NAV_KEELAR_bIsKeelarConnectedBefore, (void))
// Number of lakes listed by the open lake chart. Default: no lake chart, 0.
L_UPCALL_DECLARE(int, U_CHART_GENERIC_nLakeListGetNumberOfRecords, (void))
// Opens the lake list (the action gets the chosen index); FALSE when it
// cannot. Default: no list, FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_EDIT_bSelectLakeListSetup,
                 (void (*pfAction)(U32), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle))
// A listed lake's position (Mercator metres) and chart scale. Default: no
// list; the point is left as it is and the scale 0.
L_UPCALL_DECLARE(void, T_NAV_vCopyLakeListPoint, (U32 u32Index, POINT* pPoint, S32* ps32Scale))
// TRUE for the left pane of the chart-plus-chart view. Default: FALSE.
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bIsMyChartPlusChartLeftView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit))
// The AIS limits dialog and target list. Default: no dialogs; the list
// answers FALSE.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vAisLimitsSetUp, (void))
L_UPCALL_DECLARE(BOOLEAN, T_NAV_vAisTargetListSetup, (void))

// ------------------------------------------------------------ settings reactions
// Resets the edit dialogs' waypoint state table. Default: no dialogs.
L_UPCALL_DECLARE(void, T_NAV_EDIT_vResetWyptStateTable, (void))
// The label the autopilot link shows for the followed contour, and the
// offset contour it is to follow (points in Mercator metres). Default: no
// autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vUpdateContourStr, (const char* pcLabel))
L_UPCALL_DECLARE(void, U_KEELAR_vOffsetFTContour, (const POINT* pPoints, U32 u32Count))

// ------------------------------------------------------------ go-to contour pick
// Up to 2 lake-chart paths usable for contour following. Default: none.
L_UPCALL_DECLARE(int, T_CHART_nGetFTCPaths, (char (*pacPaths)[8]))
// The depth contour picked at a position (degrees), with the pick results.
// Default: no chart view, no contour (null).
L_UPCALL_DECLARE(void*, U_CHART_GENERIC_vLIMNORAPilotInit,
                 (double dLatitude, double dLongitude, int nMaxTrackPoints, double dTrackPointSpacing,
                  char* pcPickText, int* pnPickDepth, int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked))
// Opens a recorded track's info window. Default: no manager, a trace line.
L_UPCALL_DECLARE(void, T_NAV_GROUP_vSelectedSternixInfo, (U32 u32Slot, BOOLEAN bFromMenu))
// The autopilot follows a saved route towards its start or its end.
// Default: no autopilot, nothing sent.
L_UPCALL_DECLARE(void, U_KEELAR_vFollowRoute, (U32 u32Index, BOOLEAN bToStart))
