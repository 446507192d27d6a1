/*
 * Keeps a directory of up to CHART_3D_DIR_ENTRIES 3D datasets found on the card slots, picks the
 * entry whose bounds strictly contain a given point, opens that entry with its texture-link file,
 * and records the world boxes of its tiles. T_CHART_3D_vSetup3dCharts rebuilds the directory.
 * T_CHART_3D_pGetCurrentChart then loads entries on demand, calling T_CHART_3D_bLoadDataset and
 * T_CHART_3D_vLoadDatasetTileExtents only when the containing entry changes. Tile ids and boxes
 * are shared with other tasks under the RES_DAMTILES mutex and read through
 * T_CHART_3D_vCopyTilesInCurrentDataset. Closing a dataset clears the current entry, the tile
 * boxes and the display's cache of the last tile list together.
 */
#include "source/chart3d/t_chart_3d_datasets.h"

#include "source/chart3d/t_chart_3d_view.h"
#include "source/core/h_database.h"
#include "source/core/ls_sync.h"
#include "source/core/u_file.h"
#include "source/lsvc/lsvc.h"
#include "source/terrain/damlib.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* CHARTS_FOLDER = "ZAVIDODA/CHARTS/";

// Entries past s_u32Num3dCharts stay zeroed; each used entry owns its heap filename until the next
// rescan frees it.
CHART_3D_DIR_ENTRY s_Chart3dDirectory[CHART_3D_DIR_ENTRIES];
U32 s_u32Num3dCharts = 0;
CHART_3D_DIR_ENTRY* s_pChart3DCurrentChart = nullptr;

// Guarded by mutex 45.
S32 s_nDatasetTileCount = 0;
// The two arrays are indexed together: s_DatasetTiles[i] is the tile whose shifted box is
// s_DatasetTileBounds[i], for i below s_nDatasetTileCount.
S32 s_DatasetTiles[CHART_3D_MAX_DATASET_TILES];
BOX_BOUNDS s_DatasetTileBounds[CHART_3D_MAX_DATASET_TILES];

void vClearTileBoxes(void) {
  (void)L_MUTEX_LockWait(RES_DAMTILES);
  s_nDatasetTileCount = 0;
  (void)L_MUTEX_Unlock(RES_DAMTILES);
}

// A coordinate from a card, in metres, before it is turned into an S32.
bool bWorldValue(double v) { return std::isfinite(v) && std::fabs(v) <= (double)CHART_WORLD_WIDTH_MM; }

// The comparisons are strict, so a point exactly on an edge belongs to no entry, and two datasets
// sharing an edge never both claim it.
bool bHolds(const CHART_3D_DIR_ENTRY* e, S32 x, S32 y) {
  const BOX_BOUNDS& b = e->sChartBounds;
  return b.s32West < x && x < b.s32East && b.s32South < y && y < b.s32North;
}

// The descriptors of one card folder into the directory.
void vScanSlot(int slot) {
  char* device = U_FILE_psCreateDeviceName("mmc", (U8)slot);
  if (device == nullptr) return;
  char* folder = U_FILE_psComposeFileName(device, CHARTS_FOLDER);
  H_MEMORY_vFree(device);
  if (folder == nullptr) return;
  FS_DIR* dir = FS_OpenDir(folder);
  if (dir != nullptr) {
    char name[FS_NAME_SIZE];
    // Scanning stops once the directory is full, even with files left in the folder; a later slot
    // then adds nothing.
    while (s_u32Num3dCharts < (U32)CHART_3D_DIR_ENTRIES) {
      TESSIX_DIRENT* entry = FS_ReadDir(dir);
      if (entry == nullptr) break;
      FS_DirEnt2Name(entry, name);
      // Names too long for a path and names without the DDS extension are passed over without a
      // log line; only files rejected further down are logged.
      if (strlen(name) > U_FILE_PATH_SIZE - 1 || !U_FILE_bCheckExtension(name, "DDS")) continue;
      char* path = U_FILE_psComposeFileName(folder, name);
      if (path == nullptr) continue;
      DamRect r{};
      if (!ReadDatasetExtents(path, &r)) {
        log_me("CHART3D: %s is not a 3D dataset", path);
        H_MEMORY_vFree(path);
        continue;
      }
      // Every extent must be finite and within the world width so the S32 casts below keep their
      // values; one bad side drops the whole file.
      if (!bWorldValue(r.south) || !bWorldValue(r.west) || !bWorldValue(r.north) || !bWorldValue(r.east)) {
        log_me("CHART3D: %s lies outside the world", path);
        H_MEMORY_vFree(path);
        continue;
      }
      // The entry takes over the composed path as its filename, so the path is freed only at the
      // next rescan; the origin stays zero until the dataset is loaded.
      CHART_3D_DIR_ENTRY& e = s_Chart3dDirectory[s_u32Num3dCharts++];
      e.sChartBounds = BOX_BOUNDS{(S32)r.south, (S32)r.west, (S32)r.north, (S32)r.east};
      e.ptOrigin = POINT{0, 0};
      e.filename = path;
      e.nDevice = slot;
    }
    (void)FS_CloseDir(dir);
  }
  H_MEMORY_vFree(folder);
}

}  // namespace

