// Import of navigation data from an SD card.
#include "source/navstore/t_nav_data_import.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/ls_sync.h"
#include "source/core/u_file.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_record_check.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"
#include "source/ui/ui_upcalls.h"

namespace {

#define IMPORT_TEXT_RECORD(name, text)                                                                   \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text}
IMPORT_TEXT_RECORD(Load_data_confirm, "Upload Nav Data from SD card?");
IMPORT_TEXT_RECORD(Loading_Data3, "Loading tracks, waypoints and routes from MMC/SD card.  Please wait...");
IMPORT_TEXT_RECORD(MMC_data_too_large,
                   "MMC/SD card data is too big for Conjunx.  Excess waypoints and routes have been locked.");
IMPORT_TEXT_RECORD(No_new_nav_data_found, "No new nav data found.");
IMPORT_TEXT_RECORD(Loaded_tracks, "Loaded # tracks.");
IMPORT_TEXT_RECORD(Loaded_tracks_waypoints_and_routes, "Loaded # tracks, # waypoints and # routes.");
IMPORT_TEXT_RECORD(Loaded_tracks_waypoints_routes_and_groups, "Loaded # tracks, # waypoints # routes and # groups.");
IMPORT_TEXT_RECORD(Loaded_Trk_Waypt_Rte_Sternix, "Loaded # tracks, # waypoints, # routes and # Sternixs.");
IMPORT_TEXT_RECORD(Loaded_Trk_Waypt_Rte_Grp_Sternix, "Loaded # tracks, # waypoints, # routes, # groups and # Sternixs");
IMPORT_TEXT_RECORD(Loaded_not_enough_memory, "Not enough memory to load all nav data.");
IMPORT_TEXT_RECORD(Records_left_out, "# damaged records left out.");
IMPORT_TEXT_RECORD(Tracks_skipped, "# tracks skipped: no room for more tracks.");

constexpr U16 NONE = NAV_NONE_ID;
constexpr size_t PATH_SIZE = U_FILE_PATH_SIZE;
constexpr int MERGE_DEPTH_LIMIT = 64;
// The pauses that let the loading message be drawn before mutex 9 is taken.
U32 s_u32PauseMs = 100;
U32 s_u32ShowMs = 500;

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

S32 s_s32DeviceID = 0;
S32 s_nImportedMMCDeviceID = 2;
std::atomic<int> s_eMMCLoadingString{0};
BOOLEAN s_bNavDataImportFromHere = FALSE;
BOOLEAN s_bNoNavDataForImport = FALSE;
BOOLEAN s_bOutOfMemoryForLoading = FALSE;
S32 s_nGroupsLoadedFromMMC = 0, s_nWaypointsLoadedFromMMC = 0, s_nRoutesLoadedFromMMC = 0,
    s_nTracksLoadedFromMMC = 0, s_nSternixsLoadedFromMMC = 0;
U8* s_pWayptTransfer = nullptr;
U8* s_pRouteTransfer = nullptr;
U16 s_u16BulkWaypts = 0, s_u16BulkRoutes = 0;
S16 s_s16AvailableWaypts = 0, s_s16AvailableRoutes = 0;
char s_acFolder[PATH_SIZE] = {};
NAV_IMPORT_RESULT s_Result{};

// Import slots written by this import: a damaged file whose slots do not
// rise cannot overwrite a record already read.
std::vector<bool> s_abSlotWritten;
// Records of the card refused as damaged or impossible since the last note.
S32 s_nRecordsRefused = 0;
// Tracks of the card for which the import buffer or the store had no room.
S32 s_nTracksSkipped = 0;
// The file each import track slot was read from: a track is fetched again
// from its own file, not looked for among all of the card's.
std::string s_asTrackFile[NAV_TRACKS];
// Import-buffer items the merge of the card's group tree reached: waypoint
// slots, then routes, tracks and recorded tracks.
constexpr size_t REACHED_ROUTES = NAV_WAYPOINTS;
constexpr size_t REACHED_TRACKS = REACHED_ROUTES + NAV_ROUTES;
constexpr size_t REACHED_STERNIXS = REACHED_TRACKS + NAV_TRACKS;
std::vector<bool> s_abReached;
void vReached(size_t at) {
  if (at < s_abReached.size()) s_abReached[at] = true;
}

// After a null read: TRUE (counted) when the record was read whole and
// refused, so that the file goes on after it.
bool bRefusedGoOn() {
  if (!T_NAV_DATA_bLastItemRefused()) return false;
  ++s_nRecordsRefused;
  return true;
}

// A record read whole that the store cannot hold (a position off the chart,
// a temporary waypoint, a track whose steps lead elsewhere): traced,
// counted and freed; TRUE when refused.
bool bRefused(const NAV_DATA_STRUCTURE_HEADER& h, void* p) {
  const char* why = NAV_pcCardRecordFault(h.u8Type, p);
  if (why == nullptr) return false;
  log_me("NAV_DATA: record of kind %u for %u refused: %s", (unsigned)h.u8Type, (unsigned)h.u16Index, why);
  ++s_nRecordsRefused;
  H_MEMORY_vFree(p);
  return true;
}

// A card file opened for reading with a buffer of the import's own: the
// card's streams are unbuffered, and a record read from one without a
// buffer costs a transfer per byte (a track file, 131,080 bytes, took half
// a second). The import reads one file at a time, on the navigation task,
// closing each before it opens the next: one buffer serves them all.
char s_acCardReadBuffer[32768];
FILE* pOpenCardFile(const char* pcPath) {
  FILE* f = PLATFORM_pFileOpen(pcPath, "rb");
  if (f != nullptr) (void)setvbuf(f, s_acCardReadBuffer, _IOFBF, sizeof s_acCardReadBuffer);
  return f;
}

bool bHasExt(const char* pcName, const char* pcExt) { return U_FILE_bCheckExtension(pcName, pcExt) != FALSE; }

void vNoteTooLarge() { T_NAV_vSetNavUINote(MMC_data_too_large, nullptr, FALSE); }

// ------------------------------------------------------------ reading the folder

// The file being read, for the trace lines of its damage.
const char* s_pcFile = "";

// The rest of a file left out (a read failed or the file ends inside a
// record, or a record of a size no reader knows): traced and counted.
void vRestLeftOut(FILE* f, const char* pcWhy) {
  log_me("NAV_DATA: %s: %s, the rest of the file left out", s_pcFile, ferror(f) ? "read error" : pcWhy);
  ++s_nRecordsRefused;
}

// The next record header; FALSE at the end of the file, which a header cut
// short also is (traced as damage).
bool bReadHeader(FILE* f, NAV_DATA_STRUCTURE_HEADER* h) {
  const size_t n = fread(h, 1, sizeof *h, f);
  if (n == sizeof *h) return true;
  if (n != 0 || ferror(f)) vRestLeftOut(f, "the file ends inside a record header");
  return false;
}

// After a record that could not be read: TRUE (counted) when it was read
// whole and refused, so that the file goes on after it; else the rest of
// the file is left out with its reason.
bool bGoOnAfterNullRead(FILE* f) {
  if (bRefusedGoOn()) return true;
  vRestLeftOut(f, feof(f) ? "the file ends inside a record" : "a record of an unknown length");
  return false;
}

void vReadTrackFile(FILE* f, const char* pcPath) {
  NAV_DATA_STRUCTURE_HEADER h;
  if (!bReadHeader(f, &h)) return;
  if (h.u8Type != NAV_DATA_TRACK) return;
  void* p = T_NAV_DATA_pvReadItem(f, &h);
  if (p == nullptr) {
    (void)bGoOnAfterNullRead(f);
    return;
  }
  if (bRefused(h, p)) return;
  TRACK* t = (TRACK*)p;
  NavLock lock;
  if (t->sHeader.u16Count != 0) {
    // The header goes to the import slot of the writer's index, so that the
    // group bodies' track references (bits 0-5 of the writer's index) find it.
    TRACK_HEADER* at = h.u16Index < NAV_TRACKS ? T_NAV_pGetTrackHeaderFromMMC(h.u16Index) : nullptr;
    U16 slot = NONE;
    if (at != nullptr && at->u16Count == 0) {
      *at = t->sHeader;
      slot = h.u16Index;
    } else {
      slot = T_NAV_nAddTrackFromMMC(t, t->sHeader.u32DateTime, t->sHeader.sName, FALSE);
    }
    if (slot < NAV_TRACKS) {
      s_asTrackFile[slot] = pcPath;
      s_bNavDataImportFromHere = TRUE;
    } else {
      ++s_nTracksSkipped;
      log_me("NAV_DATA: track %s skipped: the import holds %u tracks", pcPath, (unsigned)NAV_TRACKS);
    }
  }
  H_MEMORY_vFree(p);
}

void vReadSternixFile(FILE* f) {
  NAV_DATA_STRUCTURE_HEADER h;
  while (bReadHeader(f, &h)) {
    if (h.u8Type != NAV_DATA_STERNIX) break;
    void* p = T_NAV_DATA_pvReadItem(f, &h);
    if (p == nullptr) {
      if (bGoOnAfterNullRead(f)) continue;
      break;
    }
    if (bRefused(h, p)) continue;
    STERNIX* s = (STERNIX*)p;
    NavLock lock;
    if (s->tHeader.nCount != 0) {
      if (s->tHeader.u64UID == 0) U_KEELAR_COMMON_vGenerateSternixUID(s);
      const U16 found = T_NAV_u16FindSternix(s);
      if (found != NONE) {
        s->tHeader.u32MMCToSternixId = found;
        s->tHeader.u32DisplayedOnChart = 0;
      } else {
        const U16 added = T_NAV_u16SternixAdd(s);
        s->tHeader.u32MMCToSternixId = added;
        s->tHeader.u32DisplayedOnChart = 1;
      }
      STERNIX_HEADER* at = h.u16Index < NAV_STERNIXS ? T_NAV_pGetSternixHeaderFromMMC(h.u16Index) : nullptr;
      if (at != nullptr && at->nCount == 0) {
        *at = s->tHeader;
        s_bNavDataImportFromHere = TRUE;
      } else if (T_NAV_nAddSternixHeaderFromMMC(&s->tHeader, s->tHeader.u32DateTime, s->tHeader.sName, FALSE) !=
                 NONE) {
        s_bNavDataImportFromHere = TRUE;
      }
    }
    H_MEMORY_vFree(p);
  }
}

// The import slot for a record of the writer's slot: the larger of the
// highest slot used and the writer's, or the next free one above when that
// one is already taken; -1 when none is left.
S32 s32PlaceSlot(U16 u16WriterSlot) {
  S32 at = std::max<S32>(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), u16WriterSlot);
  while (at < (S32)NAV_WAYPOINTS && s_abSlotWritten[(size_t)at]) ++at;
  return at < (S32)NAV_WAYPOINTS ? at : -1;
}

