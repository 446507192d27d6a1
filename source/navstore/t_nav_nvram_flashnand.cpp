// The navigation store's flash files (see t_nav_nvram_flashnand.h).
#include "source/navstore/t_nav_nvram_flashnand.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/u_bytes.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/ls_sync.h"
#include "source/navstore/t_nav_record_check.h"
#include "source/platform/platform.h"

// Each folder is resolved through PLATFORM_sResolvePath before any file is opened in it, and each
// item is stored as a file named after its slot number.
const char* const NAV_DIR_WAYPOINTS = "/usr/tessix/wpts";
const char* const NAV_DIR_ROUTES = "/usr/tessix/routes";
const char* const NAV_DIR_TRACKS = "/usr/tessix/tracks";
const char* const NAV_DIR_CR_TRACK = "/usr/tessix/cr_track";
const char* const NAV_DIR_STERNIXS = "/usr/tessix/sternixs";

namespace {

// The header comes first in every file, followed by a record of its kind's byte size. The scan
// refuses any file shorter than the header plus that record.
constexpr size_t HEADER_BYTES = sizeof(FILE_HEADER);
constexpr size_t WAYPOINT_BYTES = 28;
constexpr size_t ROUTE_BYTES = 128;
constexpr size_t TRACK_BYTES = 131072;
constexpr size_t STERNIX_BYTES = 3072;
// A file being written; renamed over the item's file once complete.
constexpr const char* TEMP_SUFFIX = ".tmp";

// This is the one track buffer that T_NAV_NVRAM_pLoadTrack fills and returns. It stays guarded by
// RES_STATIC_TRACK until T_NAV_NVRAM_vReleaseTrack.
TRACK s_sTrack;

void vEncodeHeader(const FILE_HEADER& h, U8* o) {
  // Writes little-endian: the writer's second field is the big-endian flag, as
  // NAV_FILE_vEncodeRoute shows.
  BYTE_WRITER w{o, false};
  w.u32(h.U32FSVersion);
  w.u8(h.u8Type);
  w.u8(h.u8Version);
  w.u16(h.u16Index);
}

FILE_HEADER tDecodeHeader(const U8* i) {
  BYTE_READER r{i, false};
  FILE_HEADER h;
  h.U32FSVersion = r.u32();
  h.u8Type = r.u8();
  h.u8Version = r.u8();
  h.u16Index = r.u16();
  return h;
}

// The field order here must match vDecodeTrackHeader exactly, or files written earlier would be
// misread.
void vEncodeTrackHeader(const TRACK_HEADER* h, BYTE_WRITER& w) {
  w.u16(h->u16Count);
  w.u16(h->u16FirstDelta);
  w.u32(h->u32DateTime);
  w.pt(h->ptFirst);
  w.pt(h->ptLast);
  w.pt(h->ptLowerLeft);
  w.pt(h->ptUpperRight);
  w.bytes(h->sName, sizeof h->sName);
}

void vDecodeTrackHeader(BYTE_READER& r, TRACK_HEADER* h) {
  h->u16Count = r.u16();
  h->u16FirstDelta = r.u16();
  h->u32DateTime = r.u32();
  h->ptFirst = r.pt();
  h->ptLast = r.pt();
  h->ptLowerLeft = r.pt();
  h->ptUpperRight = r.pt();
  r.bytes(h->sName, sizeof h->sName);
}

void vEncodeTrack(const TRACK* t, U8* o) {
  BYTE_WRITER w{o, false};
  vEncodeTrackHeader(&t->sHeader, w);
  for (const TRACK_DELTA_DEPTH_TRIPLE& d : t->aDelta) {
    // Signed deltas are stored as their 16-bit pattern and cast back on reading, so -1 becomes
    // 0xFFFF and returns as -1.
    w.u16((U16)d.x);
    w.u16((U16)d.y);
    w.u16(d.u16Depth);
  }
  w.u16(t->u16Reserved);
}

void vDecodeTrack(const U8* i, TRACK* t) {
  BYTE_READER r{i, false};
  vDecodeTrackHeader(r, &t->sHeader);
  for (TRACK_DELTA_DEPTH_TRIPLE& d : t->aDelta) {
    d.x = (S16)r.u16();
    d.y = (S16)r.u16();
    d.u16Depth = r.u16();
  }
  t->u16Reserved = r.u16();
}

// Sternix fields are written in a fixed order that vDecodeSternix mirrors field for field;
// changing one without the other corrupts every stored sternix.
void vEncodeSternix(const STERNIX* s, U8* o) {
  BYTE_WRITER w{o, false};
  const STERNIX_HEADER& h = s->tHeader;
  w.u32(h.nCount);
  w.u32(h.u32DateTime);
  w.bytes(h.sName, sizeof h.sName);
  for (U32 v : {h.pad1, h.u32Flags, h.u32TotalLengthFt, h.u32DateTimeLastUsed, h.u32Visible, h.u32Style, h.u32Color})
    w.u32(v);
  w.pt(h.ptLowerLeft);
  w.pt(h.ptUpperRight);
  w.u64(h.u64UID);
  for (U32 v : {h.u32LastModifiedTimeNDate, h.u32DisplayedOnChart, h.u32ClosestTP, h.u32ClosestDTG, h.u32ClosestBRG,
                h.u32MMCToSternixId})
    w.u32(v);
  w.pt(h.ptOriginPt);
  w.u32(h.u32PointsHash);
  w.bytes(h.pad, sizeof h.pad);
  for (const POINT& q : s->aTrackPoints) w.pt(q);
}

void vDecodeSternix(const U8* i, STERNIX* s) {
  BYTE_READER r{i, false};
  STERNIX_HEADER& h = s->tHeader;
  h.nCount = r.u32();
  h.u32DateTime = r.u32();
  r.bytes(h.sName, sizeof h.sName);
  for (U32* v : {&h.pad1, &h.u32Flags, &h.u32TotalLengthFt, &h.u32DateTimeLastUsed, &h.u32Visible, &h.u32Style,
                 &h.u32Color})
    *v = r.u32();
  h.ptLowerLeft = r.pt();
  h.ptUpperRight = r.pt();
  h.u64UID = r.u64();
  for (U32* v : {&h.u32LastModifiedTimeNDate, &h.u32DisplayedOnChart, &h.u32ClosestTP, &h.u32ClosestDTG,
                 &h.u32ClosestBRG, &h.u32MMCToSternixId})
    *v = r.u32();
  h.ptOriginPt = r.pt();
  h.u32PointsHash = r.u32();
  r.bytes(h.pad, sizeof h.pad);
  for (POINT& q : s->aTrackPoints) q = r.pt();
}

// ------------------------------------------------------------ files

// TRUE when the flash may be changed: always with the override, else only
// when the system state can be read and is not the point-of-sale state.
bool bMayChangeFlash(BOOLEAN bOverridePointOfSale) {
  if (bOverridePointOfSale) return true;
  U32 state = 0;
  // If the system state cannot be read, flash is refused, so a store that has not started yet
  // writes nothing.
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state)) return false;
  return state != STATE_POINT_OF_SALE;
}

