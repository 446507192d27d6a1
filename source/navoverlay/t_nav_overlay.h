// The navigation layer drawn over the chart panes: routes, tracks, waypoints,
// target rings, trolling grid, proximity flags, the boat with its lines and
// the north arrow. Every renderer draws into the pane described by a
// NAV_VIEW_INFO through its chart-engine context; points are Mercator metres
// made relative to the pane centre (x wrapped at the date line). The view
// task calls them; the overlay holds the navigation-data mutex (9) around
// the items of the store.
#pragma once

#include "source/common/g_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/chart/chart_types.h"
#include "source/navcalc/u_nav_track.h"

// ------------------------------------------------------------ the whole layer
// The overlay of one chart pane into pNVI->pBitmap. bRenderCursorWaypoint:
// FALSE only for the passive pane of chart + chart; bLeftPane: the left
// pane of a split (its declutter table).
void NAVOVERLAY_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);

// A chart pane described by its geometry alone.
struct NAVOVERLAY_PANE {
  WINDOW_LOCATION window;  // the pane's pixels in the bitmap (inclusive, y
                           // upward); all 0: the bitmap's clip rectangle
  POINT ptCenterMM;        // Mercator metres shown at CenterOffset
  POINT CenterOffset;      // pixel of that point in the bitmap (y upward)
  S32 nPixelsPerMMM;       // pixels per Mercator metre, 20 fraction bits
  S32 nChartScale;         // the scale step (8 to 25)
  S32 nChartRotation;      // degrees the chart is turned (0 north up)
  BOOLEAN bCursorActive;   // this pane's chart cursor is shown
  BOOLEAN bRenderCursorWaypoint;
  BOOLEAN bLeftPane;
  BOOLEAN bSavedTracks;    // also the saved tracks (when the chart image has none)
};
// Fills a view description for the pane (the boat from ILAT/ILON and its
// heading from IHDG; the window's size is the pane's), then draws, clipped to
// the pane, the saved tracks when asked and the overlay. The bitmap's clip
// rectangle is the same afterwards.
void NAVOVERLAY_vFillViewInfo(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, const NAVOVERLAY_PANE* pPane);
void NAVOVERLAY_vDrawChartPane(BITMAP* pBitmap, const NAVOVERLAY_PANE* pPane);

// ------------------------------------------------------------ view predicates
// UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the current view and side. The
// four that lower libraries ask through upward calls carry this library's
// prefix; NAVOVERLAY_vInstall installs them under the names T_NAV_bIs...
BOOLEAN T_NAV_bIsMyChartPlusChartView(LAYER_ID eView);
BOOLEAN NAVOVERLAY_bIsMyBirdsEyeView(LAYER_ID eView);
BOOLEAN NAVOVERLAY_bIsMyChartView(LAYER_ID eView);
BOOLEAN NAVOVERLAY_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN NAVOVERLAY_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN NAVOVERLAY_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

// ------------------------------------------------------------ lines, routes, tracks
// The chart view asks for the saved tracks (its background render), the
// chosen items of a preview and the scale-bar entries through upward calls
// of its own (T_NAV_vRenderSavedTracks, T_NAV_vDrawChartTwrSelected,
// T_NAV_pGetScaleBarLengths); these are the functions to install there.
enum TRACK_STYLE : U32 {
  TRACK_STYLE_BREADCRUMBS = 0,
  TRACK_STYLE_SHORT_DASHED_LINE = 1,
  TRACK_STYLE_THIN_LINE = 2,
  TRACK_STYLE_WIDE_LINE = 3,
  TRACK_STYLE_COLOR_BY_DEPTH = 4
};
void T_NAV_vRenderPolyLineMM(const POINT* pPoints, S32 nCount, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderRoute(const ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderSavedRoute(const ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bHighlightedRoute);
void T_NAV_vRenderRouteForPopupWindow(const ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderTrack(const TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color,
                        BOOLEAN bRadar);
void NAVOVERLAY_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void NAVOVERLAY_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, const U16* pu16Ids);
// The colour of a track point by its depth (centimetres) for colour range
// u32RangeMetres (SNTN) on palette u32Palette (SPAL), RGB565.
COLOR NAV_OVERLAY_colDepthColour(U32 u32DepthCm, U32 u32RangeMetres, U32 u32Palette);

// ------------------------------------------------------------ waypoints
void T_NAV_vRenderWaypoint(S32 s32Id, const WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 s32Declutter,
                           BOOLEAN bRadar, BOOLEAN bCheckDuplicateWaypoint);
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, const POINT* pCentre);
void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, const POINT* pAnchor, F32 fDistance);
// The casting-ring diameter in pixels (0: none drawn).
U32 NAV_OVERLAY_u32CastingRingDiameter(const NAV_VIEW_INFO* pNVI);
// The waypoint label for a name, the label width in pixels and the icon
// width, with decluttering on or off (sOut: 12 bytes at least).
void NAV_OVERLAY_vWaypointLabel(const char* sName, BOOLEAN bDeclutterOn, BOOLEAN bDecluttered, S32 s32LabelWidth,
                                U32 u32IconWidth, char* sOut, U32 u32Size);
// A label cut to a room in pixels in a font: the whole text when it fits,
// else the longest prefix whose widths add up to less than the room minus
// "..." followed by "...", else empty (sOut: u32Size bytes).
void NAV_OVERLAY_vCutLabel(const char* sText, const FONT_DEF* pFont, S64 s64Room, char* sOut, U32 u32Size);
// The proximity flag's text for a distance in metres under unit SUDS.
void NAV_OVERLAY_vProximityText(F32 fDistance, U32 u32Units, char* sOut, U32 u32Size);

