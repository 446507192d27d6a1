// The recorded autopilot tracks (see t_nav_sternix.h).
#include "source/navstore/t_nav_sternix.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/common/u_sha1.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/t_startup_edit.h"

namespace {

// Holds RES_NAV_DATA for the scope of one table operation.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

constexpr U32 KLCOLOR_FUSCHIA = 17;
constexpr U32 STERNIX_STYLE_WIDE_LINE = 1;
// The starting best distance of the closest-point search; an empty track keeps it.
constexpr double START_DISTANCE_NM = 3141592.653589793;
// How many of the newest current-track points are kept when a retrace track is built.
constexpr U32 RETRACE_BUFFER = 4000;
constexpr double EIGHTH_MILE_NM = 0.10862203;
constexpr double NM_PER_MILE = 0.86897624;

// A header table filled by T_NAV_nAddSternixHeaderFromMMC, kept apart from the main table.
STERNIX_HEADER s_pSternixHeader_MMC[NAV_STERNIXS];

// Names are copied into 13-byte zeroed buffers, so a 12-byte name with no terminator still
// compares as a string. The list entries must be valid slots, since the header is not
// null-checked.
int nCompareNames(const void* a, const void* b) {
  char x[13] = {}, y[13] = {};
  memcpy(x, T_NAV_pGetSternixHeader(*(const U16*)a)->sName, 12);
  memcpy(y, T_NAV_pGetSternixHeader(*(const U16*)b)->sName, 12);
  return strcmp(x, y);
}
// Sorts by ascending u32ClosestDTG.
int nCompareDistance(const void* a, const void* b) {
  return (int)(T_NAV_pGetSternixHeader(*(const U16*)a)->u32ClosestDTG -
               T_NAV_pGetSternixHeader(*(const U16*)b)->u32ClosestDTG);
}
// b minus a puts the newer date first.
int nCompareTime(const void* a, const void* b) {
  return (int)(T_NAV_pGetSternixHeader(*(const U16*)b)->u32DateTime -
               T_NAV_pGetSternixHeader(*(const U16*)a)->u32DateTime);
}

// The high-water mark of slots stored since start.
S32 s_nMaxUsedSternixIndex = 0;
// The boat position in chart metres and in degrees, both refreshed by vFetchBoat.
POINT s_ptBoatMM{0, 0};
POSITION s_posBoat{0, 0};

STERNIX* pTable(void) { return T_NAV_TWR_pSternixTable(); }
// A slot is taken exactly when its count is nonzero; freeing a slot clears only the count.
bool bTaken(U32 slot) { return pTable()[slot].tHeader.nCount != 0; }

// Refuses, with a trace line, any record with more points than the array holds, before it can be
// copied into the table.
bool bFits(const STERNIX* p, const char* pcWhere) {
  if (p->tHeader.nCount <= NAV_STERNIX_POINTS) return true;
  log_me("NAV: %s: recorded track of %u points refused (at most %u)", pcWhere, (unsigned)p->tHeader.nCount,
         (unsigned)NAV_STERNIX_POINTS);
  return false;
}

void vFetchBoat(void) {
  S32 y = 0, x = 0;
  // If either coordinate is missing, the boat is put at 0,0 before the degree conversion.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y) || !H_DATABASE_bFetchS32(FCID("ILON"), &x)) x = y = 0;
  s_ptBoatMM = POINT{x, y};
  (void)nv_MeterToDegr(&s_ptBoatMM, &s_posBoat);
}

// Bearing (degrees) and distance (nautical miles) from one point to another.
double dLeg(POINT from, POINT to, double* pBearing) {
  POSITION a{0, 0}, b{0, 0};
  (void)nv_MeterToDegr(&from, &a);
  (void)nv_MeterToDegr(&to, &b);
  double bearing = 0.0, distance = 0.0;
  (void)nv_RouteAngle(&from, &to, &bearing);
  (void)nv_CalcDistance(&a, &b, bearing, &distance);
  // pBearing may be null. None of the three calls has its return code checked.
  if (pBearing != nullptr) *pBearing = bearing;
  return distance;
}

// The unit's MAC address as its status page shows it.
void vUnitMac(U8 mac[6]) {
  char text[18] = {};
  T_STARTUP_EDIT_vFormatMACAddress(text);
  unsigned v[6] = {};
  // A MAC text that does not parse as six hex fields gives six zero bytes.
  if (sscanf(text, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) memset(v, 0, sizeof v);
  for (int i = 0; i < 6; ++i) mac[i] = (U8)v[i];
}

// The table slot is overwritten in every case. Only a non-empty record is written to flash and
// raises the high-water mark; for example, slot 7 raises it to at least 8.
void vStoreSlot(U32 slot, const STERNIX* p, BOOLEAN bOverride) {
  pTable()[slot] = *p;
  if (p->tHeader.nCount != 0) {
    T_NAV_NVRAM_vSaveSternix(p, (U16)slot, bOverride);
    if (s_nMaxUsedSternixIndex < (S32)slot + 1) s_nMaxUsedSternixIndex = (S32)slot + 1;
  }
}

}  // namespace

STERNIX* T_NAV_pGetSternix(U32 u32Slot) { return u32Slot < NAV_STERNIXS ? &pTable()[u32Slot] : nullptr; }
STERNIX_HEADER* T_NAV_pGetSternixHeader(U32 u32Slot) {
  // Only the low 16 bits choose the slot; for example, 0x10003 gives slot 3.
  const U32 slot = u32Slot & 0xFFFF;
  return slot < NAV_STERNIXS ? &pTable()[slot].tHeader : nullptr;
}

// Returns the lowest free slot, or NAV_NONE_ID when all are taken.
U16 T_NAV_u16FindAvailableSternix(void) {
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (!bTaken(i)) return i;
  return NAV_NONE_ID;
}

U16 T_NAV_u16FindSternixByUid(U64 u64Uid) {
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (bTaken(i) && pTable()[i].tHeader.u64UID == u64Uid) return i;
  return NAV_NONE_ID;
}

BOOLEAN T_NAV_bCompareSternixs(const STERNIX* a, const STERNIX* b) {
  const STERNIX_HEADER &x = a->tHeader, &y = b->tHeader;
  // Two tracks match when count, date and the 12-byte name are equal and then the points are too.
  // A count beyond the array never matches.
  if (x.nCount != y.nCount || x.u32DateTime != y.u32DateTime || memcmp(x.sName, y.sName, 12) != 0) return FALSE;
  if (x.nCount > NAV_STERNIX_POINTS) return FALSE;
  return memcmp(a->aTrackPoints, b->aTrackPoints, x.nCount * sizeof(POINT)) == 0 ? TRUE : FALSE;
}

U16 T_NAV_u16FindSternix(const STERNIX* p) {
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (bTaken(i) && T_NAV_bCompareSternixs(&pTable()[i], p)) return i;
  return NAV_NONE_ID;
}

U16 T_NAV_u16FindSternixTrackPoints(const STERNIX* p) {
  if (p->tHeader.nCount > NAV_STERNIX_POINTS) return NAV_NONE_ID;
  // Searches below the larger of one past the highest taken slot and the high-water mark of stored
  // slots. Only count and points are compared.
  const S32 end = T_NAV_TWR_u16GetMaxUsedSternix() > s_nMaxUsedSternixIndex ? T_NAV_TWR_u16GetMaxUsedSternix()
                                                                             : s_nMaxUsedSternixIndex;
  for (S32 i = 0; i < end && i < NAV_STERNIXS; ++i) {
    const STERNIX& s = pTable()[i];
    if (bTaken((U32)i) && s.tHeader.nCount == p->tHeader.nCount &&
        memcmp(s.aTrackPoints, p->aTrackPoints, p->tHeader.nCount * sizeof(POINT)) == 0)
      return (U16)i;
  }
  return NAV_NONE_ID;
}

U16 T_NAV_TWR_u16GetMaxUsedSternix(void) {
  // Returns one past the highest taken slot, or 0 when none is taken.
  for (U16 i = NAV_STERNIXS; i > 0; --i)
    if (bTaken(i - 1)) return i;
  return 0;
}

U16 T_NAV_TWR_u16GetSternixCount(void) {
  U16 n = 0;
  for (U16 i = 0; i < NAV_STERNIXS; ++i) n += bTaken(i) ? 1 : 0;
  return n;
}

BOOLEAN T_NAV_TWR_bSternixExist(void) {
  NavLock lock;
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (pTable()[i].tHeader.nCount != 0 && pTable()[i].tHeader.u32DateTime != 0) return TRUE;
  return FALSE;
}

void T_NAV_TWR_vCopySternixHeader(U32 u32Slot, STERNIX_HEADER* pHeader) {
  if (u32Slot >= NAV_STERNIXS || pHeader == nullptr) return;
  // The header is copied whole while the lock is held.
  NavLock lock;
  *pHeader = pTable()[u32Slot].tHeader;
}

BOOLEAN T_NAV_bGetSternixVisibility(U32 s) {
  return s < NAV_STERNIXS && pTable()[s].tHeader.u32Visible != 0 ? TRUE : FALSE;
}
void T_NAV_vSetSternixVisibility(U32 s, BOOLEAN b) {
  if (s < NAV_STERNIXS) pTable()[s].tHeader.u32Visible = b ? 1 : 0;
}
U32 T_NAV_nGetSternixStyle(U32 s) {
  if (s >= NAV_STERNIXS) return 0;
  const U32 v = pTable()[s].tHeader.u32Style;
  // Stored styles other than 0 and 1 read as 0.
  return v <= 1 ? v : 0;
}
void T_NAV_bSetSternixStyle(U32 s, U32 v) {
  // Any nonzero style is stored as 1.
  if (s < NAV_STERNIXS) pTable()[s].tHeader.u32Style = v != 0 ? 1 : 0;
}
U32 T_NAV_nGetSternixColor(U32 s) { return s < NAV_STERNIXS ? pTable()[s].tHeader.u32Color : 0; }
void T_NAV_bSetSternixColor(U32 s, U32 v) {
  if (s < NAV_STERNIXS) pTable()[s].tHeader.u32Color = v;
}
void T_NAV_vRenameSternix(U32 s, const char* pcName) {
  if (s >= NAV_STERNIXS || pcName == nullptr) return;
  char* name = pTable()[s].tHeader.sName;
  // At most 11 characters are kept, and the name field is always terminated at index 11.
  strncpy(name, pcName, 11);
  name[11] = '\0';
}

// Copies the record into the lowest free slot under the lock, and a zero date is filled from IDTM.
// Only a non-empty record is saved to flash. Returns NAV_NONE_ID for a null or oversized record or
// when no slot is free.
U16 T_NAV_u16SternixAdd(const STERNIX* p) {
  if (p == nullptr || !bFits(p, "add")) return NAV_NONE_ID;
  NavLock lock;
  const U16 slot = T_NAV_u16FindAvailableSternix();
  if (slot == NAV_NONE_ID) return NAV_NONE_ID;
  pTable()[slot] = *p;
  STERNIX& s = pTable()[slot];
  if (s.tHeader.u32DateTime == 0) (void)H_DATABASE_bFetchU32(FCID("IDTM"), &s.tHeader.u32DateTime);
  if (s.tHeader.nCount != 0) {
    T_NAV_NVRAM_vSaveSternix(&s, slot, FALSE);
    if (s_nMaxUsedSternixIndex < slot + 1) s_nMaxUsedSternixIndex = slot + 1;
  }
  return slot;
}

// Stores without taking the lock; T_NAV_bSaveSternix is the locked entry. The last flag is not
// read.
void T_NAV_vSternixStore(U32 u32Slot, const STERNIX* p, BOOLEAN bOverride, BOOLEAN) {
  if (u32Slot >= NAV_STERNIXS || p == nullptr || !bFits(p, "store")) return;
  vStoreSlot(u32Slot, p, bOverride);
}

BOOLEAN T_NAV_bSaveSternix(U32 u32Slot, const STERNIX* p, BOOLEAN bOverride) {
  if (u32Slot >= NAV_STERNIXS) return FALSE;
  NavLock lock;
  T_NAV_vSternixStore(u32Slot, p, bOverride, FALSE);
  return TRUE;
}

// A free slot gives FALSE. Otherwise the file is removed first and then only the count is cleared,
// which frees the slot for bTaken.
BOOLEAN T_NAV_bDeleteSternix(U32 u32Slot, BOOLEAN bOverride) {
  if (u32Slot >= NAV_STERNIXS) return FALSE;
  NavLock lock;
  if (!bTaken(u32Slot)) return FALSE;
  T_NAV_NVRAM_vDeleteSternix((U16)u32Slot, bOverride);
  pTable()[u32Slot].tHeader.nCount = 0;
  return TRUE;
}

U16 T_NAV_u16SaveSternixFromKeelar(STERNIX* p) {
  if (p == nullptr) return NAV_NONE_ID;
  NavLock lock;
  // Style and colour are written into the caller's record before it is copied, replacing whatever
  // it held.
  p->tHeader.u32Style = STERNIX_STYLE_WIDE_LINE;
  p->tHeader.u32Color = KLCOLOR_FUSCHIA;
  const U16 slot = T_NAV_u16SternixAdd(p);
  // A track from the autopilot is one of the default group's items, as a
  // waypoint from it is.
  if (slot != NAV_NONE_ID) (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_u16MakeSternixId(slot));
  return slot;
}

void T_NAV_KEELAR_vCalculateLLURPoints(STERNIX* p) {
  STERNIX_HEADER& h = p->tHeader;
  // The count is clamped to the array, and an empty track gets both corners at 0,0.
  const U32 n = h.nCount < NAV_STERNIX_POINTS ? h.nCount : NAV_STERNIX_POINTS;
  if (n == 0) {
    h.ptLowerLeft = h.ptUpperRight = POINT{0, 0};
    return;
  }
  h.ptLowerLeft = h.ptUpperRight = p->aTrackPoints[0];
  for (U32 i = 1; i < n; ++i) {
    const POINT& q = p->aTrackPoints[i];
    if (q.x < h.ptLowerLeft.x) h.ptLowerLeft.x = q.x;
    if (q.y < h.ptLowerLeft.y) h.ptLowerLeft.y = q.y;
    if (q.x > h.ptUpperRight.x) h.ptUpperRight.x = q.x;
    if (q.y > h.ptUpperRight.y) h.ptUpperRight.y = q.y;
  }
}

// Scans every point with dLeg and keeps the first nearest one (strict <). The bearing is truncated
// to whole degrees, and the distance is converted to internal units, saturating at the U32
// maximum. An empty track gives index 0.
U32 T_NAV_u32FindClosestSternixPoint2Pos(POINT pt, const STERNIX* p, U32* pu32Bearing, U32* pu32Distance) {
  double best = START_DISTANCE_NM, bestBearing = 0.0;
  U32 index = 0;
  const U32 n = p->tHeader.nCount < NAV_STERNIX_POINTS ? p->tHeader.nCount : NAV_STERNIX_POINTS;
  for (U32 i = 0; i < n; ++i) {
    double bearing = 0.0;
    const double d = dLeg(pt, p->aTrackPoints[i], &bearing);
    if (d < best) {
      best = d;
      bestBearing = bearing;
      index = i;
    }
  }
  if (pu32Bearing != nullptr) *pu32Bearing = (U32)bestBearing;
  if (pu32Distance != nullptr) {
    const double metres = dConvertToInternal(best, D_DISTANCE, U_NAUT_MILES);
    *pu32Distance = metres >= 4294967295.0 ? 0xFFFFFFFFu : (U32)metres;
  }
  return index;
}

U32 T_NAV_u32FindClosestSternixPoint(const STERNIX* p, U32* pu32Bearing, U32* pu32Distance) {
  // Measures from a boat position fetched now.
  vFetchBoat();
  return T_NAV_u32FindClosestSternixPoint2Pos(s_ptBoatMM, p, pu32Bearing, pu32Distance);
}

void T_NAV_vSetSternixClosest(U32 u32Slot) {
  if (u32Slot >= NAV_STERNIXS) return;
  STERNIX_HEADER& h = pTable()[u32Slot].tHeader;
  // Stores the index, bearing and distance in the slot's own header.
  h.u32ClosestTP = T_NAV_u32FindClosestSternixPoint(&pTable()[u32Slot], &h.u32ClosestBRG, &h.u32ClosestDTG);
}

void T_NAV_vSetAllSternixClosest2Pos(POINT pt) {
  // Free slots keep their old closest values.
  for (U32 i = 0; i < NAV_STERNIXS; ++i) {
    if (!bTaken(i)) continue;
    STERNIX_HEADER& h = pTable()[i].tHeader;
    h.u32ClosestTP = T_NAV_u32FindClosestSternixPoint2Pos(pt, &pTable()[i], &h.u32ClosestBRG, &h.u32ClosestDTG);
  }
}

void T_NAV_vSetAllSternixClosest(void) {
  vFetchBoat();
  T_NAV_vSetAllSternixClosest2Pos(s_ptBoatMM);
}

// A SHA-1 over the unit MAC, then the name up to its terminator, then the count and the date as 4
// bytes each, low byte first. The same details on the same unit therefore always give the same
// UID.
void U_KEELAR_COMMON_vGenerateSternixUID(STERNIX* p) {
  if (p == nullptr) return;
  SHA1_CTX ctx;
  U_SHA1_vReset(&ctx);
  U8 mac[6];
  vUnitMac(mac);
  U_SHA1_vInput(&ctx, mac, sizeof mac);
  const STERNIX_HEADER& h = p->tHeader;
  U_SHA1_vInput(&ctx, (const U8*)h.sName, (U32)strnlen(h.sName, sizeof h.sName));
  U8 tail[8];
  for (int i = 0; i < 4; ++i) {
    tail[i] = (U8)(h.nCount >> (8 * i));
    tail[4 + i] = (U8)(h.u32DateTime >> (8 * i));
  }
  U_SHA1_vInput(&ctx, tail, sizeof tail);
  (void)U_SHA1_bFinal(&ctx);
  // The low word is H[0]; the upper word is the low 12 bits of H[1] with 0x6000 ORed in.
  p->tHeader.u64UID = (U64)ctx.H[0] | (U64)((ctx.H[1] & 0x0FFF) | 0x6000) << 32;
}

// Builds a recorded track that retraces the current track backward from its newest point, stores
// it as an autopilot track, and follows it if it was stored. The whole build holds RES_NAV_DATA.
void T_NAV_TWR_vCreateRetravoSternix(double dSpacing) {
  NavLock lock;
  const TRACK* t = T_NAV_pGetCurrentTrackPtr();
  // A current track of 4 points or fewer builds nothing.
  if (t == nullptr || t->sHeader.u16Count <= 4) return;
  STERNIX* rec = (STERNIX*)H_MEMORY_pvMallocNoWait(sizeof(STERNIX));
  POINT* buf = (POINT*)H_MEMORY_pvMallocNoWait(RETRACE_BUFFER * sizeof(POINT));
  // If either allocation fails, the other one is freed and nothing is built.
  if (rec == nullptr || buf == nullptr) {
    if (rec != nullptr) H_MEMORY_vFree(rec);
    if (buf != nullptr) H_MEMORY_vFree(buf);
    return;
  }
  memset(rec, 0, sizeof *rec);
  U32 held = 0, next = 0;
  U16 it = 0, depth = 0;
  POINT pt{0, 0};
  // Every point of the current track passes through a ring of RETRACE_BUFFER points. held ends as
  // the smaller of the point count and 4000, and next names the slot after the newest point.
  while (U_NAV_eScanTrack(t, &it, &pt, &depth) != TRACKPOINT_INVALID) {
    buf[next] = pt;
    next = (next + 1) % RETRACE_BUFFER;
    if (held < RETRACE_BUFFER) ++held;
  }
  if (held > 0) {
    F32 sibt = 528.0f;
    if (!H_DATABASE_bFetchFloat(FCID("SIBT"), &sibt)) sibt = 528.0f;
    // The longest retrace is SIBT (default 528 internal units) in statute miles, clamped to
    // 0.1–2.0. For example, 3.0 becomes 2.0, which gives a limit of 2.0 × NM_PER_MILE ≈ 1.738 NM.
    double longest = dConvertFromInternal(sibt, D_DISTANCE, U_STAT_MILES);
    longest = longest < 0.1 ? 0.1 : longest > 2.0 ? 2.0 : longest;
    const double spacing = dConvertFromInternal(dSpacing, D_DISTANCE, U_NAUT_MILES);
    // Age 0 is the newest point. With next = 10, age 0 reads index 9, and age 10 wraps to index
    // 3999.
    auto at = [&](U32 age) { return buf[(next + RETRACE_BUFFER - 1 - age) % RETRACE_BUFFER]; };  // 0 = newest
    U32 n = 0;
    rec->aTrackPoints[n++] = at(0);
    double length = 0.0;
    for (U32 age = 1; age < held && n < NAV_STERNIX_POINTS; ++age) {
      const double d = dLeg(rec->aTrackPoints[n - 1], at(age), nullptr);
      // Points no farther than spacing from the last kept point are skipped, except the oldest
      // held point, which is always considered.
      if (!(d > spacing) && age + 1 != held) continue;
      // The walk ends at the first leg of EIGHTH_MILE_NM or more, or once the total would reach
      // the limit; that point is not kept.
      if (d >= EIGHTH_MILE_NM || length + d >= longest * NM_PER_MILE) break;
      rec->aTrackPoints[n++] = at(age);
      length += d;
    }
    STERNIX_HEADER& h = rec->tHeader;
    U32 now = 0;
    BOOLEAN valid = FALSE;
    // An unreadable or invalid IDTM leaves the date at 0.
    h.u32DateTime = H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid) && valid ? now : 0;
    h.nCount = n;
    U32 siid = 1;
    if (!H_DATABASE_bFetchU32(FCID("SIID"), &siid)) siid = 1;
    // The name uses the SIID counter modulo 10000; for example, 12345 gives "SX2345" and 7 gives
    // "SX0007". The counter is then advanced by one.
    snprintf(h.sName, sizeof h.sName, "SX%04u", (unsigned)(siid % 10000));
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SIID"), siid + 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    h.u32Visible = 1;
    // The summed length of the kept legs, converted from nautical miles to feet.
    h.u32TotalLengthFt = (U32)dConvertFromInternal(dConvertToInternal(length, D_DISTANCE, U_NAUT_MILES), D_DISTANCE,
                                                   U_FEET);
    T_NAV_KEELAR_vCalculateLLURPoints(rec);
    U_KEELAR_COMMON_vGenerateSternixUID(rec);
    // The track is stored in a free slot and linked to the default group; it is followed only when
    // it was stored.
    const U16 slot = T_NAV_u16SaveSternixFromKeelar(rec);
    if (slot != NAV_NONE_ID) U_KEELAR_vFollowRetravo(slot);
  }
  // Both blocks are freed on every path that got past the allocation.
  H_MEMORY_vFree(buf);
  H_MEMORY_vFree(rec);
}