// For example, slot 12 of the routes folder resolves to the resolved routes path followed by
// "/12".
std::string sItemPath(const char* pcDir, unsigned slot) {
  return PLATFORM_sResolvePath(pcDir) + "/" + std::to_string(slot);
}

bool bEndsWith(const char* s, const char* suffix) {
  const size_t n = strlen(s), m = strlen(suffix);
  return n >= m && strcmp(s + n - m, suffix) == 0;
}

// Writes header and record to a temporary file of the folder and renames it
// over the item's file: a kill at any moment leaves the old or the new item.
void vWriteItem(const char* pcDir, U8 u8Type, U8 u8Version, U16 u16Slot, const U8* pu8Record, size_t size) {
  const std::string path = sItemPath(pcDir, u16Slot);
  const std::string temp = path + TEMP_SUFFIX;
  FILE* f = fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    log_me("NAV: cannot write %s/%u (%s)", pcDir, (unsigned)u16Slot, strerror(errno));
    return;
  }
  U8 header[HEADER_BYTES];
  vEncodeHeader(FILE_HEADER{NAV_FILE_SYSTEM_VERSION, u8Type, u8Version, u16Slot}, header);
  // ok accumulates through the steps, and each later step still runs, so the file is always closed
  // even after a failed write.
  bool ok = fwrite(header, 1, sizeof header, f) == sizeof header && fwrite(pu8Record, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  // The data is synced to flash before the rename, so the new name never points at unwritten
  // bytes.
  ok = fsync(fileno(f)) == 0 && ok;
  ok = LS_fclose(f) == 0 && ok;
  // On any failure the temporary file is removed and the old item file is left untouched.
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    log_me("NAV: cannot write %s/%u (%s)", pcDir, (unsigned)u16Slot, strerror(errno));
    (void)unlink(temp.c_str());
  }
}