struct WP_NODE {
  F32 fDistToBoat;
  F32 fDistToCenter;
  POINT ptWyptMM;
};
int T_NAV_iProximitySortCenter(const void* a, const void* b);
int T_NAV_iProximitySortBoat(const void* a, const void* b);

// The proximity candidates of the last pass (at most 10 after sorting).
constexpr U32 NAV_PROX_TABLE_SIZE = 3000;
U32 NAV_OVERLAY_u32ProximityCount(void);
// The order in which the last pass drew its flags (the nearest last).
U32 NAV_OVERLAY_u32ProximityDrawn(POINT* pptMM, U32 u32Max);

// ------------------------------------------------------------ boat and scale bars
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32KLColorIndex);
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderOrientationText(NAV_VIEW_INFO* pNVI);
const SCALE_BAR_LENGTHS* NAVOVERLAY_pGetScaleBarLengths(S32 nChartScale);
// The boat symbol's sector (0 to 35) for a rotation-relative heading, and
// its size group (0 small, 1 medium, 2 large) for a chart scale.
U32 NAV_OVERLAY_u32BoatSector(F64 dHeading);
U32 NAV_OVERLAY_u32BoatSizeGroup(S32 nChartScale);

// Asks the boat renderer to show the new autopilot heading as well.
void NAV_OVERLAY_vShowAPNewHeading(BOOLEAN bShow);

// ------------------------------------------------------------ alarm limits
// The drift ring, the arrival ring and the off-course corridor of the
// navigation alarms (radar: in the radar's projection).
void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// ------------------------------------------------------------ recorded autopilot tracks
// One track (its u32DisplayedOnChart set to whether its box meets the pane),
// with its start mark and name and its end mark as asked, dashed as the
// track being moved or copied when bUseMoveCopyStyle and a preview exists.
void T_NAV_vRenderSternix(STERNIX* pSternix, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bShowStart,
                          BOOLEAN bShowEnd, BOOLEAN bUseMoveCopyStyle);
// A mark centred on a Mercator point, which becomes its pixel; nothing (and
// the point unchanged) off the pane.
void T_NAV_vRenderSternixIcon(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT* pPoint, BOOLEAN bRadar);
void T_NAV_vRenderCurosrSternix(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderMoveCopySternixOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderRouteToSternix(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_KEELAR_vRenderFTCSternix(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_KEELAR_vRenderRecordingSternix(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// The offset arrows: entry k (0 to 72) points (k - 36) x 5 degrees
// clockwise from up; the entry shown for an offset direction (IPID).
constexpr U32 NAV_OFFSET_ARROWS = 73;
U32 NAV_OVERLAY_u32OffsetArrowEntry(F32 fDegrees);
const ICON* NAV_OVERLAY_pOffsetArrow(U32 u32Entry);

// ------------------------------------------------------------ snapshot previews
// Draw callback of the thumbnail layer (SNAPSHOT_THUMBNAIL_LAYER): the
// cursor waypoint's snapshot in a framed box beside the waypoint.
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Draw callback of the full-image layer (SNAPSHOT_PREVIEW_LAYER).
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Installed as T_NAV_vViewSnapshot ("View Snapshot": opens the full image,
// closing one shown first; the good click, or the bad one when the cursor
// snapshot's thumbnail is of the wrong size or no image can be loaded), as
// T_NAV_vUnRegisterSnapshotPreviewLayer (closes it and gives its page back;
// nothing when none is shown) and as T_NAV_bIsSnapshotPreviewShown.
void NAVOVERLAY_vViewSnapshot(void);
void NAVOVERLAY_vUnRegisterSnapshotPreviewLayer(void);
BOOLEAN NAVOVERLAY_bIsSnapshotPreviewShown(void);

// ------------------------------------------------------------ AIS targets
struct ais_DeviceInfo;
// One target of the AIS pool into pNVI->pBitmap (chart projection, or the
// radar's with bRadar). The caller holds RES_AIS_DATA (68).
void T_NAV_vRenderAIS(ais_DeviceInfo* pTarget, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// The radar view's AIS layer: every target of the pool while SAIS is on,
// under RES_AIS_DATA.
void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI);
// The symbol family of an AIS ship type (0 dredge, 1 cargo, 2 passenger,
// 3 tug, 4 law, 5 tow, 6 sail, 7 unknown) and the 10-degree sector (0 to
// 35) of a screen course.
U32 NAV_OVERLAY_u32AisFamily(U32 u32ShipType);
// The colouring of a target's symbol: 2 dangerous (its alarm is on), 1 not
// heard for 660 s by the unit's clock IDTM, else 0.
U32 NAV_OVERLAY_u32AisColouring(const ais_DeviceInfo* pTarget);
U32 NAV_OVERLAY_u32AisSector(F64 dCourse);
// The pixel length of a run of u64Metres at the pane centre's latitude,
// limited to 2 x the clip range s32Range (chart: 20-bit scale; radar:
// fPixelsPerMM).
S32 NAV_OVERLAY_s32AisVectorLength(const NAV_VIEW_INFO* pNVI, S64 s64Metres, S32 s32Range, BOOLEAN bRadar);

// ------------------------------------------------------------ the line seam
// Every pen move and line of the line renderers goes through these two, so
// that a test can record them; null puts the drawing context back.
struct NAV_PEN_SINK {
  void (*pfMove)(GR_CONTEXT* gc, S32 x, S32 y);
  void (*pfLine)(GR_CONTEXT* gc, S32 x, S32 y);
};
void NAV_OVERLAY_vSetPenSink(const NAV_PEN_SINK* pSink);