// Records out of slot order were placed at other import slots than their
// writer's: the group records' links to waypoints and groups follow them.
void vTranslateGroupLinks(const std::vector<U16>& groups, const std::vector<U16>& match) {
  auto tr = [&](U16 id) -> U16 {
    const bool bWaypoint = (id & 0xC000) == 0, bGroup = (id & 0xF000) == 0xC000 && id != 0xCFFF;
    if ((!bWaypoint && !bGroup) || (id & 0x0FFF) >= NAV_WAYPOINTS) return id;
    const U16 m = match[id & 0x0FFF];
    if (m == NONE || m == (id & 0x0FFF)) return id;
    return (U16)((id & 0xF000) | m);
  };
  for (U16 at : groups) {
    GROUP_SLOT* g = T_NAV_pGetGroupSlotFromMMC(at);
    if (g == nullptr) continue;
    if (g->tHeader.u8Status() == WP_STATUS_GROUP_HEADER) {
      g->tHeader.u16FirstBodyIndex = tr(g->tHeader.u16FirstBodyIndex);
      g->tHeader.u16ParentIndex = tr(g->tHeader.u16ParentIndex);
    } else {
      g->tBody.u16NextIndex = tr(g->tBody.u16NextIndex);
      for (U16& e : g->tBody.u16Item) e = tr(e);
    }
  }
}

