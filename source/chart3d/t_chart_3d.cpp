#include "source/chart3d/t_chart_3d.h"

#include "source/base/cmd_id.h"
#include "source/chart/chart_types.h"
#include "source/chart/t_chart_highway.h"
#include "source/chart3d/t_chart_3d_datasets.h"
#include "source/chart3d/t_chart_3d_priv.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_tile_cache.h"
#include "source/chartengine/gr_context.h"
#include "source/graphics/t_view.h"
#include "source/startup/startup_upcalls.h"
#include "source/terrain/damlib.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"
#include "source/nav/nav_upcalls.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace chart3d {

std::atomic<BOOLEAN> s_bRenderInProgress{FALSE};
std::atomic<BOOLEAN> s_b3DDataAvailable{FALSE};
std::atomic<BOOLEAN> s_bGuiActivity{FALSE};
std::atomic<BOOLEAN> s_bReload{FALSE};
std::atomic<BOOLEAN> s_bActiveBufferValid{FALSE};
std::atomic<U32> s_IterTile{0};
xjDisplay s_Display;
NAV_VIEW_INFO s_NVI;

}  // namespace chart3d

using namespace chart3d;

namespace {

constexpr S32 SCREEN_WIDTH = 800;
constexpr S32 SCREEN_HEIGHT = 600;
constexpr U32 CURSOR_MS = 500;
constexpr U32 IDLE_MS = 1000;
constexpr U32 RENDER_MS = 1000;

// ------------------------------------------------------------ task state
std::atomic<S32> s_TaskPriority{0};
std::atomic<BOOLEAN> s_bShutdown{FALSE};
std::atomic<BOOLEAN> s_bFreezeLayer{FALSE};
std::atomic<U32> s_u32IdlePasses{0};
// A card or source change asked for a scan; the mail of one pass gives
// one scan however many changes it held.
bool s_bRescan = false;

U32 s_FrontBuffer[SCREEN_WIDTH * SCREEN_HEIGHT / 2];
U32 s_BackBuffer[SCREEN_WIDTH * SCREEN_HEIGHT / 2];
xjTVertex s_TransformVertices[6];
xjVertex s_ScreenVertices[6];
// The terrain library's load buffer and block cache.
constexpr S32 DAMLIB_LOAD_BYTES = 1048576;
constexpr S32 DAMLIB_BLOCKS = 4096;
constexpr S32 DAMLIB_BLOCK_BYTES = 4096;
alignas(8) U8 s_u8DamLibBuffer[DAMLIB_LOAD_BYTES];
alignas(8) U8 s_u8BlockCache[DAMLIB_BLOCKS * DAMLIB_BLOCK_BYTES];
TIMER_INFO* s_pRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;

// The image toolkit's load buffer and tile caches: 64 tiles of 256, 128 of
// 128 and 256 of 64 pixels.
constexpr int IIT_LOAD_BYTES = 3145728;
alignas(8) U8 iitLoadBuffer[IIT_LOAD_BYTES];
constexpr int TILE_SIZES[3] = {256, 128, 64};
constexpr int TILE_COUNTS[3] = {64, 128, 256};
alignas(8) U8 s_aTileCache256[TileCacheBytes(256, 64)];
alignas(8) U8 s_aTileCache128[TileCacheBytes(128, 128)];
alignas(8) U8 s_aTileCache64[TileCacheBytes(64, 256)];

// host only: TESSIX_TRACE_CHART3D=1 traces every pass and every request.
bool bTrace(void) {
  static const bool on = [] {
    const char* v = getenv("TESSIX_TRACE_CHART3D");
    return v != nullptr && strcmp(v, "1") == 0;
  }();
  return on;
}

// ------------------------------------------------------------ datasets
void vScanForDatasets(void) { s_bRescan = true; }

// ------------------------------------------------------------ settings
void vEndSequence(void) { s_bRenderInProgress = FALSE; }

void vStartCursorActivity(void) {
  if (s_bGuiActivity) {
    (void)L_TIMER_Start(s_pCursorTimer, CURSOR_MS, 0, (SEMA)-1);
    return;
  }
  (void)L_TIMER_Start(s_pCursorTimer, CURSOR_MS, 0, SEMA_TIMER_CHART3D_CURSOR);
  if (bTrace()) log_me("CHART3D: cursor activity");
  s_bGuiActivity = TRUE;
  s_IterTile = 0;
  (void)L_TASK_SetPriority(0, (PRIORITY)(s_TaskPriority - 2));
}

void vEndCursorActivity(void) {
  (void)L_TIMER_Stop(s_pCursorTimer);
  (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_CURSOR);
  s_bGuiActivity = FALSE;
  (void)L_TASK_SetPriority(0, (PRIORITY)s_TaskPriority.load());
  if (bTrace()) log_me("CHART3D: cursor activity over");
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID key = m->FourCharId;
  if (key == FCID("CSD0") || key == FCID("CSD1") || key == FCID("SCSL")) {
    vEndSequence();
    s_bActiveBufferValid = FALSE;
    vScanForDatasets();
  } else if (key == FCID("SZI2") || key == FCID("SZCB") || key == FCID("CVEW")) {
    vEndSequence();
    s_bActiveBufferValid = FALSE;
  } else if (key == FCID("ICHD") || key == FCID("ICLN") || key == FCID("ICLT") || key == FCID("SNBS")) {
    if (!T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
    vEndSequence();
    if (key == FCID("SNBS")) {
      s_IterTile = 0;
      s_bReload = TRUE;
    }
    vStartCursorActivity();
  } else if (key == FCID("SP3O")) {
    vEndSequence();
    T_CHART_3D_vKickLastTileList();
  } else if (key == FCID("SPVT")) {
    vEndSequence();
    s_IterTile = 0;
    s_bReload = TRUE;
  }
}

void vRegisterCardSlots(void) {
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_CHART3D, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_CHART3D, TRUE, FALSE, FALSE);
}

// Every message of mailbox 40 is disposed of, in every state: the freeze
// request's sender waits for it.
void vHandleMail(void) {
  while (void* mail = L_MBOX_Receive(M_CHART3D)) {
    const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)mail;
    switch (g->Cmd) {
      case CMD_ID_SHUTDOWN:
        ShutDownDamLib();
        (void)L_MUTEX_LockWait(RES_IIT);
        iitShutdown();
        (void)L_MUTEX_Unlock(RES_IIT);
        s_bRenderInProgress = FALSE;
        s_bShutdown = TRUE;
        log_me("CHART3D: shut down");
        break;
      case CMD_ID_NEW_DATA:
        if (!s_bShutdown) vHandleNewData((const MESSAGE_NEW_DATA*)mail);
        break;
      case CMD_ID_RUN_SYSTEM:
        vScanForDatasets();
        vRegisterCardSlots();
        break;
      case CMD_ID_FREEZE_3D_LAYER:
        s_bFreezeLayer = ((const MSG_FREEZE_3D_LAYER*)mail)->bFreeze;
        if (bTrace()) log_me("CHART3D: freeze %s", s_bFreezeLayer ? "on" : "off");
        break;
      default:
        break;
    }
    H_MEMORY_vDumpMail(mail);
  }
  if (s_bRescan && !s_bShutdown) {
    s_bRescan = false;
    T_CHART_3D_vSetup3dCharts();
  }
}