// pu16List needs room for NAV_STERNIXS entries. The taken slots are listed and sorted by name.
void T_NAV_vGetSternixs(U32* pu32Count, U16* pu16List) {
  NavLock lock;
  U32 n = 0;
  for (U16 i = 0; i < NAV_STERNIXS; ++i)
    if (bTaken(i)) pu16List[n++] = i;
  if (n > 0) qsort(pu16List, n, sizeof *pu16List, &nCompareNames);
  *pu32Count = n;
}

void T_NAV_vGetSortedSternixs(U32 u32Order, U32 u32Count, U16* pu16List) {
  if (u32Count == 0 || pu16List == nullptr) return;
  // Any entry that is not a slot leaves the whole list unsorted, because the comparators read
  // headers by slot.
  for (U32 i = 0; i < u32Count; ++i)
    if (pu16List[i] >= NAV_STERNIXS) return;  // only slots can be compared
  NavLock lock;
  // Order 2 sorts by distance, 1 by time, and anything else by name.
  qsort(pu16List, u32Count, sizeof *pu16List,
        u32Order == 2 ? &nCompareDistance : u32Order == 1 ? &nCompareTime : &nCompareNames);
}

STERNIX_HEADER* T_NAV_pGetSternixHeaderEX(NAV_DATA_SPACE* pSpace, U32 u32Slot) {
  // A null space means the main table. Otherwise the slot must lie below both NAV_STERNIXS and the
  // space's u16SternixCount.
  if (pSpace == nullptr) return T_NAV_pGetSternixHeader(u32Slot);
  return u32Slot < NAV_STERNIXS && u32Slot < pSpace->u16SternixCount ? &pSpace->pSternixHeader[u32Slot] : nullptr;
}

