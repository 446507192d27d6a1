// The highway (bird's-eye) view: the chart in perspective from an eye
// behind and above the boat looking along its heading. Water in the
// highway's background, land and lakes filled, land outlines and points,
// navaids as icons, a latitude/longitude grid on the water and a sky over
// the curved far edge, then the compass strip and the navigation overlay.
// The same perspective renderers draw over the 3D chart view, which gives
// its own projection (bPremiumRender). View task only.
#pragma once

#include "source/chartengine/ch2_view.h"
#include "source/common/view_types.h"
#include "source/chart/chart_types.h"

constexpr S32 HIGHWAY_SKY_STEPS_BIRDS_EYE = 12;
constexpr S32 HIGHWAY_SKY_STEPS_PREMIUM = 25;
extern const U32 au32SkyStepX_BirdsEye[HIGHWAY_SKY_STEPS_BIRDS_EYE];
extern const U32 au32SkyStepX_Premium[HIGHWAY_SKY_STEPS_PREMIUM];
extern const COLOR acPremiumCustomPaletteWhiteBackground[8];
extern const COLOR acPremiumCustomPaletteBlackBackground[8];
extern const COLOR acPremiumCustomPaletteBlueBackground[8];

// Draw callback of the bird's-eye panes (DRAW_FUNCTION).
void T_CHART_vDrawHighwayView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Grid, sky, compass, overlay and navaids over the 3D picture (pNVI filled
// by the 3D view).
void T_CHART_vDrawPremiumHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView);
// Sets the perspective parameters of the view info for its nChartScale and
// publishes them (IBCX, IBCY, IBEO, IBPM, IBCR).
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView);
// E = 2^(scale - 6); 0 when scale - 6 is outside 0..31.
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale);
// k * 2^(32 - scale) with the multiplier of the last parameter calculation
// (13 before any); 0 when 32 - scale is outside 0..31.
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale);
// Colour-table entry 179 from the custom colours of the palette SPAL.
void T_CHART_vSetPremiumHighwayViewCustomColor(U32 u32ColorIndex);

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI,
                                                       BOOLEAN bLandLine, BOOLEAN bNavaids);
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI);
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI);
// Outlines of the 3D dataset's tiles.
void T_CHART_vDrawPremiumIndicators(NAV_VIEW_INFO* pNVI);

// The visible range [min, max] of unrotated x for the row nY (or of y for
// the column nX); TRUE when min < max.
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* pnMinX, S32* pnMaxX, const GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM);
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* pnMinY, S32* pnMaxY, const GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM);