void vDeleteItem(const char* pcDir, U16 u16Slot, BOOLEAN bOverridePointOfSale) {
  if (!bMayChangeFlash(bOverridePointOfSale)) return;
  // Unlike the save path, this path joins the folder as given, without resolving it first.
  const std::string unitPath = std::string(pcDir) + "/" + std::to_string(u16Slot);
  (void)FS_Remove(unitPath.c_str());
}

// Reads the whole file; FALSE when it cannot be opened or read.
bool bReadFile(const std::string& path, std::vector<U8>* pOut) {
  FILE* f = fopen(path.c_str(), "rb");
  // When the file cannot be opened, pOut is left as it was.
  if (f == nullptr) return false;
  pOut->clear();
  U8 buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    pOut->insert(pOut->end(), buffer, buffer + n);
    // Reading stops just past the longest possible item. An oversized file then still holds more
    // than header plus record bytes, which is enough for every check the scan makes.
    if (pOut->size() > HEADER_BYTES + TRACK_BYTES) break;  // no item is longer
  }
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// What a folder holds: its kind, the record's size, the table's slots.
struct KIND {
  const char* pcDir;
  U8 u8Type;
  size_t recordBytes;
  U16 u16Slots;
};
// Only these folders can be scanned; NAV_DIR_CR_TRACK has no entry, so T_NAV_NVRAM_vScanData
// returns at once for it.
const KIND s_aKinds[] = {
    {NAV_DIR_WAYPOINTS, NAV_FILE_WAYPOINT, WAYPOINT_BYTES, NAV_WAYPOINTS},
    {NAV_DIR_ROUTES, NAV_FILE_ROUTE, ROUTE_BYTES, NAV_ROUTES},
    {NAV_DIR_TRACKS, NAV_FILE_TRACK, TRACK_BYTES, NAV_TRACKS},
    {NAV_DIR_STERNIXS, NAV_FILE_STERNIX, STERNIX_BYTES, NAV_STERNIXS},
};

const KIND* pKindOfDir(const char* pcDir) {
  for (const KIND& k : s_aKinds)
    if (strcmp(k.pcDir, pcDir) == 0) return &k;
  return nullptr;
}

// TRUE when the record's counts lie within its capacity (every reader
// indexes by them).
bool bCountsFit(U8 u8Type, const U8* pu8Record) {
  BYTE_READER r{pu8Record, false};
  switch (u8Type) {
    // Only the count bits of the route's first word are checked against its point capacity.
    case NAV_FILE_ROUTE: return (r.u32() & RT_COUNT_MASK) <= NAV_ROUTE_POINTS;
    case NAV_FILE_TRACK: {
      const U16 count = r.u16(), first = r.u16();
      // A track counts its first point plus the deltas, so the count may exceed the delta capacity
      // by one, while the first-delta index must stay inside it.
      return count <= NAV_TRACK_DELTAS + 1 && first < NAV_TRACK_DELTAS;
    }
    case NAV_FILE_STERNIX: return r.u32() <= NAV_STERNIX_POINTS;
    // Waypoints carry no count.
    default: return true;
  }
}