// ------------------------------------------------------------ start-up
void vInit(void) {
  s_TaskPriority = L_TASK_GetPriority(0);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TC3D"), M_CHART3D, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Chart 3D Task Mailbox");
  }
  for (const FOURCHARID key : {FCID("SNBS"), FCID("ICLT"), FCID("ICLN"), FCID("ICHD"), FCID("CVEW"), FCID("SZCB"),
                               FCID("SZI2"), FCID("SP3O"), FCID("SPVT"), FCID("SCSL")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_CHART3D, TRUE, FALSE, FALSE);
  }
  s_pRenderTimer = L_TIMER_Allocate();
  s_pCursorTimer = L_TIMER_Allocate();
  s_NVI.bPremiumRender = TRUE;
  T_CHART_3D_vInitViewStack(&s_NVI);
  if (!InitDamLib(DAMLIB_LOAD_BYTES, s_u8DamLibBuffer, DAMLIB_BLOCKS, DAMLIB_BLOCK_BYTES, s_u8BlockCache)) {
    log_me("CHART3D: terrain library not set up");
  }
  xjDisplay_Init(&s_Display, SCREEN_WIDTH, SCREEN_HEIGHT, s_FrontBuffer, s_BackBuffer, 0);
  g_CurDisplay = &s_Display;
  s_Display.RenderMode = xjRM_FLAT;
  xjDisplay_SetVertexBuffers(&s_Display, s_TransformVertices, s_ScreenVertices, 6);
  xjDisplay_MatrixMode(&s_Display, XJ_PROJECTION);
  xjDisplay_LoadIdentity(&s_Display);
  xjDisplay_Perspective(&s_Display, 35.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
  xjDisplay_MatrixMode(&s_Display, XJ_MODELVIEW);
  xjDisplay_LoadIdentity(&s_Display);
  T_CHART_3D_vCreateColorMap();
  log_me("CHART3D: task started, mailbox %d", (int)M_CHART3D);
}