void T_CHART_3D_vCloseCurrentDataset(void) {
  // Nothing stays current once its dataset is closed: coming back to it
  // opens it again.
  s_pChart3DCurrentChart = nullptr;
  CloseDataset();
  CloseTextureLinkFile();
  vClearTileBoxes();
  T_CHART_3D_vKickLastTileList();
}

void T_CHART_3D_vSetup3dCharts(void) {
  // The chart task signals every finished set-up once; a signal that does
  // not come (two changes, one set-up) costs at most the bound.
  if (L_SEMA_WaitTicks(SEMA_CHART3D_SETUP, CHART_3D_SETUP_WAIT_MS) != lsSUCCESS) {
    log_me("CHART3D: no chart set-up within %u ms, cards scanned as they are", (unsigned)CHART_3D_SETUP_WAIT_MS);
  }
  (void)L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  // Count and current entry are reset before the close, so nothing points into entries that are
  // about to be cleared.
  s_u32Num3dCharts = 0;
  s_pChart3DCurrentChart = nullptr;
  T_CHART_3D_vCloseCurrentDataset();
  // Every slot is freed and zeroed, not just the first s_u32Num3dCharts, so no filename from a
  // larger earlier scan survives.
  for (CHART_3D_DIR_ENTRY& e : s_Chart3dDirectory) {
    if (e.filename != nullptr) H_MEMORY_vFree(e.filename);
    e = CHART_3D_DIR_ENTRY{};
  }
  U32 source = 0;
  (void)H_DATABASE_bFetchU32(FCID("SCSL"), &source);
  BOOLEAN valid = FALSE;
  // Slot 0 is scanned only when CSD0 is fetched as TRUE and SCSL holds 0, 2 or 3; a failed SCSL
  // fetch leaves source at 0, which still allows the scan. Slot 1 depends on CSD1 alone.
  if (H_DATABASE_bFetchBoolean(FCID("CSD0"), &valid) && valid && (source == 0 || source == 2 || source == 3)) {
    vScanSlot(0);
  }
  valid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("CSD1"), &valid) && valid) vScanSlot(1);
  log_me("CHART3D: %u 3D datasets on the cards", (unsigned)s_u32Num3dCharts);
}

BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pChart) {
  if (pChart != nullptr && pChart->filename != nullptr && OpenDataset(pChart->filename)) {
    char link[U_FILE_PATH_SIZE + 4];
    const size_t n = strlen(pChart->filename);
    // The link file has the dataset's name with its last three characters replaced: a filename
    // ending "A.DDS" gives "A.D2T".
    snprintf(link, sizeof link, "%.*sD2T", (int)(n - 3), pChart->filename);
    if (OpenTextureLinkFile(link)) {
      double ox = 0, oy = 0;
      GetDatasetOrigin(&ox, &oy);
      // An origin out of range closes both files again and reports failure, so no half-open
      // dataset is left behind.
      if (!bWorldValue(ox) || !bWorldValue(oy)) {
        log_me("CHART3D: the origin of %s lies outside the world", pChart->filename);
        T_CHART_3D_vCloseCurrentDataset();
        return FALSE;
      }
      pChart->ptOrigin = POINT{(S32)ox, (S32)oy};
      char path[DAM_PATH_CHARS + 8];
      GetDataPath(path);
      // "3D/" is appended only when it fits in DAM_PATH_CHARS; vBuildTexture later cuts the last
      // three characters to reach the photo folder beside it.
      if (strlen(path) + 3 <= DAM_PATH_CHARS) strcat(path, "3D/");
      SetDataPath(path);
      return TRUE;
    }
    log_me("CHART3D: no texture links %s", link);
  } else if (pChart != nullptr) {
    log_me("CHART3D: cannot open the 3D dataset %s", pChart->filename != nullptr ? pChart->filename : "");
  }
  // Every failure path other than the origin check ends here, and the close also clears the
  // current entry.
  T_CHART_3D_vCloseCurrentDataset();
  return FALSE;
}