// Why a record read from flash cannot be loaded, or nullptr: the checks the
// import makes of what it takes, so that nothing impossible is loaded; a
// temporary waypoint never belongs in flash.
const char* pcRecordFault(U8 u8Type, const U8* pu8Record) {
  switch (u8Type) {
    case NAV_FILE_WAYPOINT: {
      WAYPOINT w;
      NAV_FILE_vDecodeWaypoint(pu8Record, &w);
      // A group slot taken and not yet filled is the group tree's to settle.
      if (w.u8Status() == WP_STATUS_GROUP_TAKEN) return nullptr;
      return NAV_pcWaypointSlotFault(&w, FALSE);
    }
    case NAV_FILE_ROUTE: {
      ROUTE r;
      NAV_FILE_vDecodeRoute(pu8Record, &r, FALSE);
      return NAV_pcRouteFault(&r);
    }
    case NAV_FILE_TRACK: {
      // The header alone: the steps are read only when the track is drawn
      // or exported.
      BYTE_READER r{pu8Record, false};
      TRACK_HEADER h;
      vDecodeTrackHeader(r, &h);
      // An empty track passes whatever its stored points are; otherwise both end points must lie
      // on the chart.
      return h.u16Count != 0 && (!NAV_bPointOnChart(h.ptFirst) || !NAV_bPointOnChart(h.ptLast))
                 ? "position off the chart"
                 : nullptr;
    }
    case NAV_FILE_STERNIX: {
      // A single static buffer is reused by every call instead of a stack object.
      static STERNIX s_tCheck;
      vDecodeSternix(pu8Record, &s_tCheck);
      return NAV_pcSternixFault(&s_tCheck);
    }
    default: return nullptr;
  }
}

// The slot a file's name gives, or -1 when the name is no plain number.
long lSlotOfName(const std::string& name) {
  // Only names of one to five digits count, so std::stol cannot throw on them. "007" gives 7,
  // while "123456", "12.tmp" and "" give -1.
  if (name.empty() || name.size() > 5) return -1;
  for (char c : name)
    if (c < '0' || c > '9') return -1;
  return std::stol(name);
}

void vRemoveBad(const std::string& path, const char* pcDir, const char* pcName, const char* pcWhy) {
  log_me("NAV: %s/%s removed: %s", pcDir, pcName, pcWhy);
  (void)unlink(path.c_str());
  LS_sync();
}

}  // namespace

// ------------------------------------------------------------ record images

void NAV_FILE_vEncodeWaypoint(const WAYPOINT* p, U8* o) {
  // The byte order of these fields is the stored waypoint record; NAV_FILE_vDecodeWaypoint reads
  // them back in the same order.
  BYTE_WRITER w{o, false};
  w.u8(p->u8Bits);
  w.u8(p->u8Icon);
  w.u16(p->u16Depth);
  w.u32(p->u32DateTime);
  w.pt(p->pt);
  w.bytes(p->sName, sizeof p->sName);
}

void NAV_FILE_vDecodeWaypoint(const U8* i, WAYPOINT* p) {
  BYTE_READER r{i, false};
  p->u8Bits = r.u8();
  p->u8Icon = r.u8();
  p->u16Depth = r.u16();
  p->u32DateTime = r.u32();
  p->pt = r.pt();
  r.bytes(p->sName, sizeof p->sName);
}

// The byte order is chosen by the caller; the flash files always use little-endian (FALSE).
void NAV_FILE_vEncodeRoute(const ROUTE* p, U8* o, BOOLEAN bBigEndian) {
  BYTE_WRITER w{o, bBigEndian != FALSE};
  w.u32(p->u32CountBits);
  w.u32(p->u32DateTime);
  w.bytes(p->sName, sizeof p->sName);
  for (U16 id : p->anWaypoint) w.u16(id);
}