void vReadWaypointFile(FILE* f) {
  std::vector<U16> match(NAV_WAYPOINTS, NONE);
  if (s_pWayptTransfer == nullptr) {
    s_pWayptTransfer = (U8*)H_MEMORY_pvMalloc(NAV_WAYPOINTS);
    if (s_pWayptTransfer != nullptr) memset(s_pWayptTransfer, 0, NAV_WAYPOINTS);
  }
  if (s_pRouteTransfer == nullptr) {
    s_pRouteTransfer = (U8*)H_MEMORY_pvMalloc(NAV_ROUTES);
    if (s_pRouteTransfer != nullptr) memset(s_pRouteTransfer, 0, NAV_ROUTES);
  }
  s_u16BulkWaypts = s_u16BulkRoutes = 0;
  s_s16AvailableWaypts = T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints();
  s_s16AvailableRoutes = T_GATEWAY_NAV_s16GetConjunxEmptyRoutes();
  bool bFirstGroup = true;
  std::vector<U16> groups;  // import slots holding group records
  NAV_DATA_STRUCTURE_HEADER h;
  while (bReadHeader(f, &h)) {
    if (h.u8Type != NAV_DATA_WAYPOINT && h.u8Type != NAV_DATA_ROUTE) continue;  // the header alone is dropped
    void* p = T_NAV_DATA_pvReadItem(f, &h);
    if (p == nullptr) {
      if (bGoOnAfterNullRead(f)) continue;
      break;
    }
    if (bRefused(h, p)) continue;
    NavLock lock;
    if (h.u8Type == NAV_DATA_WAYPOINT) {
      WAYPOINT* w = (WAYPOINT*)p;
      const U8 st = w->u8Status();
      const bool bGroup = st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY;
      if (h.u16Index < NAV_WAYPOINTS && st != WP_STATUS_FREE) {
        if (s_s16AvailableWaypts <= 0 && !w->bWpNotShared()) {
          w->vSetWpNotShared(TRUE);
          vNoteTooLarge();
        }
        S32 at = -1;
        if (bGroup && bFirstGroup && !s_abSlotWritten[0]) {
          if (T_NAV_nReplaceRootGroup(w, TRUE) == 0) at = 0;
        } else {
          at = s32PlaceSlot(h.u16Index);
          if (at >= 0) {
            T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(at);
            if ((bGroup ? T_NAV_nAddGroupFromMMC(w, TRUE) : T_NAV_nAddWaypointFromMMC(w, TRUE)) == NONE) at = -1;
          } else {
            log_me("NAV_DATA: no import slot left for slot %u", (unsigned)h.u16Index);
          }
        }
        if (bGroup) bFirstGroup = false;
        if (at >= 0) {
          s_abSlotWritten[(size_t)at] = true;
          match[h.u16Index] = (U16)at;
          if (bGroup) groups.push_back((U16)at);
          s_bNavDataImportFromHere = TRUE;
        }
      }
    } else {
      ROUTE* r = (ROUTE*)p;
      const U32 n = std::min<U32>(r->nCount(), NAV_ROUTE_POINTS);
      // Every entry is translated on its own; one without a match names
      // nothing, so that the later ones still name their own waypoints.
      bool bAll = true;
      for (U32 k = 0; k < n; ++k) {
        const U16 id = r->anWaypoint[k];
        const U16 m = (id & 0xC000) == 0 && (id & 0x0FFF) < NAV_WAYPOINTS ? match[id & 0x0FFF] : NONE;
        if (m == NONE) bAll = false;
        r->anWaypoint[k] = m;
      }
      if ((bAll || r->u32DateTime != 0) && h.u16Index < NAV_ROUTES) {
        if (s_s16AvailableRoutes <= 0 && !r->bRtNotShared()) {
          r->vSetRtNotShared(TRUE);
          vNoteTooLarge();
        }
        T_NAV_vSaveRouteFromMMC(h.u16Index, r, TRUE);
        s_bNavDataImportFromHere = TRUE;
      }
    }
    H_MEMORY_vFree(p);
  }
  NavLock lock;
  vTranslateGroupLinks(groups, match);
}

// ------------------------------------------------------------ merging

void vCountTransferWaypoint(U16 id) {
  if (s_pWayptTransfer == nullptr || !NAV_bIsWaypointId(id) || NAV_u16WaypointSlot(id) >= NAV_WAYPOINTS) return;
  if (s_pWayptTransfer[NAV_u16WaypointSlot(id)] == 0) ++s_u16BulkWaypts;
  s_pWayptTransfer[NAV_u16WaypointSlot(id)] = 1;
  U_CONJUNX_vIncOfflineOperation();
}
void vCountTransferRoute(U16 idx) {
  if (s_pRouteTransfer == nullptr || idx >= NAV_ROUTES) return;
  if (s_pRouteTransfer[idx] == 0) ++s_u16BulkRoutes;
  s_pRouteTransfer[idx] = 1;
}

// A link into the group; an item the group already holds (the same one or
// an equal one) is no failure.
void vLink(U16 u16Group, U16 u16Item) {
  if (T_NAV_bHasSameContentLinkInTargetGroup(u16Group, u16Item)) return;
  if (!T_NAV_GROUP_DATA_bAddLink(u16Group, u16Item)) s_bOutOfMemoryForLoading = TRUE;
}

// The store's waypoint equal by name and position to the import waypoint.
U16 u16FindByNameAndPosition(const WAYPOINT& w) {
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* m = T_NAV_TWR_pGetWaypoint(s);
    const U8 st = m->u8Status();
    if ((st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB) && m->pt.x == w.pt.x && m->pt.y == w.pt.y &&
        memcmp(m->sName, w.sName, sizeof m->sName) == 0)
      return s;
  }
  return NONE;
}

