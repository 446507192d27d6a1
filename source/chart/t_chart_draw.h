// The drawing side of the 2D chart: the draw callbacks that put a chart
// into a window on every refresh of the view task. They take the chart
// image pool's best image for the window, fall back to the vectors-only
// fast render (or, without charts, a latitude/longitude grid), and draw the
// decorations and the navigation overlay over it.
#pragma once

#include "source/common/view_types.h"
#include "source/chart/chart_types.h"

// The chart view and every chart pane (installed as T_CHART_vDrawChartView).
void CHART_vDrawChartView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The chart preview of the waypoint manager's popup window.
void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec,
                                     const POINT* pChartCenterPosition, const U16* pTwrItemsToShow);
// The north-up chart under the weather view.
void T_CHART_vDrawWeatherView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The chart view in a window of the given width, with a divider bar at its
// left edge.
void T_CHART_vDrawChartOverlay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec, U32 u32Width,
                               U32 u32Height);
// Copies the inclusive rectangle between two 16-bit buffers of a 600-row
// screen, each with its own pitch; nothing for an empty rectangle.
void T_CHART_vCopyBitmapRect(const BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL left, PIXEL right,
                             PIXEL bottom, PIXEL top);

// The chart scale by speed (miles per hour) of the chart view: 13, 14, 15,
// or 0 below 6 mph.
S32 T_CHART_nAutoZoomScaleForMph(double dMph);
// The chart scale that shows the destination from the boat in a window of
// W x (H - 105) pixels: 10 to 25.
S32 T_CHART_nAutoRangeScale(S32 nWindowWidth, S32 nWindowHeight, const POINT* pBoat, const POINT* pDestination);
// The view centre plus the map offset (SCON, SCOT): x wrapped across the
// date line, y clamped. FALSE (and the centre) without an offset.
BOOLEAN T_CHART_bApplyMapOffset(const POINT* pCenter, POINT* pOffsetCenter);

// Where the popup preview is centred (read by the background render).
POINT T_CHART_ChartInPopupWindowCenterMM(void);
// The one 800 x 600 saved copy of the chart windows (shared with the
// perspective view): a bitmap header made over it.
BITMAP* T_CHART_pSavedBitmap(BITMAP* pHeader);
// Back to the state of the process start (tests).
void T_CHART_DRAW_vReset(void);
