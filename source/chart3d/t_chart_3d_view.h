// The 3D view: the stack of view infos shared with the perspective overlay
// renderers, the scene's matrices for a view, the terrain camera, water
// level and ordered tile list, the frames built tile by tile, the colour
// map, and the finished frame in the bird's-eye pane.
#pragma once

#include "source/base/types.h"
#include "source/chart/chart_types.h"
#include "source/chart3d/xj_types.h"
#include "source/common/view_types.h"

constexpr S32 CHART3D_NVI_STACK = 4;
constexpr S32 CHART3D_MAX_TILES = 64;
constexpr S32 CHART3D_MAP_SIZE = 512;
constexpr S32 CHART3D_MESH_VERTICES = 12384;

// Push a copy of the top view info with both matrix stacks; pop one level.
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
// The scene's matrices for pNVI (the top of the stack) and its clip factors.
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
// Clip factors of the view's ground area.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI);
// The frame on screen: copies of its view info and scene; FALSE while
// there is none.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, xjDisplay* pDisplay);
// A finished frame: its view info and scene become the ones on screen.
void T_CHART_3D_vPublishActiveFrame(const NAV_VIEW_INFO* pNVI, const xjDisplay* pDisplay);
// The bird's-eye pane of view u32View: the whole screen, or in the chart
// plus bird's-eye view the left of the split at SZCB. Its width; its
// clip edges through the pointers given.
S32 T_CHART_3D_s32PaneClip(U32 u32View, S32* ps32ClipLeft, S32* ps32ClipRight);
// No frame on screen any more.
void T_CHART_3D_vInvalidateActiveFrame(void);
// Mercator x brought into -20038300 ... 20038300.
S32 T_CHART_3D_s32WrapX(S64 x);
// Draw callback of the bird's-eye panes (installed as T_CHART_3D_vDrawPremium).
void T_CHART_3D_vDrawPremiumPane(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap);
void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* pImage);
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vCreateColorMap(void);
// Releases the tiles of the last tile list from the GL cache and empties it.
void T_CHART_3D_vKickLastTileList(void);

// The window clip edges of the frames (view 25: the left side).
void T_CHART_3D_vSetWindowClip(S32 nClipLeft, S32 nClipRight);
// The view-info stack over the task's base entry (depth 0).
void T_CHART_3D_vInitViewStack(NAV_VIEW_INFO* pBase);
// The top of the stack (the base while nothing is pushed).
NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void);
S32 T_CHART_3D_nViewStackDepth(void);
// RGB565 for (height index, shade).
U16 T_CHART_3D_u16ColorMap(S32 height, S32 shade);
// The draw order of the last view update.
S32 T_CHART_3D_nOrderedTiles(U32* pOut, S32 n);
