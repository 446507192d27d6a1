// Chart and navigation items placed into the 3D view: which points are in
// view, segments cut to the visible ground, points with an altitude turned
// into pixels of the frame, and 3D lines drawn in software.
#pragma once

#include "source/chart/chart_types.h"
#include "source/chart3d/xj_types.h"
#include "source/common/g_types.h"

// The view's ground trapezoid and horizon (nHorizonMM, nClip*), recomputed
// only when its window width or eye offset differs from the last ones.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI);
// Forgets the last window width and eye offset (a new scene).
void T_CHART_3D_vForgetClipFactors(void);
// FALSE when no part of ppt0-ppt1 (view-relative, unrotated) lies on the
// visible ground; else TRUE with the ends moved to the visible part.
BOOLEAN T_CHART_3D_bClipLineTo3DViewRoutine(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                            const NAV_VIEW_INFO* pNVI);
// Mask 0: within the horizon distance. Otherwise inside the view-volume
// planes of the mask (127 also within the horizon).
BOOLEAN T_CHART_3D_bIn3DViewRoutine(const POINT* ppt, U32 u32ClipMask, const NAV_VIEW_INFO* pNVI);
// The view-relative point at nAltitude metres as a pixel of the frame
// (x from the left, y upward); pDisplay is an xjDisplay, null for the 3D
// task's own.
void T_CHART_3D_vProjectPointRoutine(POINT* ppt, S32 nAltitude, const POINT* pptCenter, const POINT* pptOrigin,
                                     void* pDisplay);
// A 3D segment drawn in the current colour into the scene's back buffer;
// FALSE when nothing of it is in view.
BOOLEAN T_CHART_3D_bDrawClippedLine(const POINT* ppt1, S32 nAlt1, const POINT* ppt2, S32 nAlt2,
                                    const NAV_VIEW_INFO* pNVI);
// The colour of the software lines.
void T_CHART_3D_vSetColor(COLOR nColor);