// A new store waypoint made from the import waypoint, counted and flagged
// for the unit link when shared: its id, 0xFFFF without room.
U16 u16NewWaypoint(const WAYPOINT& w) {
  WAYPOINT c{};
  c.vSetStatus(w.u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  c.vSetWpNotShared(w.bWpNotShared());
  c.vSetHide(w.bHide());
  c.u8Icon = w.u8Icon;
  c.u16Depth = w.u16Depth;
  c.u32DateTime = w.u32DateTime;
  c.pt = w.pt;
  memcpy(c.sName, w.sName, sizeof c.sName);
  const U16 id = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
  if (id == NONE) return NONE;
  ++s_nWaypointsLoadedFromMMC;
  if (!T_NAV_TWR_pGetWaypoint(id)->bWpNotShared()) vCountTransferWaypoint(id);
  return id;
}

const WAYPOINT* pImportWaypoint(U16 id) {
  if ((id & 0xC000) != 0 || (id & 0x0FFF) >= NAV_WAYPOINTS) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypointFromMMC((U16)(id & 0x0FFF));
  const U8 st = w->u8Status();
  return st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB ? w : nullptr;
}

// A store waypoint for the import waypoint: an equal one, else a new one.
U16 u16ResolveWaypoint(const WAYPOINT& w) {
  WAYPOINT c = w;
  const U16 found = T_NAV_TWR_u16FindWaypoint(&c);
  if (found != NONE) return found;
  const U16 same = u16FindByNameAndPosition(w);
  return same != NONE ? same : u16NewWaypoint(w);
}

// false: the store had no room (the rest of the group is abandoned).
bool bMergeRoute(U16 idx, U16 P, bool bFlagEqual) {
  const ROUTE* r = T_NAV_pGetRouteFromMMC(idx);
  if (r == nullptr || r->u32DateTime == 0 || r->nCount() > NAV_ROUTE_POINTS) return true;
  for (U32 j = 0; j < r->nCount(); ++j)
    if ((r->anWaypoint[j] & 0xC000) == 0) vReached(r->anWaypoint[j] & 0x0FFF);
  const U16 equal = T_NAV_u16FindRouteEx(r, T_NAV_pGetImportDataSpace());
  if (equal != NONE) {
    vLink(P, NAV_u16MakeRouteId(equal));
    if (bFlagEqual && !r->bRtNotShared()) vCountTransferRoute(equal);
    return true;
  }
  ROUTE n{};
  n.vSetRtNotShared(r->bRtNotShared());
  n.vSetHide(r->bHide());
  n.u32DateTime = r->u32DateTime;
  memcpy(n.sName, r->sName, sizeof n.sName);
  U32 count = 0;
  for (U32 j = 0; j < r->nCount(); ++j) {
    const WAYPOINT* w = pImportWaypoint(r->anWaypoint[j]);
    if (w == nullptr) continue;  // a temporary or missing point is left out
    const U16 id = u16ResolveWaypoint(*w);
    if (id == NONE) {
      s_bOutOfMemoryForLoading = TRUE;
      return false;
    }
    n.anWaypoint[count++] = id;
  }
  n.vSetCount(count);
  const U16 slot = T_NAV_u16FindAvailableRoute(n.bRtNotShared());
  if (slot >= NAV_ROUTES) {
    s_bOutOfMemoryForLoading = TRUE;
    return false;
  }
  T_NAV_vRouteStore(slot, &n, TRUE, FALSE);
  if (!n.bRtNotShared()) vCountTransferRoute(slot);
  ++s_nRoutesLoadedFromMMC;
  vLink(P, NAV_u16MakeRouteId(slot));
  return true;
}

// The store track equal to the import header, or 0xFFFF.
// A track is 128 KiB: the two compared are never put on a task's stack.
U16 u16FindStoreTrack(const TRACK_HEADER& h) {
  const std::unique_ptr<TRACK> probe(new TRACK), other(new TRACK);
  probe->sHeader = h;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    const TRACK_HEADER* m = T_NAV_pGetTrackHeader(i);
    other->sHeader = *m;
    if (m->u16Count != 0 && T_NAV_DATA_bTrackCompareEX(other.get(), probe.get())) return i;
  }
  return NONE;
}

// Tracks of the card to be fetched after the merge of the tree, each with
// the store group it goes into: a track is read whole from the card, which
// the navigation task does not wait for with the store locked.
struct DeferredTrack {
  U16 u16Import;
  U16 u16Group;
};
bool s_bDeferTracks = false;
std::vector<DeferredTrack> s_aDeferred;

