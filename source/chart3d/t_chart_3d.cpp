#include "source/chart3d/t_chart_3d.h"

#include "source/base/cmd_id.h"
#include "source/chart/chart_types.h"
#include "source/chart/t_chart_highway.h"
#include "source/chart3d/xj_display.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"
#include "source/nav/nav_upcalls.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr S32 SCREEN_WIDTH = 800;
constexpr S32 SCREEN_HEIGHT = 600;
constexpr U32 CURSOR_MS = 500;
constexpr U32 IDLE_MS = 1000;

// ------------------------------------------------------------ task state
// Written by the 3D task only; the draw callback and the readers of the
// state take them as single bytes.
std::atomic<S32> s_TaskPriority{0};
std::atomic<BOOLEAN> s_bShutdown{FALSE};
std::atomic<BOOLEAN> s_bRenderInProgress{FALSE};
std::atomic<BOOLEAN> s_b3DDataAvailable{FALSE};
std::atomic<BOOLEAN> s_bFreezeLayer{FALSE};
std::atomic<BOOLEAN> s_bGuiActivity{FALSE};
std::atomic<BOOLEAN> s_bReload{FALSE};
std::atomic<BOOLEAN> s_bActiveBufferValid{FALSE};
std::atomic<U32> s_IterTile{0};
std::atomic<U32> s_u32IdlePasses{0};

NAV_VIEW_INFO s_NVI;
xjDisplay s_Display;
U32 s_FrontBuffer[SCREEN_WIDTH * SCREEN_HEIGHT];
U32 s_BackBuffer[SCREEN_WIDTH * SCREEN_HEIGHT];
xjTVertex s_TransformVertices[6];
xjVertex s_ScreenVertices[6];
TIMER_INFO* s_pRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;
// The 3D datasets found on the cards; the scan of the cards fills it.
S32 s_nDatasets = 0;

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
// The scan of the cards for 3D datasets. The datasets' discovery and
// loading come later; until then the directory stays empty and every pass
// is idle.
void vScanForDatasets(void) { s_nDatasets = 0; }

// ------------------------------------------------------------ settings
void vEndSequence(void) { s_bRenderInProgress = FALSE; }

void vStartCursorActivity(void) {
  if (s_bGuiActivity) {
    (void)L_TIMER_Start(s_pCursorTimer, CURSOR_MS, 0, (SEMA)-1);
    return;
  }
  (void)L_TIMER_Start(s_pCursorTimer, CURSOR_MS, 0, SEMA_TIMER_CHART3D_CURSOR);
  s_bGuiActivity = TRUE;
  s_IterTile = 0;
  (void)L_TASK_SetPriority(0, (PRIORITY)(s_TaskPriority - 2));
}

void vEndCursorActivity(void) {
  (void)L_TIMER_Stop(s_pCursorTimer);
  (void)L_SEMA_SetPending(SEMA_TIMER_CHART3D_CURSOR);
  s_bGuiActivity = FALSE;
  (void)L_TASK_SetPriority(0, (PRIORITY)s_TaskPriority.load());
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
    // The GL tile cache empties with the last tile list; there is none yet.
    vEndSequence();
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
  // The terrain library comes up here once its interface is built.
  xjDisplay_Init(&s_Display, SCREEN_WIDTH, SCREEN_HEIGHT, s_FrontBuffer, s_BackBuffer, 0);
  g_CurDisplay = &s_Display;
  s_Display.RenderMode = xjRM_FLAT;
  xjDisplay_SetVertexBuffers(&s_Display, s_TransformVertices, s_ScreenVertices, 6);
  xjDisplay_MatrixMode(&s_Display, XJ_PROJECTION);
  xjDisplay_LoadIdentity(&s_Display);
  xjDisplay_Perspective(&s_Display, 35.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
  xjDisplay_MatrixMode(&s_Display, XJ_MODELVIEW);
  xjDisplay_LoadIdentity(&s_Display);
  log_me("CHART3D: task started, mailbox %d", (int)M_CHART3D);
}

// A pass renders only with a dataset at hand and nothing that stops it.
bool bPassRenders(void) {
  if (s_bShutdown) return false;
  if (s_nDatasets <= 0) return false;
  // The position, the view and the frame sequence come with the dataset
  // choice and the view update.
  return false;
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

void T_CHART_3D_vDrawPremiumPane(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  // The finished 3D frame is shown once frames are rendered; without 3D
  // data the pane is the plain highway view.
  T_CHART_vDrawHighwayView(pBitmap, pWindowSpec);
}

CHART3D_STATE T_CHART_3D_GetState(void) {
  return CHART3D_STATE{s_b3DDataAvailable, s_bFreezeLayer, s_bShutdown,          s_bGuiActivity,
                       s_bReload,          s_bActiveBufferValid, s_IterTile.load(), s_u32IdlePasses.load(),
                       s_TaskPriority.load()};
}
