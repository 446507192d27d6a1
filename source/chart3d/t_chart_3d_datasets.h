// The 3D datasets on the chart cards: the directory of the descriptors
// found in "ZAVIDODA/CHARTS/" of each card, the choice of the dataset under
// the view centre, its opening with its texture-link file, and the world
// boxes of its tiles that the chart task reads. 3D chart task, except
// T_CHART_3D_vGetTilesInCurrentDataset.
#pragma once

#include "source/base/types.h"
#include "source/chart/chart_types.h"

constexpr S32 CHART_3D_DIR_ENTRIES = 64;
constexpr S32 CHART_3D_MAX_DATASET_TILES = 16384;
// How long a scan waits for the chart task's set-up to finish.
constexpr U32 CHART_3D_SETUP_WAIT_MS = 2000;

struct CHART_3D_DIR_ENTRY {
  BOX_BOUNDS sChartBounds;
  POINT ptOrigin;
  char* filename;
  int nDevice;
};

// Rescans both card slots (waits, bounded, for the chart task's set-up).
void T_CHART_3D_vSetup3dCharts(void);
BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pChart);
// The entry holding (x, y) strictly, loaded when it changes; null when none
// holds it or its load failed.
CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(S32 x, S32 y);
void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pChart);
// The chart task's copy of the tile boxes: at most nCapacity boxes are
// copied into pBounds under the tile-box mutex; *pnCount is the number
// copied.
void T_CHART_3D_vCopyTilesInCurrentDataset(BOX_BOUNDS* pBounds, S32 nCapacity, S32* pnCount);
// Forgets the open dataset (closes it and its link file, empties the tile
// boxes and the GL cache of the last tile list).
void T_CHART_3D_vCloseCurrentDataset(void);

S32 T_CHART_3D_nDatasetCount(void);