STERNIX_HEADER* T_NAV_pGetSternixHeaderFromMMC(U32 u32Slot) {
  return u32Slot < NAV_STERNIXS ? &s_pSternixHeader_MMC[u32Slot] : nullptr;
}

void T_NAV_vDeleteSternixEX(NAV_DATA_SPACE* pSpace, U32 u32Slot, BOOLEAN) {
  if (pSpace == nullptr) {
    log_me("DeleteSternix EX function is called with DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
    return;
  }
  // Zeroes the whole header, count included, which frees the slot for T_NAV_nAddSternixHeaderEX.
  if (u32Slot < NAV_STERNIXS && u32Slot < pSpace->u16SternixCount)
    memset(&pSpace->pSternixHeader[u32Slot], 0, sizeof(STERNIX_HEADER));
}

U16 T_NAV_nAddSternixHeaderEX(NAV_DATA_SPACE* pSpace, const STERNIX_HEADER* pHeader, BOOLEAN) {
  if (pSpace == nullptr) {
    log_me("SternixHeaderEX is called for DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
    return NAV_NONE_ID;
  }
  // The header goes into the lowest header of the space whose count is 0.
  if (pHeader == nullptr || pHeader->nCount > NAV_STERNIX_POINTS) return NAV_NONE_ID;
  for (U16 i = 0; i < NAV_STERNIXS && i < pSpace->u16SternixCount; ++i) {
    if (pSpace->pSternixHeader[i].nCount != 0) continue;
    pSpace->pSternixHeader[i] = *pHeader;
    return i;
  }
  return NAV_NONE_ID;
}

U16 T_NAV_nAddSternixHeaderFromMMC(STERNIX_HEADER* pHeader, U32 u32DateTime, const char*, BOOLEAN) {
  if (pHeader == nullptr || pHeader->nCount > NAV_STERNIX_POINTS) return NAV_NONE_ID;
  NavLock lock;
  // The date is written into the caller's header before the search, so it changes even when no
  // slot is free. The header goes into the lowest MMC slot whose count is 0.
  pHeader->u32DateTime = u32DateTime;
  for (U16 i = 0; i < NAV_STERNIXS; ++i) {
    if (s_pSternixHeader_MMC[i].nCount != 0) continue;
    s_pSternixHeader_MMC[i] = *pHeader;
    return i;
  }
  return NAV_NONE_ID;
}
