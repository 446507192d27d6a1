// The navigation info boxes of the readout row: twelve self-drawn boxes
// (position, time, time and date, cross-track over distance to go, time to
// go over speed, distance travelled over elapsed time, the four waypoint
// boxes towards the next and the final waypoint, CMG over SMG, track over
// CMG) stored under their readout keys as D_POINTER values, and the name of
// what is being steered to. Every box reads its live values from the
// settings database on each refresh and keeps no state.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/ui/t_info.h"

// Each box has the readout row's signature (INFO_DRAW_FUNCTION): anchor the
// box's lower-left corner; the four waypoint boxes and the time-only box
// move the anchor 158 pixels right under VIBD_RIGHT, drawn or not.
void NAVOVERLAY_IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                     U32 nLang);
void NAVOVERLAY_IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                            U32 nLang);
void NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                        VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                 VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                             VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang);
void NAVOVERLAY_IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                  VIB_DIRECTION eDirection, U32 nLang);

// The name of what is being steered to into pacStr (at least 12 bytes):
// while navigating the destination waypoint (IDWP; the current route's last
// waypoint when bFinal; pacStr left as it was when there is none), else by
// the autopilot's mode its active item (sternix and contour following), its
// position-hold waypoint, or nothing (an empty text). A waypoint's name
// keeps at most 11 characters; its icon number goes to *pu8WayPtIcon when
// that is given.
void NAVOVERLAY_INFOBOX_vGetKeelarActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal);

// Installs the boxes into the readout keys' upward calls and the active
// text into the readouts' upward call.
void NAVOVERLAY_vInstallInfoBoxes(void);
