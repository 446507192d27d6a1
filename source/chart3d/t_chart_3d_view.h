// The 3D view's stack of view infos shared by the 3D task and the
// perspective overlay renderers, the scene matrices loaded from a view info,
// and the copies of the view and scene of the frame on screen.
#pragma once

#include "source/chart/chart_types.h"
#include "source/chart3d/xj_types.h"

// Pushes a copy of the top view info together with both matrix stacks of
// the 3D task's scene; the caller changes the copy and updates it. At most
// three levels above the base.
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
// Back to the level below; returns the new top.
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
// The top of the stack (the base while nothing is pushed).
NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void);
// Loads the scene's projection and model-view matrices for pNVI (the top)
// and recomputes its clip factors.
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
// Copies the view info and scene of the frame on screen; TRUE when there is
// one.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, xjDisplay* pDisplay);
// A finished frame: its view info and scene become the ones on screen.
void T_CHART_3D_vPublishActiveFrame(const NAV_VIEW_INFO* pNVI, const xjDisplay* pDisplay);
// No frame on screen any more (card, source, view or split changes).
void T_CHART_3D_vInvalidateActiveFrame(void);
// Mercator x brought into -20038300 ... 20038300.
S32 T_CHART_3D_s32WrapX(S64 x);
