// Export of the navigation store to an SD card.
#include "source/navstore/t_nav_data_export.h"

#include <sched.h>
#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/ls_sync.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "source/startup/t_mmc.h"
#include "source/ui/u_dialog.h"
#include "source/ui/ui_upcalls.h"

namespace {

// The initializer lists the text 22 times, once for each language entry indexed by
// nCurrentLanguage().
#define EXPORT_TEXT_RECORD(name, text)                                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
EXPORT_TEXT_RECORD(Chartplotter_saving, "Saving tracks, waypoints and routes to MMC/SD card. Please wait.");
EXPORT_TEXT_RECORD(Export_Success, "Nav data successfully exported to MMC/SD card.");
EXPORT_TEXT_RECORD(Export_Fail, "Export to MMC/SD card failed.");

// Paths are built with snprintf into buffers of this size, so a longer path is cut short.
constexpr size_t PATH_SIZE = 127;

// The flush after each write makes a buffered failure show up at this write and not only at close.
bool bWriteAll(FILE* f, const void* p, size_t n) { return fwrite(p, 1, n, f) == n && fflush(f) == 0; }

// DATA.QWR from the stream's waypoint phase on; false on a short write
// (the file is then removed and the stream ended).
bool bWriteWaypointsRoutes(NAV_DATA_SPACE* pSpace, const char* pcFolder) {
  char acPath[PATH_SIZE];
  snprintf(acPath, sizeof acPath, "%s/%s", pcFolder, NAV_DATA_WAYPOINT_FILE);
  // If the file cannot be created, the function returns true, so export goes on with the tracks.
  FILE* f = PLATFORM_pFileOpen(acPath, "wb");
  if (f == nullptr) {
    log_me("NAV_DATA: %s not created", acPath);
    return true;
  }
  // The fill buffer must be initialised and set to its waypoint phase before segments are drawn;
  // each call returns the number of bytes filled, and 0 ends the stream.
  T_NAV_DATA_vFillBufferInit();
  T_NAV_DATA_vSetFillBufferState(FBS_WAYPOINTS);
  U8 au8Segment[NAV_DATA_SEGMENT];
  for (;;) {
    const U32 n = pSpace != nullptr ? T_NAV_DATA_u32FillSelectedBufferSegment(pSpace, au8Segment)
                                    : T_NAV_DATA_u32FillBufferSegment(au8Segment, nullptr);
    if (n == 0) break;
    if (!bWriteAll(f, au8Segment, n)) {
      log_me("NAV_DATA: short write to %s", acPath);
      (void)LS_fclose(f);
      (void)FS_Remove(acPath);
      // Aborting the fill ends the stream, so it is not left part-way through when the file is
      // dropped.
      T_NAV_DATA_vFillBufferAbort();
      return false;
    }
  }
  return LS_fclose(f) == 0;
}

// One NNN.ZT per saved track; false when one cannot be made or written.
bool bWriteTracks(NAV_DATA_SPACE* pSpace, const char* pcFolder) {
  bool bOk = true;
  // One scratch buffer of header plus track is reused for every track. If the allocation fails,
  // the loop never runs and the function returns false.
  U8* pu8Record = (U8*)H_MEMORY_pvMalloc(NAV_DATA_TRACK_FILE_SIZE);
  for (U16 n = 0; n < NAV_TRACKS && pu8Record != nullptr; ++n) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(pSpace, n);
    if (h == nullptr || h->u16Count == 0) continue;
    sched_yield();
    char acPath[PATH_SIZE];
    // The file is named by the track's index in three digits; track 7 becomes "007.ZT" in the
    // folder.
    snprintf(acPath, sizeof acPath, "%s/%03d.%s", pcFolder, (int)n, NAV_DATA_TRACK_EXT);
    FILE* f = PLATFORM_pFileOpen(acPath, "wb");
    if (f == nullptr) {
      log_me("NAV_DATA: %s not created", acPath);
      bOk = false;
      break;
    }
    const TRACK* t = T_NAV_NVRAM_pLoadTrack(n);
    // If the track cannot be loaded, its empty file is removed and the other tracks are still
    // written, but the result is false.
    if (t == nullptr) {
      (void)LS_fclose(f);
      (void)FS_Remove(acPath);
      bOk = false;
      continue;
    }
    // A size of 0 marks the current track form, which the card reader sizes from the file length.
    const NAV_DATA_STRUCTURE_HEADER hd{NAV_DATA_TRACK, 3, 0, n, 0};
    memcpy(pu8Record, &hd, sizeof hd);
    memcpy(pu8Record + 8, t, sizeof(TRACK));
    // The track is copied into the scratch buffer before it is released, and only the copy is
    // converted to big-endian.
    T_NAV_NVRAM_vReleaseTrack();
    T_NAV_DATA_vHostToBigEndian(pu8Record);
    const bool bWritten = bWriteAll(f, pu8Record, NAV_DATA_TRACK_FILE_SIZE);
    (void)LS_fclose(f);
    if (!bWritten) {
      log_me("NAV_DATA: short write to %s", acPath);
      (void)FS_Remove(acPath);
      bOk = false;
    }
    sched_yield();
  }
  if (pu8Record == nullptr) return false;
  H_MEMORY_vFree(pu8Record);
  return bOk;
}