BOOLEAN bFetchTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b ? TRUE : FALSE;
}

// The view of a pass: position, centre, dataset, scale and window. FALSE
// when the pass is idle.
bool bPrepareView(NAV_VIEW_INFO* pNVI) {
  if (s_bShutdown) return false;
  if (T_CHART_3D_nDatasetCount() <= 0) return false;
  if (!bFetchTrue(FCID("SP3E"))) return false;
  if (!T_NAV_bIsMyBirdsEyeView(NAV_CURRENT_VIEW)) return false;
  S32 lat = 0, lon = 0;
  F32 hdg = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &hdg))
    return false;
  pNVI->ptBoatMM = POINT{lon, lat};
  pNVI->fBoatHeading = hdg;
  F32 hdc = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) pNVI->fBoatHeading = hdc;
  BOOLEAN cursor = FALSE;
  S32 clt = 0, cln = 0;
  F32 chd = 0;
  if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) && H_DATABASE_bFetchBoolean(FCID("ICAC"), &cursor) &&
      cursor && H_DATABASE_bFetchS32(FCID("ICLT"), &clt) && H_DATABASE_bFetchS32(FCID("ICLN"), &cln) &&
      H_DATABASE_bFetchFloat(FCID("ICHD"), &chd)) {
    pNVI->bCursorActive = TRUE;
    pNVI->ptCenterMM = POINT{cln, clt};
    pNVI->fHeading = chd;
  } else {
    pNVI->bCursorActive = FALSE;
    pNVI->ptCenterMM = pNVI->ptBoatMM;
    pNVI->fHeading = pNVI->fBoatHeading;
  }
  S32 scot = 0, scon = 0;
  if (H_DATABASE_bFetchS32(FCID("SCOT"), &scot) && H_DATABASE_bFetchS32(FCID("SCON"), &scon)) {
    S64 x = (S64)pNVI->ptCenterMM.x + scon;
    S64 y = (S64)pNVI->ptCenterMM.y + scot;
    if (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
    else if (x < -CHART_HALF_WORLD_MM) x += CHART_WORLD_WIDTH_MM;
    if (y > CHART_MAX_Y_MM) y = CHART_MAX_Y_MM;
    else if (y < -CHART_MAX_Y_MM) y = -CHART_MAX_Y_MM;
    pNVI->ptOffsetCenterMM = POINT{(S32)x, (S32)y};
  } else {
    pNVI->ptOffsetCenterMM = pNVI->ptCenterMM;
  }
  CHART_3D_DIR_ENTRY* chart = T_CHART_3D_pGetCurrentChart(pNVI->ptOffsetCenterMM.x, pNVI->ptOffsetCenterMM.y);
  if (chart == nullptr) return false;
  S32 scale = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNBS"), &scale) || scale < 16 || scale > 21) return false;
  pNVI->nChartScale = scale;
  U32 exaggeration = 0;
  BOOLEAN valid = FALSE;
  pNVI->u32VerticalExaggeration =
      H_DATABASE_bFetchU32(FCID("SPVT"), &exaggeration, &valid) && valid && exaggeration != 0 ? exaggeration : 1;
  U32 view = 0;
  (void)H_DATABASE_bFetchU32(FCID("CVEW"), &view);
  S32 clipLeft = 0, clipRight = SCREEN_WIDTH - 1;
  pNVI->nWindowWidth = T_CHART_3D_s32PaneClip(view, &clipLeft, &clipRight);
  pNVI->nWindowHeight = SCREEN_HEIGHT;
  T_CHART_vCalculateHighwayParameters(pNVI, clipLeft, clipRight, (LAYER_ID)view);
  T_CHART_3D_vSetWindowClip(clipLeft, clipRight);
  gr_ResetRotationContext(&pNVI->RotContext);
  gr_SetRotationAngle(&pNVI->RotContext, pNVI->fHeading);
  pNVI->ptDataOrigin = chart->ptOrigin;
  return true;
}

