#include "source/chart3d/t_chart_3d_view.h"

#include "source/chart3d/t_chart_3d_overlay.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"
#include "source/lsvc/lsvc.h"

#include <cmath>
#include <cstring>

namespace {

constexpr S32 STACK_SLOTS = 4;
constexpr F64 UNITS_PER_DEGREE = 728.1778;
constexpr S32 PITCH = 245396;  // 337 degrees

NAV_VIEW_INFO s_BaseNVI;
NAV_VIEW_INFO* s_NVIStack[STACK_SLOTS] = {&s_BaseNVI, nullptr, nullptr, nullptr};
S32 s_nNVIStackPtr = 0;

NAV_VIEW_INFO s_ActiveNVI;
xjDisplay s_ActiveDisplay;
BOOLEAN s_bActiveBufferValid = FALSE;

}  // namespace

S32 T_CHART_3D_s32WrapX(S64 x) {
  while (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
  while (x < -CHART_HALF_WORLD_MM) x += CHART_WORLD_WIDTH_MM;
  return (S32)x;
}

NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void) { return s_NVIStack[s_nNVIStackPtr]; }

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) {
  if (s_nNVIStackPtr >= STACK_SLOTS - 1) FATAL_ERROR("3D View Stack Overflow");
  if (xjDisplay* d = g_CurDisplay) {
    xjDisplay_MatrixMode(d, XJ_PROJECTION);
    xjDisplay_PushMatrix(d);
    xjDisplay_MatrixMode(d, XJ_MODELVIEW);
    xjDisplay_PushMatrix(d);
  }
  const NAV_VIEW_INFO* old = s_NVIStack[s_nNVIStackPtr];
  auto* slot = (NAV_VIEW_INFO*)H_MEMORY_pvMalloc(sizeof(NAV_VIEW_INFO));
  memcpy((void*)slot, (const void*)old, sizeof *slot);
  s_NVIStack[++s_nNVIStackPtr] = slot;
  return slot;
}

NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) {
  if (s_nNVIStackPtr < 1) FATAL_ERROR("3D View Stack Underflow");
  if (xjDisplay* d = g_CurDisplay) {
    xjDisplay_MatrixMode(d, XJ_PROJECTION);
    xjDisplay_PopMatrix(d);
    xjDisplay_MatrixMode(d, XJ_MODELVIEW);
    xjDisplay_PopMatrix(d);
    xjDisplay_CombineMatrices(d);
  }
  H_MEMORY_vFree(s_NVIStack[s_nNVIStackPtr]);
  s_NVIStack[s_nNVIStackPtr--] = nullptr;
  NAV_VIEW_INFO* top = s_NVIStack[s_nNVIStackPtr];
  T_CHART_3D_vCalculateClipFactors(top);
  return top;
}

void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
  xjDisplay* d = g_CurDisplay;
  if (d == nullptr || pNVI == nullptr) return;
  const S32 w = pNVI->nWindowWidth, h = pNVI->nWindowHeight;
  if (w <= 0 || h <= 0) return;
  if (d->Width != w || d->Height != h) xjDisplay_Resize(d, w, h);
  const S64 dx = T_CHART_3D_s32WrapX((S64)pNVI->ptOffsetCenterMM.x - pNVI->ptDataOrigin.x);
  const S64 dy = (S64)pNVI->ptOffsetCenterMM.y - pNVI->ptDataOrigin.y;
  const S64 e = pNVI->nEyeOffsetMM;

  xjDisplay_MatrixMode(d, XJ_PROJECTION);
  xjDisplay_LoadIdentity(d);
  const S64 shift = ((((S64)2 * pNVI->CenterOffset.x - w) * 65536) * 65536) / ((S64)w * 65536);
  xjDisplay_Translatex(d, (S32)shift, 0, 0);
  xjDisplay_Perspective(d, 35.0f, (F32)w / (F32)h, 0.1f, 10000.0f);

  xjDisplay_MatrixMode(d, XJ_MODELVIEW);
  xjDisplay_LoadIdentity(d);
  const F64 heading = std::isfinite(pNVI->fHeading) ? pNVI->fHeading : 0.0;
  const F64 rad = heading * M_PI / 180.0;
  const S32 yaw = (S32)(heading * UNITS_PER_DEGREE + 0.5);
  const S32 centre[3] = {(S32)((S64)(e * std::sin(rad) * 256) - dx * 256), (S32)((e / 2) * 256),
                         (S32)((S64)(e * std::cos(rad) * 256) - dy * 256)};
  xjMatrix m;
  xjMatrix_Set(&m, yaw, PITCH, 0, centre);
  xjDisplay_LoadMatrixx(d, &m);
  xjDisplay_CombineMatrices(d);
  T_CHART_3D_vCalculateClipFactors(pNVI);
}

BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, xjDisplay* pDisplay) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (pDisplay != nullptr) memcpy((void*)pDisplay, (const void*)&s_ActiveDisplay, sizeof *pDisplay);
  const BOOLEAN valid = s_bActiveBufferValid;
  (void)L_MUTEX_Unlock(RES_CHART3D);
  return valid;
}

void T_CHART_3D_vPublishActiveFrame(const NAV_VIEW_INFO* pNVI, const xjDisplay* pDisplay) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  s_ActiveNVI = *pNVI;
  memcpy((void*)&s_ActiveDisplay, (const void*)pDisplay, sizeof s_ActiveDisplay);
  s_bActiveBufferValid = TRUE;
  (void)L_MUTEX_Unlock(RES_CHART3D);
}

void T_CHART_3D_vInvalidateActiveFrame(void) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  s_bActiveBufferValid = FALSE;
  (void)L_MUTEX_Unlock(RES_CHART3D);
}