// DATA.QIT; a file that cannot be made is no failure, a short write stops
// at once and removes it.
bool bWriteSternixs(NAV_DATA_SPACE* pSpace, const char* pcFolder) {
  char acPath[PATH_SIZE];
  snprintf(acPath, sizeof acPath, "%s/%s", pcFolder, NAV_DATA_STERNIX_FILE);
  FILE* f = PLATFORM_pFileOpen(acPath, "wb");
  // As with DATA.QWR, a file that cannot be created does not count as a failure.
  if (f == nullptr) return true;
  U8 au8Record[NAV_DATA_STERNIX_SIZE];
  for (U16 n = 0; n < NAV_STERNIXS; ++n) {
    const STERNIX* s = nullptr;
    if (pSpace == nullptr) {
      s = T_NAV_pGetSternix(n);
    } else if (const STERNIX_HEADER* h = T_NAV_pGetSternixHeaderEX(pSpace, n)) {
      // The data space names the store's recorded track it copied.
      if (h->nCount != 0 && (h->u32MMCToSternixId & 0xFFFF) != 0xFFFF) s = T_NAV_pGetSternix(h->u32MMCToSternixId & 0xFFFF);
    }
    // Empty recorded tracks are skipped. The record header's index is the loop index n, even when
    // the data came from another store slot through the data space.
    if (s == nullptr || s->tHeader.nCount == 0) continue;
    sched_yield();
    const NAV_DATA_STRUCTURE_HEADER hd{NAV_DATA_STERNIX, 1, NAV_DATA_STERNIX_SIZE, n, 0};
    memcpy(au8Record, &hd, sizeof hd);
    memcpy(au8Record + 8, s, sizeof(STERNIX));
    T_NAV_DATA_vHostToBigEndian(au8Record);
    if (!bWriteAll(f, au8Record, sizeof au8Record)) {
      // The short write ends the whole file, and the file is removed so no partial DATA.QIT is
      // left behind.
      log_me("FS_FWrite Error -1 ");
      (void)LS_fclose(f);
      (void)FS_Remove(acPath);
      return false;
    }
  }
  return LS_fclose(f) == 0;
}

}  // namespace