// One frame sequence: frames until every tile is drawn, the render timer
// runs out or a setting ends it.
void vFrameSequence(NAV_VIEW_INFO* pNVI) {
  BeginNewRefinement();
  s_bRenderInProgress = TRUE;
  (void)L_TIMER_Start(s_pRenderTimer, RENDER_MS, 0, SEMA_TIMER_CHART3D_RENDER);
  s_b3DDataAvailable = TRUE;
  while (s_bRenderInProgress) {
    if (!s_bFreezeLayer) T_CHART_3D_vRenderFrame(T_CHART_3D_pTop3DView());
    if (!s_bFreezeLayer && !s_bGuiActivity) {
      if (L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, 0) == lsSUCCESS) vHandleMail();
      if (L_SEMA_WaitTicks(SEMA_TIMER_CHART3D_RENDER, 0) == lsSUCCESS) {
        (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
        vEndSequence();
      }
      continue;
    }
    const SEMA list[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};
    const S32 fired = L_SEMA_WaitMultiple(list);
    if (fired == SEMA_TIMER_CHART3D_RENDER) {
      (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
      vEndSequence();
    } else if (fired == SEMA_TIMER_CHART3D_CURSOR) {
      vEndCursorActivity();
    } else if (fired == SEMA_MBOX_CHART3D) {
      vHandleMail();
    }
    if (L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, 0) == lsSUCCESS) vHandleMail();
  }
  (void)L_TIMER_Stop(s_pRenderTimer);
  (void)pNVI;
}

// What the last complete sequence drew. The same view and tiles again are
// not redrawn at once: the task waits for mail, the cursor or the render
// timer first instead of redrawing without pause.
bool s_bSettled = false;
xjMatrix s_SettledCombine{}, s_SettledGl{};
S32 s_nSettledTiles = 0;
U32 s_SettledTiles[CHART3D_MAX_TILES];
U32 s_PassTiles[CHART3D_MAX_TILES];

bool bSameAsSettled(void) {
  if (!s_bSettled || s_bReload) return false;
  const S32 n = T_CHART_3D_nOrderedTiles(s_PassTiles, CHART3D_MAX_TILES);
  return n == s_nSettledTiles && n <= CHART3D_MAX_TILES &&
         memcmp(&s_Display.Combine, &s_SettledCombine, sizeof(xjMatrix)) == 0 &&
         memcmp(&s_Display.OpenGlMatrix, &s_SettledGl, sizeof(xjMatrix)) == 0 &&
         memcmp(s_PassTiles, s_SettledTiles, (size_t)n * sizeof(U32)) == 0;
}

void vSettle(void) {
  s_SettledCombine = s_Display.Combine;
  s_SettledGl = s_Display.OpenGlMatrix;
  s_nSettledTiles = T_CHART_3D_nOrderedTiles(s_SettledTiles, CHART3D_MAX_TILES);
  s_bSettled = s_nSettledTiles <= CHART3D_MAX_TILES;
}