// Fetches the card's track and adds it to the store, linked into P.
void vFetchTrack(U16 idx, U16 P) {
  const TRACK_HEADER* h = T_NAV_pGetTrackHeaderFromMMC(idx);
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  TRACK* t = (TRACK*)H_MEMORY_pvMalloc(sizeof(TRACK));
  if (t == nullptr) {
    s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  if (T_NAV_DATA_vGetTrackFromMMCByTrackHeader(s_nImportedMMCDeviceID, h, t)) {
    NavLock lock;
    char acName[21] = {};
    memcpy(acName, t->sHeader.sName, 20);
    const U16 added = T_NAV_nAddTrack(t, t->sHeader.u32DateTime, acName, FALSE);
    if (added >= NAV_TRACKS) {
      // The store's tracks are full: this track is skipped, the group's
      // other items still come.
      H_MEMORY_vFree(t);
      ++s_nTracksSkipped;
      log_me("NAV_DATA: track %.20s skipped: the unit holds %u tracks", acName, (unsigned)NAV_TRACKS);
      return;
    }
    vLink(P, NAV_u16MakeTrackId(added, unit));
    ++s_nTracksLoadedFromMMC;
  } else {
    ++s_nRecordsRefused;
  }
  H_MEMORY_vFree(t);
}

bool bMergeTrack(U16 idx, U16 P) {
  const TRACK_HEADER* h = T_NAV_pGetTrackHeaderFromMMC(idx);
  if (h == nullptr || h->u16Count == 0 || h->u32DateTime == 0) return true;
  const U16 held = u16FindStoreTrack(*h);
  if (held != NONE) {
    vLink(P, NAV_u16MakeTrackId(held, T_NAV_GROUP_DATA_u16Getu7UnitID()));
    return true;
  }
  if (s_nImportedMMCDeviceID == 2) return true;
  if (s_bDeferTracks) {
    s_aDeferred.push_back({idx, P});
  } else {
    vFetchTrack(idx, P);
  }
  return true;
}

// The tracks the merge of the tree left for later, one after the other
// with the navigation task served in between; a track the store came to
// hold meanwhile (the card naming it twice) is only linked.
void vMergeDeferredTracks(void) {
  std::vector<DeferredTrack> tracks;
  tracks.swap(s_aDeferred);
  for (const DeferredTrack& d : tracks) {
    T_NAV_vServeDuringImport();
    U16 P = d.u16Group;
    {
      NavLock lock;
      // A group the unit removed meanwhile: the track goes into the root.
      if (T_NAV_pGetGroupSlot(P) == nullptr) P = T_NAV_GROUP_DATA_vGetRootGroupIndex();
      const U16 held = u16FindStoreTrack(*T_NAV_pGetTrackHeaderFromMMC(d.u16Import));
      if (held != NONE) {
        vLink(P, NAV_u16MakeTrackId(held, T_NAV_GROUP_DATA_u16Getu7UnitID()));
        continue;
      }
    }
    vFetchTrack(d.u16Import, P);
  }
}

bool bMergeSternix(U16 idx, U16 P, bool bFlat) {
  STERNIX_HEADER* h = T_NAV_pGetSternixHeaderFromMMC(idx);
  if (h == nullptr || h->nCount == 0 || h->u32DateTime == 0) {
    if (!bFlat) log_me("Sternix was not found in the MMC buffer");
    return true;
  }
  if (T_NAV_u16FindInGroup(FIND_STERNIX_IN_GROUP, h, P) != NONE) return true;
  const U16 store = (U16)(h->u32MMCToSternixId & 0xFFFF);
  if (store >= NAV_STERNIXS) {
    s_bOutOfMemoryForLoading = TRUE;
    return false;
  }
  const U16 id = NAV_u16MakeSternixId(store);
  if (!T_NAV_bHasSameContentLinkInTargetGroup(P, id) && !T_NAV_GROUP_DATA_bAddLink(P, id)) {
    if (bFlat) log_me("Add Link FAILED");
    s_bOutOfMemoryForLoading = TRUE;
  }
  if (h->u32DisplayedOnChart != 0) {
    h->u32DisplayedOnChart = 0;
    ++s_nSternixsLoadedFromMMC;
  }
  return true;
}

bool bMergeGroup(const GROUP_HEADER* pGroup, U16 P, int nDepth);

bool bMergeItem(U16 e, U16 P, int nDepth) {
  if (e == NONE) return true;
  if ((e & 0xC000) == 0 && (e & 0x0FFF) < NAV_WAYPOINTS) {
    vReached(e & 0x0FFF);
    const WAYPOINT* w = pImportWaypoint(e);
    if (w == nullptr) return true;
    const U16 same = u16FindByNameAndPosition(*w);
    if (same != NONE) {
      vLink(P, same);
      return true;
    }
    const U16 id = u16NewWaypoint(*w);
    if (id == NONE) {
      s_bOutOfMemoryForLoading = TRUE;
      return false;
    }
    vLink(P, id);
    return true;
  }
  if ((e & 0xC000) == 0xC000 && NAV_bIsGroupId(e)) {
    const GROUP_SLOT* g = T_NAV_pGetGroupSlotFromMMC(e);
    if (g == nullptr || g->tHeader.u8Status() != WP_STATUS_GROUP_HEADER) return true;
    U16 local = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &g->tHeader, P);
    if (local == NONE) {
      GROUP_HEADER h{};
      h.vSetStatus(WP_STATUS_GROUP_HEADER);
      h.vSetWpNotShared(g->tHeader.bWpNotShared());
      h.vSetHide(g->tHeader.bHide());
      h.u8Icon = g->tHeader.u8Icon;
      h.u16Depth = g->tHeader.u16Depth;
      h.u32DateTime = g->tHeader.u32DateTime;
      h.u16ParentIndex = P;
      h.u16FirstBodyIndex = NONE;
      memcpy(h.sName, g->tHeader.sName, sizeof h.sName);
      local = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (local == NONE) {
        s_bOutOfMemoryForLoading = TRUE;
        return false;
      }
      vLink(P, local);
      ++s_nGroupsLoadedFromMMC;
      T_NAV_GROUP_vUpdateGroupNameCounter();
    }
    (void)bMergeGroup(&g->tHeader, local, nDepth + 1);
    return true;
  }
  if ((e & 0xC800) == 0x8800 && (e & 0x07FF) < NAV_ROUTES) {
    vReached(REACHED_ROUTES + (e & 0x07FF));
    return bMergeRoute((U16)(e & 0x07FF), P, true);
  }
  if ((e & 0xC800) == 0x8000 && (e & 0x003F) < NAV_TRACKS) {
    vReached(REACHED_TRACKS + (e & 0x003F));
    return bMergeTrack((U16)(e & 0x003F), P);
  }
  if ((e & 0xCE00) == 0x4C00 && (e & 0x01FF) < NAV_STERNIXS) {
    vReached(REACHED_STERNIXS + (e & 0x003F));
    return bMergeSternix((U16)(e & 0x003F), P, false);
  }
  return true;
}

bool bMergeGroup(const GROUP_HEADER* pGroup, U16 P, int nDepth) {
  if (nDepth > MERGE_DEPTH_LIMIT) {
    log_me("NAV_DATA: import groups nested too deep");
    return true;
  }
  std::vector<S32> met;  // the bodies walked, so that a damaged chain ends
  U16 next = pGroup->u16FirstBodyIndex;
  while (next != NONE) {
    const GROUP_SLOT* b = T_NAV_pGetGroupSlotFromMMC(next);
    if (b == nullptr || b->tBody.u8Status() != WP_STATUS_GROUP_BODY) break;
    const S32 slot = (S32)((const WAYPOINT*)b - T_NAV_pGetWaypointFromMMC(0));
    if (std::find(met.begin(), met.end(), slot) != met.end()) break;
    met.push_back(slot);
    const GROUP_BODY body = b->tBody;
    for (U16 e : body.u16Item)
      if (!bMergeItem(e, P, nDepth)) return false;
    next = body.u16NextIndex;
  }
  return true;
}

void vMergeFlat(U16 P) {
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = pImportWaypoint(s);
    if (w == nullptr || T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, w, P) != NONE) continue;
    const U16 same = u16FindByNameAndPosition(*w);
    const U16 id = same != NONE ? same : u16NewWaypoint(*w);
    if (id == NONE) {
      s_bOutOfMemoryForLoading = TRUE;
      return;
    }
    vLink(P, id);
  }
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (!bMergeRoute(i, P, false)) return;
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (!bMergeTrack(i, P)) return;
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (!bMergeSternix(i, P, true)) return;
}