void NAV_FILE_vDecodeRoute(const U8* i, ROUTE* p, BOOLEAN bBigEndian) {
  BYTE_READER r{i, bBigEndian != FALSE};
  p->u32CountBits = r.u32();
  p->u32DateTime = r.u32();
  r.bytes(p->sName, sizeof p->sName);
  for (U16& id : p->anWaypoint) id = r.u16();
}

// ------------------------------------------------------------ operations

void NAV_NVRAM_vInit(void) {
  // Existing folders are kept with their contents; only missing ones are created. A failure is
  // logged, and later writes into that folder then fail and log as well.
  for (const char* dir : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS, NAV_DIR_CR_TRACK, NAV_DIR_STERNIXS}) {
    const std::string path = PLATFORM_sResolvePath(dir);
    if (DIR* d = opendir(path.c_str())) {
      closedir(d);
      continue;
    }
    if (mkdir(path.c_str(), 0777) != 0) log_me("NAV: cannot make %s (%s)", dir, strerror(errno));
  }
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Slot, BOOLEAN bOverridePointOfSale) {
  // A null record, an out-of-range slot or a refused point-of-sale state all return without
  // writing or logging.
  if (pWaypoint == nullptr || u16Slot >= NAV_WAYPOINTS || !bMayChangeFlash(bOverridePointOfSale)) return;
  U8 record[WAYPOINT_BYTES];
  NAV_FILE_vEncodeWaypoint(pWaypoint, record);
  vWriteItem(NAV_DIR_WAYPOINTS, NAV_FILE_WAYPOINT, 3, u16Slot, record, sizeof record);
}

void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Slot, BOOLEAN bOverridePointOfSale) {
  if (pRoute == nullptr || u16Slot >= NAV_ROUTES || !bMayChangeFlash(bOverridePointOfSale)) return;
  U8 record[ROUTE_BYTES];
  NAV_FILE_vEncodeRoute(pRoute, record, FALSE);
  vWriteItem(NAV_DIR_ROUTES, NAV_FILE_ROUTE, 3, u16Slot, record, sizeof record);
}

void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Slot, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr || u16Slot >= NAV_TRACKS || !bMayChangeFlash(bOverridePointOfSale)) return;
  // The track record is built in a heap vector of its full size rather than on the stack.
  std::vector<U8> record(TRACK_BYTES);
  vEncodeTrack(pTrack, record.data());
  vWriteItem(NAV_DIR_TRACKS, NAV_FILE_TRACK, 3, u16Slot, record.data(), record.size());
}

void T_NAV_NVRAM_vSaveSternix(const STERNIX* pSternix, U16 u16Slot, BOOLEAN bOverridePointOfSale) {
  if (pSternix == nullptr || u16Slot >= NAV_STERNIXS || !bMayChangeFlash(bOverridePointOfSale)) return;
  std::vector<U8> record(STERNIX_BYTES);
  vEncodeSternix(pSternix, record.data());
  vWriteItem(NAV_DIR_STERNIXS, NAV_FILE_STERNIX, 1, u16Slot, record.data(), record.size());
}

void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Slot, BOOLEAN b) { vDeleteItem(NAV_DIR_WAYPOINTS, u16Slot, b); }
void T_NAV_NVRAM_vDeleteRoute(U16 u16Slot, BOOLEAN b) { vDeleteItem(NAV_DIR_ROUTES, u16Slot, b); }
void T_NAV_NVRAM_vDeleteTrack(U16 u16Slot, BOOLEAN b) { vDeleteItem(NAV_DIR_TRACKS, u16Slot, b); }
void T_NAV_NVRAM_vDeleteSternix(U16 u16Slot, BOOLEAN b) { vDeleteItem(NAV_DIR_STERNIXS, u16Slot, b); }

