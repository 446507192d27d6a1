// The navigation layer of the highway (perspective) view: the items seen from
// a point E/2 above the water and E behind the view centre, looking along
// the heading (E = nEyeOffsetMM), and the compass posts along the far edge.
// The same layer serves the 3D chart view (bPremiumRender), whose engine
// then answers the visibility, clipping and projection questions. Every
// item is an offset in Mercator metres from ptCenterMM (x wrapped at the
// date line); pixels are those of the view's bitmap (y upward).
#pragma once

#include "source/common/g_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/chart/chart_types.h"

struct ais_DeviceInfo;

// ------------------------------------------------------------ the layer
// The chart view asks for these two through its upward calls;
// NAVOVERLAY_vInstall installs them as T_NAV_vDrawHighwayOverlay and
// T_NAV_vDrawHighwayCompass. Everything under the navigation-data mutex
// (9), the AIS pool under 68
// taken after it, and the boat last, outside the lock.
void NAVOVERLAY_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
// The 17 compass posts 40 degrees either side of the heading.
void NAVOVERLAY_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);
// A polyline of offsets from the view centre (not turned) in the context's
// colour, brush of 2 pixels; fewer than 2 points draw nothing.
void T_NAV_vRenderPerspectivePolyLineMM(const POINT* pPoints, S32 nCount, NAV_VIEW_INFO* pNVI);
// The legs of the stored route that the route being navigated left out.
void T_NAV_vRenderPerspectiveSkipedLeg(const ROUTE* pRoute, NAV_VIEW_INFO* pNVI);

// ------------------------------------------------------------ the items
void T_NAV_vRenderPerspectiveTrack(const TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color);
// One target of the AIS pool; the caller holds RES_AIS_DATA (68).
void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* pTarget, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveSternix(const STERNIX* pSternix, NAV_VIEW_INFO* pNVI, S32 s32First, S32 s32Last,
                                     U32 u32Color, U32 u32Style, BOOLEAN bStartMark, BOOLEAN bEndMark);
// An icon standing on a Mercator point (its lower-left corner there).
void T_NAV_vRenderPerspectiveSternixIcon(NAV_VIEW_INFO* pNVI, S32 s32X, S32 s32Y, const ICON* pIcon);
// The own boat as a wire model, the same size at every zoom level.
void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveWaypointTarget(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* pNVI);

// ------------------------------------------------------------ geometry
// Whether an offset from the view centre lies in the view (the wedge of the
// flat view, every plane and the horizon of the 3D view).
BOOLEAN NAV_HIGHWAY_bVisible(const NAV_VIEW_INFO* pNVI, POINT ptOffset);
// The value of the first of the compass's 17 posts for a heading and a
// variation in whole degrees (0 to 355).
S32 NAV_HIGHWAY_s32FirstCompassMark(S32 s32Heading, S32 s32Variation);
// The distance of the compass posts from the view centre at a zoom level:
// four eye offsets, 2^(zoom - 4) Mercator metres, times a 16.16 factor.
S64 NAV_HIGHWAY_s64CompassDistance(S32 s32Factor, S32 nChartScale);
// The boat's offset from the view centre brought to zoom level 18.
POINT NAV_HIGHWAY_ptToZoom18(POINT ptOffset, S32 nChartScale);