// Records of the card that its group tree does not reach (a damaged body or
// link): each stands on its own and goes into the group merged into.
void vMergeUnreached(U16 P) {
  int n = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = s_abReached[s] ? nullptr : pImportWaypoint(s);
    if (w == nullptr || u16FindByNameAndPosition(*w) != NONE) continue;
    const U16 id = u16NewWaypoint(*w);
    if (id == NONE) {
      s_bOutOfMemoryForLoading = TRUE;
      return;
    }
    vLink(P, id);
    ++n;
  }
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRouteFromMMC(i);
    if (s_abReached[REACHED_ROUTES + i] || r == nullptr || r->u32DateTime == 0) continue;
    ++n;
    if (!bMergeRoute(i, P, false)) return;
  }
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeaderFromMMC(i);
    if (s_abReached[REACHED_TRACKS + i] || h == nullptr || h->u16Count == 0) continue;
    ++n;
    if (!bMergeTrack(i, P)) return;
  }
  if (n != 0) log_me("NAV_DATA: %d records the card's groups do not reach taken on their own", n);
}

// ------------------------------------------------------------ the result note

void vFormatNote(char* pcOut, size_t n) {
  const S32 t = s_nTracksLoadedFromMMC, w = s_nWaypointsLoadedFromMMC, r = s_nRoutesLoadedFromMMC,
            g = s_nGroupsLoadedFromMMC, x = s_nSternixsLoadedFromMMC;
  DB_TEXT_RECORD text;
  std::vector<S32> numbers;
  if (t == 0 && w == 0 && r == 0 && g == 0 && x == 0) {
    text = No_new_nav_data_found;
  } else if (w == 0 && r == 0 && g == 0 && x == 0) {
    text = Loaded_tracks, numbers = {t};
  } else if (x != 0 && g != 0) {
    text = Loaded_Trk_Waypt_Rte_Grp_Sternix, numbers = {t, w, r, g, x};
  } else if (x != 0) {
    text = Loaded_Trk_Waypt_Rte_Sternix, numbers = {t, w, r, x};
  } else if (g != 0) {
    text = Loaded_tracks_waypoints_routes_and_groups, numbers = {t, w, r, g};
  } else {
    text = Loaded_tracks_waypoints_and_routes, numbers = {t, w, r};
  }
  char acText[256];
  snprintf(acText, sizeof acText, "%s", text[nCurrentLanguage()]);
  char* apc[6] = {};
  const S32 pieces = T_NAV_DATA_nSplitString(acText, apc, 255, (S32)numbers.size() + 1);
  size_t at = 0;
  pcOut[0] = '\0';
  auto put = [&](const char* s) {
    const int k = snprintf(pcOut + at, n - at, "%s", s);
    if (k > 0) at = std::min(n - 1, at + (size_t)k);
  };
  if (numbers.empty() || pieces < (S32)numbers.size() + 1) {
    put(apc[0]);  // too few marks: the text up to its first one
  } else {
    for (size_t i = 0; i < numbers.size(); ++i) {
      put(apc[i]);
      char acNum[16];
      snprintf(acNum, sizeof acNum, "%d", (int)numbers[i]);
      put(acNum);
    }
    put(apc[numbers.size()]);
  }
  if (s_bOutOfMemoryForLoading) {
    put(" ");
    put(Loaded_not_enough_memory[nCurrentLanguage()]);
  }
  if (s_nTracksSkipped != 0) {
    char acSkip[128];
    snprintf(acSkip, sizeof acSkip, "%s", Tracks_skipped[nCurrentLanguage()]);
    char* apcSkip[3] = {};
    if (T_NAV_DATA_nSplitString(acSkip, apcSkip, 127, 2) == 2) {
      char acNum[16];
      snprintf(acNum, sizeof acNum, "%d", (int)s_nTracksSkipped);
      put(" ");
      put(apcSkip[0]);
      put(acNum);
      put(apcSkip[1]);
    }
  }
  if (s_nRecordsRefused != 0) {
    char acLeft[128];
    snprintf(acLeft, sizeof acLeft, "%s", Records_left_out[nCurrentLanguage()]);
    char* apcLeft[3] = {};
    if (T_NAV_DATA_nSplitString(acLeft, apcLeft, 127, 2) == 2) {
      char acNum[16];
      snprintf(acNum, sizeof acNum, "%d", (int)s_nRecordsRefused);
      put(" ");
      put(apcLeft[0]);
      put(acNum);
      put(apcLeft[1]);
    }
  }
}

void vClearResult() {
  s_nGroupsLoadedFromMMC = s_nWaypointsLoadedFromMMC = s_nRoutesLoadedFromMMC = s_nTracksLoadedFromMMC =
      s_nSternixsLoadedFromMMC = 0;
  s_bOutOfMemoryForLoading = FALSE;
}

}  // namespace

// ------------------------------------------------------------ operations

void NAV_DATA_vImportFromMMC(S32 s32Slot) {
  s_s32DeviceID = s32Slot;
  log_me("NAV_DATA: asking to import the card in slot %d", (int)s32Slot);
  T_NAV_DATA_vQueueConfirmation(Load_data_confirm[nCurrentLanguage()], &T_NAV_DATA_vDoImportFromMMC, nullptr);
}

void T_NAV_DATA_vDoImportFromMMC(void) {
  char* pcDevice = U_FILE_psCreateDeviceName("mmc", (U8)s_s32DeviceID);
  if (pcDevice == nullptr) return;
  char acFolder[PATH_SIZE];
  snprintf(acFolder, sizeof acFolder, "%s%s", pcDevice, NAV_DATA_FOLDER);
  H_MEMORY_vFree(pcDevice);
  NAV_DATA_vImportFolder(s_s32DeviceID, acFolder);
}

// Every key, taken by the navigation task while a card is read. All of them
// are given back: a power key left registered to the navigation task would
// keep the power-key menu from ever opening again.
constexpr U32 kImportKeys = 0xFFFF;