void T_NAV_NVRAM_vScanData(void* pTable, const char* pcDir, S32* ps32Counter) {
  // pTable must be an array of the folder's kind with u16Slots entries: waypoints, routes, track
  // headers or sternixs.
  const KIND* kind = pKindOfDir(pcDir);
  if (pTable == nullptr || kind == nullptr) return;
  const std::string dir = PLATFORM_sResolvePath(pcDir);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(d);
  std::set<long> bOwnFile;
  // Slot names are collected before any file is examined, so the claim check below does not depend
  // on directory order.
  for (const std::string& name : names)
    if (lSlotOfName(name) >= 0) bOwnFile.insert(lSlotOfName(name));
  std::vector<U8> bytes;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    // A leftover ".tmp" file is an interrupted vWriteItem; the item file it would have replaced
    // still holds the old item.
    if (bEndsWith(name.c_str(), TEMP_SUFFIX)) {
      vRemoveBad(path, pcDir, name.c_str(), "unfinished write");
      continue;
    }
    // A file that cannot be read is skipped and kept for a later scan.
    if (!bReadFile(path, &bytes)) continue;
    if (bytes.size() < HEADER_BYTES) {
      vRemoveBad(path, pcDir, name.c_str(), "shorter than its header");
      continue;
    }
    const FILE_HEADER h = tDecodeHeader(bytes.data());
    if (h.U32FSVersion != NAV_FILE_SYSTEM_VERSION) {
      vRemoveBad(path, pcDir, name.c_str(), "foreign file");
      continue;
    }
    // A known version with a type outside the item range is not removed.
    if (h.u8Type < NAV_FILE_TRACK || h.u8Type > NAV_FILE_STERNIX) continue;  // not an item: left alone
    // A file of another item kind is logged and kept, not loaded.
    if (h.u8Type != kind->u8Type) {
      log_me("NAV: %s/%s ignored: kind %u does not belong here", pcDir, name.c_str(), (unsigned)h.u8Type);
      continue;
    }
    if (h.u16Index >= kind->u16Slots) {
      vRemoveBad(path, pcDir, name.c_str(), "slot beyond the table");
      continue;
    }
    if (bytes.size() < HEADER_BYTES + kind->recordBytes) {
      vRemoveBad(path, pcDir, name.c_str(), "shorter than its record");
      continue;
    }
    const U8* record = bytes.data() + HEADER_BYTES;
    if (!bCountsFit(h.u8Type, record)) {
      vRemoveBad(path, pcDir, name.c_str(), "count beyond its capacity");
      continue;
    }
    // A file claiming another file's slot (a damaged index): the file named
    // after the slot holds the slot's item, the claimant is the garbage.
    const long named = lSlotOfName(name);
    // For example, file "7" whose header says slot 12 is removed when a file "12" exists; without
    // one, it is renamed to "12" below.
    if (named >= 0 && named != (long)h.u16Index && bOwnFile.count(h.u16Index) != 0) {
      char why[64];
      snprintf(why, sizeof why, "claims slot %u, which has its own file", (unsigned)h.u16Index);
      vRemoveBad(path, pcDir, name.c_str(), why);
      continue;
    }
    // The record's contents are checked only after its size and counts are known to fit.
    if (const char* why = pcRecordFault(h.u8Type, record)) {
      vRemoveBad(path, pcDir, name.c_str(), why);
      continue;
    }
    if (named != (long)h.u16Index) {
      // The slot has no file of its own: this one takes that name, so that
      // the store's later saves and deletes of the slot meet it.
      const std::string own = dir + "/" + std::to_string(h.u16Index);
      // If the rename fails, the item is still loaded from its old name. Adding the slot to the
      // set makes any later claimant of the same slot count as garbage.
      if (rename(path.c_str(), own.c_str()) == 0) {
        log_me("NAV: %s/%s renamed to %u, the slot it holds", pcDir, name.c_str(), (unsigned)h.u16Index);
        bOwnFile.insert(h.u16Index);
        LS_sync();
      }
    }
    // Tracks contribute only their header to the table; the steps are read again by
    // T_NAV_NVRAM_pLoadTrack.
    const U16 slot = h.u16Index;
    switch (h.u8Type) {
      case NAV_FILE_WAYPOINT: NAV_FILE_vDecodeWaypoint(record, &static_cast<WAYPOINT*>(pTable)[slot]); break;
      case NAV_FILE_ROUTE: NAV_FILE_vDecodeRoute(record, &static_cast<ROUTE*>(pTable)[slot], FALSE); break;
      case NAV_FILE_TRACK: {
        BYTE_READER r{record, false};
        vDecodeTrackHeader(r, &static_cast<TRACK_HEADER*>(pTable)[slot]);
        break;
      }
      case NAV_FILE_STERNIX: vDecodeSternix(record, &static_cast<STERNIX*>(pTable)[slot]); break;
    }
    // The counter is raised to the highest loaded slot plus one and never lowered. Slots 3 and 40
    // with a counter of 0 give 41.
    if (ps32Counter != nullptr && (h.u8Type == NAV_FILE_WAYPOINT || h.u8Type == NAV_FILE_STERNIX) &&
        *ps32Counter < (S32)slot + 1)
      *ps32Counter = (S32)slot + 1;
  }
}

