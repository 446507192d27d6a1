// What the chart panes draw over every chart: the vertical scale bar, up to
// three status strings in the upper right corner, the outlines of the
// vector chart maps, the port, tide and current icons of a finished image,
// and the look-ahead offset that puts more chart ahead of the boat.
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/common/db_types.h"
#include "source/common/view_types.h"
#include "source/chart/chart_types.h"

void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    DB_TEXT_RECORD pString1, DB_TEXT_RECORD pString2, DB_TEXT_RECORD pString3);
void T_CHART_vRenderMapBorders(MAPDIRECTORY2* const* pMapDirectory, NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderPortPageInfo(NAV_VIEW_INFO* pNVI);

void T_CHART_vUpdateVesselOffset(F32 fXOffset, F32 fYOffset, BOOLEAN bLeftPane);
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, F32 fBoatHeading, BOOLEAN bLeftPane,
                                      F32* pfVesselOffsetAngle);
BOOLEAN T_CHART_bGetVesselOffsetMMDistance(const NAV_VIEW_INFO* pNVI, S32 nPixelsPerMMM, F32* pfOffsetMMX,
                                           F32* pfOffsetMMY, BOOLEAN bLeftPane);
// The boat's heading on the chart, degrees counter-clockwise from +x, in
// 0..360.
F32 T_CHART_fGetVesselHeadingOnChart(S32 nChartRotation, F32 fBoatHeading);
// The window offset (pixels) for the direction a on the rectangle of half
// sizes FX, FY split at the window's diagonal angle D.
void T_CHART_vVesselOffsetOnRectangle(double a, double D, double FX, double FY, double* pox, double* poy);