void NAV_DATA_vImportFolder(S32 s32Slot, const char* pcFolder) {
  snprintf(s_acFolder, sizeof s_acFolder, "%s", pcFolder);
  s_nImportedMMCDeviceID = s32Slot;
  T_NAV_vInitializeImportingBuffer();
  s_abSlotWritten.assign(NAV_WAYPOINTS, false);
  s_pWayptTransfer = s_pRouteTransfer = nullptr;
  s_u16BulkWaypts = s_u16BulkRoutes = 0;
  s_bNavDataImportFromHere = FALSE;
  s_bNoNavDataForImport = FALSE;
  // The navigation task takes every key as a dialog box would, so that keys
  // do nothing under the loading message; it gives them all back at the end.
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, kImportKeys & ~KEY_MASK_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_eMMCLoadingString = 1;
  log_me("NAV_DATA: importing from %s", pcFolder);

  FS_DIR* d = FS_OpenDir(pcFolder);
  if (d == nullptr) {
    log_me("NAV_DATA: %s cannot be opened", pcFolder);
    s_bNoNavDataForImport = TRUE;
  } else {
    bool bLoading = false;
    while (TESSIX_DIRENT* e = FS_ReadDir(d)) {
      char acName[FS_NAME_SIZE];
      FS_DirEnt2Name(e, acName);
      const bool bZT = bHasExt(acName, "ZT"), bQIT = bHasExt(acName, "QIT"), bQWR = bHasExt(acName, "QWR");
      if (!bZT && !bQIT && !bQWR) continue;
      if (!bLoading) {
        bLoading = true;
        (void)U_VIEW_bRegisterLayer(&T_NAV_DATA_vDrawLoadingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0,
                                    TRUE, nullptr, nullptr, nullptr);
        if (s_u32PauseMs != 0) L_CLOCK_Sleep(s_u32PauseMs);
        (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
        if (s_u32ShowMs != 0) L_CLOCK_Sleep(s_u32ShowMs);
      }
      // The navigation task goes on between the files: the card is read
      // without the navigation data's lock, which each record takes only to
      // be put into the import buffer.
      T_NAV_vServeDuringImport();
      char acPath[PATH_SIZE];
      const int n = snprintf(acPath, sizeof acPath, "%s/%s", pcFolder, acName);
      if (n <= 0 || (size_t)n >= sizeof acPath) continue;
      FILE* f = pOpenCardFile(acPath);
      if (f == nullptr) {
        log_me("NAV_DATA: %s cannot be opened, left out", acPath);
        ++s_nRecordsRefused;
        continue;
      }
      s_pcFile = acPath;
      if (bZT) vReadTrackFile(f, acPath);
      else if (bQIT) vReadSternixFile(f);
      else vReadWaypointFile(f);
      s_pcFile = "";
      (void)fclose(f);
    }
    (void)FS_CloseDir(d);
    if (bLoading) (void)U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
    if (!s_bNavDataImportFromHere) s_bNoNavDataForImport = TRUE;
  }
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  s_abSlotWritten.clear();
  T_NAV_GROUP_vRefreshDirectory();
  s_eMMCLoadingString = 0;
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, kImportKeys);
  // Items merged into a hidden group take its hidden state.
  T_NAV_vActivateUpdateHideStatus();
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_DATA_vInsertFromRootToUnit(void) {
  vClearResult();
  if (s_bNoNavDataForImport) {
    s_bNoNavDataForImport = FALSE;
  } else {
    {
      NavLock lock;
      T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
      const U16 root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
      const GROUP_SLOT* importRoot = T_NAV_pGetRootSlotFromMMC();
      T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
      s_bDeferTracks = true;
      T_NAV_DATA_vInsertNewToUnit(importRoot != nullptr ? &importRoot->tHeader : nullptr, root);
      s_bDeferTracks = false;
    }
    vMergeDeferredTracks();
    s_nImportedMMCDeviceID = 2;
    T_NAV_TWR_vTemporarilyDisableCLWCUpdate(FALSE);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_vGetRootGroupIndex());
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  s_nImportedMMCDeviceID = 2;
  vFormatNote(s_Result.acNote, sizeof s_Result.acNote);
  s_Result.nGroups = s_nGroupsLoadedFromMMC;
  s_Result.nWaypoints = s_nWaypointsLoadedFromMMC;
  s_Result.nRoutes = s_nRoutesLoadedFromMMC;
  s_Result.nTracks = s_nTracksLoadedFromMMC;
  s_Result.nSternixs = s_nSternixsLoadedFromMMC;
  s_Result.bOutOfMemory = s_bOutOfMemoryForLoading;
  log_me("NAV_DATA: %s", s_Result.acNote);
  if (s_nRecordsRefused != 0) log_me("NAV_DATA: %d records of the card refused", (int)s_nRecordsRefused);
  s_Result.nRefused = s_nRecordsRefused;
  s_Result.nTracksSkipped = s_nTracksSkipped;
  s_nRecordsRefused = 0;
  s_nTracksSkipped = 0;
  for (std::string& path : s_asTrackFile) path.clear();
  T_NAV_ALARM_vSetNavUIRawNote(s_Result.acNote);
  (void)U_CONJUNX_u16SendStorageUpdate();
  T_GATEWAY_NAV_vStartBulkAdd(s_u16BulkWaypts, s_pWayptTransfer, s_u16BulkRoutes, s_pRouteTransfer);
  s_pWayptTransfer = s_pRouteTransfer = nullptr;
  s_u16BulkWaypts = s_u16BulkRoutes = 0;
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

void T_NAV_DATA_vInsertNewToUnit(const GROUP_HEADER* pImportGroup, U16 u16StoreGroup) {
  NavLock lock;
  if (pImportGroup == nullptr) {
    vMergeFlat(u16StoreGroup);
    return;
  }
  s_abReached.assign(REACHED_STERNIXS + NAV_STERNIXS, false);
  if (bMergeGroup(pImportGroup, u16StoreGroup, 0)) vMergeUnreached(u16StoreGroup);
  s_abReached.clear();
}

namespace {

// The track of one card file when it is the one the header describes.
bool bReadTrackFrom(const char* pcPath, const TRACK_HEADER* pHeader, TRACK* pTrack) {
  FILE* f = pOpenCardFile(pcPath);
  if (f == nullptr) return false;
  bool bFound = false;
  const std::unique_ptr<TRACK> pProbe(new TRACK);  // 128 KiB: not on the stack
  TRACK& probe = *pProbe;
  probe.sHeader = *pHeader;
  NAV_DATA_STRUCTURE_HEADER h;
  if (bReadHeader(f, &h) && h.u8Type == NAV_DATA_TRACK) {
    if (void* p = T_NAV_DATA_pvReadItem(f, &h)) {
      if (T_NAV_DATA_bTrackCompareEX((const TRACK*)p, &probe)) {
        NavLock lock;
        memcpy(pTrack, p, sizeof(TRACK));
        bFound = true;
      }
      H_MEMORY_vFree(p);
    }
  }
  (void)fclose(f);
  return bFound;
}

}  // namespace

BOOLEAN T_NAV_DATA_vGetTrackFromMMCByTrackHeader(S32 s32Slot, const TRACK_HEADER* pHeader, TRACK* pTrack) {
  if (pHeader == nullptr || pTrack == nullptr) return FALSE;
  char acFolder[PATH_SIZE];
  if (s32Slot == s_nImportedMMCDeviceID && s_acFolder[0] != '\0') {
    snprintf(acFolder, sizeof acFolder, "%s", s_acFolder);
  } else {
    char* pcDevice = U_FILE_psCreateDeviceName("mmc", (U8)s32Slot);
    if (pcDevice == nullptr) return FALSE;
    snprintf(acFolder, sizeof acFolder, "%s%s", pcDevice, NAV_DATA_FOLDER);
    H_MEMORY_vFree(pcDevice);
  }
  T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  if (s32Slot == s_nImportedMMCDeviceID) {
    // During the import each track is read again from the file it came
    // from: one read, no pause, whatever the number of files on the card.
    for (U16 i = 0; i < NAV_TRACKS; ++i) {
      const TRACK_HEADER* at = T_NAV_pGetTrackHeaderFromMMC(i);
      if (s_asTrackFile[i].empty() || memcmp(at, pHeader, sizeof *at) != 0) continue;
      if (bReadTrackFrom(s_asTrackFile[i].c_str(), pHeader, pTrack)) return TRUE;
      // The file the header came from is gone or reads otherwise now (a
      // pulled or failing card): the track is left out, not looked for
      // among all of the card's files.
      log_me("NAV_DATA: track file %s could not be read again", s_asTrackFile[i].c_str());
      return FALSE;
    }
  }
  FS_DIR* d = FS_OpenDir(acFolder);
  if (d == nullptr) return FALSE;
  bool bFirst = true, bFound = false;
  const std::unique_ptr<TRACK> pProbe(new TRACK);  // 128 KiB: not on the stack
  TRACK& probe = *pProbe;
  probe.sHeader = *pHeader;
  while (TESSIX_DIRENT* e = FS_ReadDir(d)) {
    char acName[FS_NAME_SIZE];
    FS_DirEnt2Name(e, acName);
    if (!bHasExt(acName, "ZT")) continue;
    if (bFirst) {
      bFirst = false;
      if (s_u32PauseMs != 0) L_CLOCK_Sleep(s_u32PauseMs);
      (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
      if (s_u32ShowMs != 0) L_CLOCK_Sleep(s_u32ShowMs);
      L_MUTEX_LockWait(RES_NAV_DATA);
    }
    char acPath[PATH_SIZE];
    const int n = snprintf(acPath, sizeof acPath, "%s/%s", acFolder, acName);
    if (n <= 0 || (size_t)n >= sizeof acPath) continue;
    FILE* f = pOpenCardFile(acPath);
    if (f == nullptr) continue;
    NAV_DATA_STRUCTURE_HEADER h;
    if (bReadHeader(f, &h) && h.u8Type == NAV_DATA_TRACK) {
      if (void* p = T_NAV_DATA_pvReadItem(f, &h)) {
        if (!bFound && T_NAV_DATA_bTrackCompareEX((const TRACK*)p, &probe)) {
          memcpy(pTrack, p, sizeof(TRACK));
          bFound = true;
        }
        H_MEMORY_vFree(p);
      }
    }
    (void)fclose(f);
  }
  if (!bFirst) L_MUTEX_Unlock(RES_NAV_DATA);
  (void)FS_CloseDir(d);
  return bFound ? TRUE : FALSE;
}

BOOLEAN T_NAV_DATA_vGetMMCLoading(void) { return s_eMMCLoadingString.load() != 0 ? TRUE : FALSE; }

void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  U_DIALOG_vDrawDialog(pBitmap, Loading_Data3[nCurrentLanguage()], std_11x14_font_def_ptr.load(), 2, 533, nullptr,
                       nullptr, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER);
}

BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK* pA, const TRACK* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  const TRACK_HEADER &a = pA->sHeader, &b = pB->sHeader;
  auto eq = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
  return eq(a.ptFirst, b.ptFirst) && eq(a.ptLast, b.ptLast) && eq(a.ptLowerLeft, b.ptLowerLeft) &&
                 eq(a.ptUpperRight, b.ptUpperRight) && a.u16Count == b.u16Count &&
                 a.u16FirstDelta == b.u16FirstDelta && a.u32DateTime == b.u32DateTime &&
                 strncmp(a.sName, b.sName, 20) == 0
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_DATA_bSternixCompareEX(const STERNIX_HEADER* pA, const STERNIX_HEADER* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return pA->nCount == pB->nCount && pA->u32DateTime == pB->u32DateTime && strncmp(pA->sName, pB->sName, 12) == 0
             ? TRUE
             : FALSE;
}

S32 T_NAV_DATA_nSplitString(char* pcText, char** ppcStrings, S32 s32MaxLength, S32 s32MaxStrings) {
  if (pcText == nullptr || ppcStrings == nullptr || s32MaxStrings < 1) return 0;
  ppcStrings[0] = pcText;
  S32 n = 1;
  for (S32 i = 0; i < s32MaxLength && pcText[i] != '\0' && n < s32MaxStrings; ++i) {
    if (pcText[i] != '#') continue;
    pcText[i] = '\0';
    ppcStrings[n++] = &pcText[i + 1];
  }
  return n;
}

const NAV_IMPORT_RESULT* NAV_DATA_pGetImportResult(void) { return &s_Result; }

void NAV_DATA_vSetImportPauses(BOOLEAN bPauses) {
  s_u32PauseMs = bPauses ? 100 : 0;
  s_u32ShowMs = bPauses ? 500 : 0;
}