void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  U_DIALOG_vDrawDialog(pBitmap, Chartplotter_saving[nCurrentLanguage()], std_11x14_font_def_ptr.load(), 2, 533,
                       nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_NAV_DATA_vExportCleanup(const char* pcFolder) {
  FS_DIR* d = FS_OpenDir(pcFolder);
  if (d == nullptr) return;
  // Every entry whose name does not begin with '.' is removed; a name whose full path would not
  // fit the buffer is left in place.
  while (TESSIX_DIRENT* e = FS_ReadDir(d)) {
    char acName[FS_NAME_SIZE];
    FS_DirEnt2Name(e, acName);
    if (acName[0] == '.') continue;
    char acPath[PATH_SIZE];
    const int n = snprintf(acPath, sizeof acPath, "%s/%s", pcFolder, acName);
    if (n > 0 && (size_t)n < sizeof acPath) (void)FS_Remove(acPath);
  }
  (void)FS_CloseDir(d);
}

BOOLEAN NAV_DATA_bExportToFolder(const char* pcFolder) {
  // The whole export runs under RES_NAV_DATA, so the store cannot change between the three files.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_DATA_vExportCleanup(pcFolder);
  const bool bOk =
      bWriteWaypointsRoutes(nullptr, pcFolder) && bWriteTracks(nullptr, pcFolder) && bWriteSternixs(nullptr, pcFolder);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return bOk ? TRUE : FALSE;
}

void NAV_DATA_vExportAll(void) {
  static const char* const apcFolders[] = {NAV_DATA_FOLDER, nullptr};
  // Gets the card folder for NAV_DATA_FOLDER; the returned string is owned here and freed at the
  // end.
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(apcFolders, nullptr);
  if (pcFolder == nullptr) {
    T_NAV_vSetNavUINote(Export_Fail, nullptr, FALSE);
    return;
  }
  (void)U_VIEW_bRegisterLayer(&T_NAV_DATA_vDrawSavingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  const bool bOk = NAV_DATA_bExportToFolder(pcFolder);
  (void)U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
  T_NAV_vSetNavUINote(bOk ? Export_Success : Export_Fail, nullptr, FALSE);
  log_me("NAV_DATA: export to %s %s", pcFolder, bOk ? "done" : "failed");
  H_MEMORY_vFree(pcFolder);
}

BOOLEAN NAV_DATA_bExportSpaceToFolder(NAV_DATA_SPACE* pSpace, const char* pcFolder) {
  // No cleanup is done here; NAV_DATA_vExportSelected empties the folder before it calls this.
  if (pSpace == nullptr) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const bool bOk =
      bWriteWaypointsRoutes(pSpace, pcFolder) && bWriteTracks(pSpace, pcFolder) && bWriteSternixs(pSpace, pcFolder);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return bOk ? TRUE : FALSE;
}

void NAV_DATA_vExportSelected(void) {
  static const char* const apcFolders[] = {NAV_DATA_FOLDER, nullptr};
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(apcFolders, nullptr);
  if (pcFolder == nullptr) {
    T_NAV_vSetNavUINote(Export_Fail, nullptr, FALSE);
    return;
  }
  (void)U_VIEW_bRegisterLayer(&T_NAV_DATA_vDrawSavingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The folder is emptied before the nav data buffer is set up and the selection is gathered.
  T_NAV_DATA_vExportCleanup(pcFolder);
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* pSpace = T_NAV_nGetSelectNavDataSpace();
  bool bOk = pSpace != nullptr;
  if (bOk) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    // The selection is copied into the data space under the lock. The lock is then released,
    // because NAV_DATA_bExportSpaceToFolder takes RES_NAV_DATA itself.
    T_NAV_DATA_vCopySelectedBufferSegment(pSpace);
    T_NAV_GROUP_vReturnToBrowseState();
    L_MUTEX_Unlock(RES_NAV_DATA);
    bOk = NAV_DATA_bExportSpaceToFolder(pSpace, pcFolder) != FALSE;
  }
  // The nav data buffer is freed on both paths, including when no data space could be had.
  T_NAV_vFreeNavDataBuffer();
  (void)U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
  T_NAV_vSetNavUINote(bOk ? Export_Success : Export_Fail, nullptr, FALSE);
  log_me("NAV_DATA: export of the selection to %s %s", pcFolder, bOk ? "done" : "failed");
  H_MEMORY_vFree(pcFolder);
}