void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pChart) {
  const BOX_BOUNDS& b = pChart->sChartBounds;
  const DamRect world{(F64)b.s32West, (F64)b.s32South, (F64)b.s32East, (F64)b.s32North};
  (void)L_MUTEX_LockWait(RES_DAMTILES);
  // Level 0 tiles inside the chart bounds, at most CHART_3D_MAX_DATASET_TILES; a negative count is
  // treated as none.
  S32 n = GetTilesInRect(&world, 0, s_DatasetTiles, CHART_3D_MAX_DATASET_TILES);
  if (n < 0) n = 0;
  S32 kept = 0;
  for (S32 i = 0; i < n; ++i) {
    DamRect r{};
    (void)GetTileExtents(s_DatasetTiles[i], &r);
    if (!bWorldValue(r.south) || !bWorldValue(r.west) || !bWorldValue(r.north) || !bWorldValue(r.east)) {
      log_me("CHART3D: tile %d lies outside the world", (int)s_DatasetTiles[i]);
      continue;
    }
    // Rejected tiles are compacted out in place; kept never passes i, so the two arrays stay
    // aligned.
    s_DatasetTiles[kept] = s_DatasetTiles[i];
    BOX_BOUNDS& t = s_DatasetTileBounds[kept++];
    // Tile extents are relative to the dataset: adding the origin gives world boxes, with x
    // wrapped once by T_CHART_3D_s32WrapX.
    t.s32West = T_CHART_3D_s32WrapX((S64)(S32)r.west + pChart->ptOrigin.x);
    t.s32East = T_CHART_3D_s32WrapX((S64)(S32)r.east + pChart->ptOrigin.x);
    t.s32South = (S32)r.south + pChart->ptOrigin.y;
    t.s32North = (S32)r.north + pChart->ptOrigin.y;
  }
  // Count and boxes change only under the mutex, so a copying task sees either the whole old set
  // or the whole new one.
  s_nDatasetTileCount = kept;
  (void)L_MUTEX_Unlock(RES_DAMTILES);
}

CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(S32 x, S32 y) {
  // The open dataset keeps serving while the point stays strictly inside it, even when an earlier
  // directory entry also holds the point.
  if (s_pChart3DCurrentChart != nullptr && bHolds(s_pChart3DCurrentChart, x, y)) return s_pChart3DCurrentChart;
  CHART_3D_DIR_ENTRY* chosen = nullptr;
  // Otherwise the first entry in scan order that holds the point is chosen.
  for (U32 i = 0; i < s_u32Num3dCharts && chosen == nullptr; ++i) {
    if (bHolds(&s_Chart3dDirectory[i], x, y)) chosen = &s_Chart3dDirectory[i];
  }
  if (chosen == nullptr) {
    // Leaving every dataset closes the open one once; later calls find nothing open and skip the
    // close.
    if (s_pChart3DCurrentChart != nullptr || DatasetIsOpen()) T_CHART_3D_vCloseCurrentDataset();
    s_pChart3DCurrentChart = nullptr;
    return nullptr;
  }
  if (chosen != s_pChart3DCurrentChart) {
    // The tiles of the dataset left behind carry its numbers: out of the
    // GL cache before the new one's numbers mean other tiles.
    T_CHART_3D_vKickLastTileList();
    // A failed load has already closed everything and cleared the current entry, so the next call
    // for the same point tries the load again.
    if (!T_CHART_3D_bLoadDataset(chosen)) return nullptr;
    T_CHART_3D_vLoadDatasetTileExtents(chosen);
    s_pChart3DCurrentChart = chosen;
    log_me("CHART3D: dataset %s open", chosen->filename);
  }
  return chosen;
}

void T_CHART_3D_vCopyTilesInCurrentDataset(BOX_BOUNDS* pBounds, S32 nCapacity, S32* pnCount) {
  (void)L_MUTEX_LockWait(RES_DAMTILES);
  // The copy is capped at nCapacity; a negative count or capacity, or a null pBounds, gives zero
  // boxes, and *pnCount reports what was copied.
  S32 n = s_nDatasetTileCount < nCapacity ? s_nDatasetTileCount : nCapacity;
  if (n < 0 || pBounds == nullptr) n = 0;
  if (n > 0) memcpy(pBounds, s_DatasetTileBounds, (size_t)n * sizeof(BOX_BOUNDS));
  if (pnCount != nullptr) *pnCount = n;
  (void)L_MUTEX_Unlock(RES_DAMTILES);
}

S32 T_CHART_3D_nDatasetCount(void) { return (S32)s_u32Num3dCharts; }

