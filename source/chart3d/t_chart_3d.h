// The 3D chart task: the bird's-eye chart picture rendered on its own
// thread, its mail and settings, the freeze request and the image-toolkit
// set-up.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"

TESSIX_PACK4_BEGIN
struct MSG_FREEZE_3D_LAYER {
  GENERIC_MESSAGE Header;  // CMD_ID_FREEZE_3D_LAYER
  BOOLEAN bFreeze;
};
TESSIX_PACK_END

// The task's entry; never returns.
void T_CHART_3D_vTask(void);
// From another task: frames stop (TRUE) or go on; returns once the 3D task
// has taken the flag.
void T_CHART_3D_vToggleDisplayUpdateFreezeRequest(BOOLEAN bFreeze);
// The image toolkit over the task's load buffer and tile caches, under
// mutex 44.
void T_CHART_3D_vInitImageToolkitRoutine(void);
void T_CHART_3D_vShutdownImageToolkit(void);

// What the task's state shows to its readers (the draw callback, tests).
struct CHART3D_STATE {
  BOOLEAN b3DDataAvailable;
  BOOLEAN bFreezeLayer;
  BOOLEAN bShutdown;
  BOOLEAN bGuiActivity;
  BOOLEAN bReload;
  BOOLEAN bActiveBufferValid;
  U32 u32IterTile;
  U32 u32IdlePasses;
  S32 s32TaskPriority;
};
CHART3D_STATE T_CHART_3D_GetState(void);