// The track table receives TRACK_HEADER entries, not whole tracks.
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeaders, WAYPOINT* pWaypoints, S32* ps32MaxWaypoint, ROUTE* pRoutes) {
  T_NAV_NVRAM_vScanData(pWaypoints, NAV_DIR_WAYPOINTS, ps32MaxWaypoint);
  T_NAV_NVRAM_vScanData(pRoutes, NAV_DIR_ROUTES, nullptr);
  T_NAV_NVRAM_vScanData(pTrackHeaders, NAV_DIR_TRACKS, nullptr);
}

void T_NAV_NVRAM_vScanSternix(STERNIX* pSternix, S32* ps32MaxSternix) {
  T_NAV_NVRAM_vScanData(pSternix, NAV_DIR_STERNIXS, ps32MaxSternix);
}

TRACK* T_NAV_NVRAM_pLoadTrack(S32 s32Slot) {
  // The lock is held on return, on every path, and is released only by T_NAV_NVRAM_vReleaseTrack.
  L_MUTEX_LockWait(RES_STATIC_TRACK);
  std::vector<U8> bytes;
  const bool read = s32Slot >= 0 && s32Slot < NAV_TRACKS &&
                    bReadFile(sItemPath(NAV_DIR_TRACKS, (unsigned)s32Slot), &bytes);
  // A missing, short or over-counted file yields an empty track (count 0) rather than a null
  // pointer.
  if (read && bytes.size() >= HEADER_BYTES + TRACK_BYTES && bCountsFit(NAV_FILE_TRACK, bytes.data() + HEADER_BYTES)) {
    vDecodeTrack(bytes.data() + HEADER_BYTES, &s_sTrack);
  } else {
    // A slot that could not be read loads empty without a log line.
    if (read) log_me("NAV: track %d unusable (%u bytes), loaded empty", (int)s32Slot, (unsigned)bytes.size());
    s_sTrack.sHeader.u16Count = 0;
  }
  return &s_sTrack;
}

void T_NAV_NVRAM_vReleaseTrack(void) { L_MUTEX_Unlock(RES_STATIC_TRACK); }

void T_NAV_NVRAM_vRemoveDir(const char* pcDir) {
  const std::string dir = PLATFORM_sResolvePath(pcDir);
  // Only plain entries directly inside the folder are unlinked before the folder itself is
  // removed; the sync makes the removal durable.
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      (void)unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  (void)rmdir(dir.c_str());
  LS_sync();
}

void NAV_NVRAM_vErase(void) {
  // This covers NAV_DIR_CR_TRACK as well, which the scan never reads.
  for (const char* dir : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS, NAV_DIR_CR_TRACK, NAV_DIR_STERNIXS})
    T_NAV_NVRAM_vRemoveDir(dir);
}