// Whatever comes, the next pass draws once more (the overlay moves with the
// boat even when the terrain stays).
void vSettledWait(void) {
  (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
  (void)L_TIMER_Start(s_pRenderTimer, RENDER_MS, 0, SEMA_TIMER_CHART3D_RENDER);
  const SEMA list[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};
  const S32 fired = L_SEMA_WaitMultiple(list);
  (void)L_TIMER_Stop(s_pRenderTimer);
  (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
  if (fired == SEMA_TIMER_CHART3D_CURSOR) {
    vEndCursorActivity();
  } else if (fired == SEMA_MBOX_CHART3D) {
    vHandleMail();
  }
  s_bSettled = false;
}

// A pass renders when the view holds tiles of a dataset.
bool bPassRenders(void) {
  NAV_VIEW_INFO* pNVI = T_CHART_3D_pTop3DView();
  if (!bPrepareView(pNVI)) return false;
  s_Display.UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(pNVI);
  T_CHART_3D_vUpdateDamView(pNVI);
  s_Display.UpdateOpenGlMatrix = FALSE;
  if (pNVI->nNumTiles <= 0) {
    s_bSettled = false;
    return false;
  }
  if (bSameAsSettled()) {
    if (bTrace()) log_me("CHART3D: view unchanged, waiting");
    vSettledWait();
    return true;
  }
  if (bTrace()) log_me("CHART3D: frame sequence of %d tiles", (int)pNVI->nNumTiles);
  vFrameSequence(pNVI);
  if ((S32)s_IterTile >= pNVI->nNumTiles && !s_bReload) vSettle();
  else s_bSettled = false;
  return true;
}

// Nothing to show: wait up to a second for mail. The cursor timer is
// waited for too, so that cursor activity ends (and the task's priority
// comes back) while nothing is shown.
void vIdlePass(void) {
  s_b3DDataAvailable = FALSE;
  s_u32IdlePasses++;
  if (bTrace()) log_me("CHART3D: idle pass %u", (unsigned)s_u32IdlePasses.load());
  const SEMA list[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, 0};
  const S32 fired = L_SEMA_WaitMultipleTicks(list, IDLE_MS);
  if (fired == SEMA_TIMER_CHART3D_CURSOR) {
    vEndCursorActivity();
  } else if (fired == SEMA_MBOX_CHART3D) {
    vHandleMail();
  }
  (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
}

}  // namespace

S32 T_CHART_3D_s32PaneClip(U32 u32View, S32* ps32ClipLeft, S32* ps32ClipRight) {
  S32 clipLeft = 0, clipRight = SCREEN_WIDTH - 1, width = SCREEN_WIDTH;
  if (u32View == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) {
    S32 split = 50;
    (void)H_DATABASE_bFetchS32(FCID("SZCB"), &split);
    width = T_VIEW_s32SplitViewLeftWidth(SCREEN_WIDTH, split);
    clipLeft = T_VIEW_s32SplitViewClipLeft(SCREEN_WIDTH, split, SPLIT_LEFT_WINDOW);
    clipRight = T_VIEW_s32SplitViewClipRight(SCREEN_WIDTH, split, SPLIT_LEFT_WINDOW);
  }
  if (ps32ClipLeft != nullptr) *ps32ClipLeft = clipLeft;
  if (ps32ClipRight != nullptr) *ps32ClipRight = clipRight;
  return width;
}

void T_CHART_3D_vTask(void) {
  vInit();
  for (;;) {
    s_Display.UpdateOpenGlMatrix = FALSE;
    if (!bPassRenders()) vIdlePass();
  }
}

void T_CHART_3D_vToggleDisplayUpdateFreezeRequest(BOOLEAN bFreeze) {
  auto* msg = (MSG_FREEZE_3D_LAYER*)H_MEMORY_pvMalloc(sizeof(MSG_FREEZE_3D_LAYER));
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_FREEZE_3D_LAYER;
  msg->bFreeze = bFreeze;
  (void)L_MBOX_SendWait(M_CHART3D, msg, 3, SEMA_3D_FREEZE);
  H_MEMORY_vFree(msg);
}

void T_CHART_3D_vInitImageToolkitRoutine(void) {
  void* memory[3] = {s_aTileCache256, s_aTileCache128, s_aTileCache64};
  (void)L_MUTEX_LockWait(RES_IIT);
  const int st = iitInitToolkit(iitLoadBuffer, IIT_LOAD_BYTES, 3, TILE_SIZES, TILE_COUNTS, memory);
  (void)L_MUTEX_Unlock(RES_IIT);
  if (st != 0) log_me("PHOTO: image toolkit not set up (%d)", st);
}

void T_CHART_3D_vShutdownImageToolkit(void) {
  (void)L_MUTEX_LockWait(RES_IIT);
  iitShutdown();
  (void)L_MUTEX_Unlock(RES_IIT);
}

CHART3D_STATE T_CHART_3D_GetState(void) {
  return CHART3D_STATE{s_b3DDataAvailable, s_bFreezeLayer, s_bShutdown,          s_bGuiActivity,
                       s_bReload,          s_bActiveBufferValid, s_IterTile.load(), s_u32IdlePasses.load(),
                       s_TaskPriority.load()};
}
