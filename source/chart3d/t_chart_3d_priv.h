// The 3D chart task's state shared by its own modules (task, datasets,
// view). Written by the 3D task only; other tasks read the flags.
#pragma once

#include <atomic>

#include "source/base/types.h"
#include "source/chart/chart_types.h"
#include "source/chart3d/xj_types.h"

namespace chart3d {

extern std::atomic<BOOLEAN> s_bRenderInProgress;
extern std::atomic<BOOLEAN> s_b3DDataAvailable;
extern std::atomic<BOOLEAN> s_bGuiActivity;
extern std::atomic<BOOLEAN> s_bReload;
extern std::atomic<BOOLEAN> s_bActiveBufferValid;
extern std::atomic<U32> s_IterTile;
extern xjDisplay s_Display;
extern NAV_VIEW_INFO s_NVI;

}  // namespace chart3d
