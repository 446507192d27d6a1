// The saved tracks (see t_nav_track_store.h).
#include "source/navstore/t_nav_track_store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"

namespace {

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

// Eight slots share one settings key, whose fourth character counts up from '1': slot 10 with 'C'
// gives key SNC2, and slot 0 gives SNC1.
FOURCHARID fcField(char c, U32 slot) { return MAKE_FOURCHARID('S', 'N', c, (char)('1' + slot / 8)); }
// Each slot owns four bits of its key; slot 10 sits at bit 8 (4 * (10 % 8)), so its field is bits
// 8-11.
U32 u32Shift(U32 slot) { return 4 * (slot % 8); }

// An unset key yields the caller's default; otherwise the slot's 4-bit field, so stored values run
// 0-15.
U32 u32GetField(char c, U32 slot, U32 dflt) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(fcField(c, slot), &v)) return dflt;
  return (v >> u32Shift(slot)) & 15;
}
// Read-modify-write keeps the fields of the other seven slots in the key, and the value is cut to
// its low four bits, so 17 is stored as 1.
void vSetField(char c, U32 slot, U32 value) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(fcField(c, slot), &v);
  v = (v & ~(15u << u32Shift(slot))) | ((value & 15) << u32Shift(slot));
  (void)H_DATABASE_bUpdateEverythingU32(fcField(c, slot), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
// Slot 40 uses bit 8 of SNV2; slot 5 uses bit 5 of SNTV.
FOURCHARID fcVisibility(U32 slot) { return slot < 32 ? FCID("SNTV") : FCID("SNV2"); }
U32 u32Bit(U32 slot) { return 1u << (slot < 32 ? slot : slot - 32); }

// Sets the name in the caller's record before the header is copied into the table and to flash;
// without a name, slot 4 becomes "05".
void vNameTrack(TRACK* t, const char* pcName, U32 slot) {
  TRACK_HEADER& h = t->sHeader;
  if (pcName != nullptr) {
    strncpy(h.sName, pcName, sizeof h.sName);
    // Forces a terminator into the last of the 20 bytes, so a longer name keeps only its first 19
    // characters.
    h.sName[19] = '\0';
  } else {
    snprintf(h.sName, sizeof h.sName, "%02u", (unsigned)(slot + 1));
  }
}

TRACK_HEADER s_pTrackHeader_MMC[NAV_TRACKS];

// Wraps an x difference into half the world's span on either side: 30000000 becomes 30000000 -
// 40076600 = -10076600, so a box across the date line still compares as near.
S32 s32IntoWorld(S64 d) {
  if (d > 20038300) d -= 40076600;
  else if (d < -20038300) d += 40076600;
  return (S32)d;
}

}  // namespace

U16 T_NAV_nAddTrack(TRACK* t, U32 u32DateTime, const char* pcName, BOOLEAN bOverridePointOfSale) {
  if (t == nullptr) return NAV_NONE_ID;
  NavLock lock;
  U16 slot = 0;
  while (slot < NAV_TRACKS && T_NAV_pGetTrackHeader(slot)->u16Count != 0) ++slot;
  // A slot is free when its header counts no points; with all 50 taken the add gives NAV_NONE_ID.
  if (slot == NAV_TRACKS) return NAV_NONE_ID;
  t->sHeader.u32DateTime = u32DateTime;
  vNameTrack(t, pcName, slot);
  *T_NAV_pGetTrackHeader(slot) = t->sHeader;
  // The header goes into the table before the flash write, under the same lock, so the slot is
  // already taken for any later add.
  T_NAV_NVRAM_vSaveTrack(t, slot, bOverridePointOfSale);
  // Defaults for new tracks: an unset style or colour reads 0, and an unset visibility reads all
  // ones, which means visible.
  U32 style = 0, colour = 0, visible = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(FCID("SNDS"), &style);
  (void)H_DATABASE_bFetchU32(FCID("SNRC"), &colour);
  (void)H_DATABASE_bFetchU32(FCID("SNDV"), &visible);
  // Colour 16 asks for a random colour in the range 0-14.
  if (colour == 16) colour = (U32)(rand() % 15);
  T_NAV_bSetTrackStyle(slot, style);
  T_NAV_bSetTrackColor(slot, colour);
  // Only the low byte of SNDV decides visibility.
  T_NAV_vSetTrackVisibility(slot, (visible & 0xFF) != 0 ? TRUE : FALSE);
  return slot;
}

void T_NAV_vDeleteTrack(U32 u32Slot, BOOLEAN bOverridePointOfSale) {
  if (u32Slot >= NAV_TRACKS) return;
  NavLock lock;
  TRACK_HEADER* h = T_NAV_pGetTrackHeader((U16)u32Slot);
  // Only a slot that holds a track touches flash; the header is cleared either way.
  if (h->u16Count != 0) T_NAV_NVRAM_vDeleteTrack((U16)u32Slot, bOverridePointOfSale);
  memset(h, 0, sizeof *h);
  // Resets visibility so the next track to take the slot starts out visible.
  T_NAV_vSetTrackVisibility(u32Slot, TRUE);
}

void T_NAV_vRenameTrack(U32 u32Slot, const char* pcName) {
  if (u32Slot >= NAV_TRACKS || pcName == nullptr) return;
  NavLock lock;
  // Loads the whole track into the shared buffer, which must be handed back with
  // T_NAV_NVRAM_vReleaseTrack after the save.
  TRACK* t = T_NAV_NVRAM_pLoadTrack((S32)u32Slot);
  strncpy(t->sHeader.sName, pcName, sizeof t->sHeader.sName);
  t->sHeader.sName[19] = '\0';
  *T_NAV_pGetTrackHeader((U16)u32Slot) = t->sHeader;
  T_NAV_NVRAM_vSaveTrack(t, (U16)u32Slot, FALSE);
  T_NAV_NVRAM_vReleaseTrack();
}

void T_NAV_vCopyTrackInfo(U32 u32Slot, char* pcName, U32 u32Size, U16* pu16Count, U32* pu32DateTime) {
  if (u32Slot >= NAV_TRACKS) return;
  NavLock lock;
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader((U16)u32Slot);
  if (pcName != nullptr && u32Size > 0) {
    // Copies at most u32Size - 1 bytes and terminates them: u32Size 8 gives the first seven name
    // bytes, and u32Size 0 leaves pcName untouched.
    const U32 n = u32Size - 1 < sizeof h->sName ? u32Size - 1 : (U32)sizeof h->sName;
    memcpy(pcName, h->sName, n);
    pcName[n] = '\0';
  }
  if (pu16Count != nullptr) *pu16Count = h->u16Count;
  if (pu32DateTime != nullptr) *pu32DateTime = h->u32DateTime;
}

int T_NAV_nCompareTracks(const void* pA, const void* pB) {
  // The 20-byte names need not be terminated; copying them into zeroed 21-byte buffers lets strcmp
  // stop in bounds.
  char a[21] = {}, b[21] = {};
  memcpy(a, T_NAV_pGetTrackHeader(*(const U16*)pA)->sName, 20);
  memcpy(b, T_NAV_pGetTrackHeader(*(const U16*)pB)->sName, 20);
  return strcmp(a, b);
}

// pu16List must have room for NAV_TRACKS entries; the taken slots are gathered in order, then
// sorted by name.
void T_NAV_vGetTracks(U32* pu32Count, U16* pu16List) {
  NavLock lock;
  U32 n = 0;
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (T_NAV_pGetTrackHeader(i)->u16Count != 0) pu16List[n++] = i;
  if (n > 0) qsort(pu16List, n, sizeof *pu16List, &T_NAV_nCompareTracks);
  *pu32Count = n;
}

// Unset keys give colour 16 and style 4.
U32 T_NAV_nGetTrackColor(U32 u32Slot) { return u32GetField('C', u32Slot, 16); }
U32 T_NAV_nGetTrackStyle(U32 u32Slot) { return u32GetField('S', u32Slot, 4); }
void T_NAV_bSetTrackColor(U32 u32Slot, U32 u32Color) { vSetField('C', u32Slot, u32Color); }
void T_NAV_bSetTrackStyle(U32 u32Slot, U32 u32Style) { vSetField('S', u32Slot, u32Style); }

BOOLEAN T_NAV_bGetTrackVisibility(U32 u32Slot) {
  if (u32Slot >= NAV_TRACKS) return FALSE;
  U32 v = 0;
  // An unset key means every slot it covers is visible.
  if (!H_DATABASE_bFetchU32(fcVisibility(u32Slot), &v)) return TRUE;
  return (v & u32Bit(u32Slot)) != 0 ? TRUE : FALSE;
}

void T_NAV_vSetTrackVisibility(U32 u32Slot, BOOLEAN bVisible) {
  if (u32Slot >= NAV_TRACKS) return;
  // Starting from all ones keeps the other slots of an unset key visible.
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(fcVisibility(u32Slot), &v);
  v = bVisible ? (v | u32Bit(u32Slot)) : (v & ~u32Bit(u32Slot));
  (void)H_DATABASE_bUpdateEverythingU32(fcVisibility(u32Slot), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

BOOLEAN T_NAV_bScanVisibleTracks(POINT c, S32 s32Clip, S32* ps32It, TRACK_HEADER** ppHeader) {
  // The iterator moves before the test, so -1 starts at slot 0; after the last slot it is left at
  // NAV_TRACKS, and a further call returns FALSE at once.
  for (++*ps32It; *ps32It < NAV_TRACKS; ++*ps32It) {
    const U32 slot = (U32)*ps32It;
    U32 v = 0;
    // A slot is skipped only when its key exists and its bit is clear.
    if (H_DATABASE_bFetchU32(fcVisibility(slot), &v) && (v & u32Bit(slot)) == 0) continue;
    TRACK_HEADER* h = T_NAV_pGetTrackHeader((U16)slot);
    const S32 dxl = s32IntoWorld((S64)h->ptLowerLeft.x - c.x);
    const S32 dxu = s32IntoWorld((S64)h->ptUpperRight.x - c.x);
    // Overlap of the box with the square: the left edge lies no more than s32Clip right of the
    // centre and the right edge no more than s32Clip left of it, and likewise for y, without
    // wrapping.
    if (dxl <= s32Clip && (S64)h->ptLowerLeft.y - c.y <= s32Clip && dxu >= -s32Clip &&
        (S64)h->ptUpperRight.y - c.y >= -s32Clip) {
      *ppHeader = h;
      return TRUE;
    }
  }
  *ps32It = NAV_TRACKS;
  return FALSE;
}

U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pSpace, TRACK* t, U32 u32DateTime, const char* pcName, BOOLEAN bOverride,
                      U16 u16Slot) {
  if (pSpace == nullptr) return T_NAV_nAddTrack(t, u32DateTime, pcName, bOverride);
  // The slot must lie inside both the live limit and the space's own table.
  if (t == nullptr || u16Slot >= NAV_TRACKS || u16Slot >= pSpace->u16TrackCount) return NAV_NONE_ID;
  t->sHeader.u32DateTime = u32DateTime;
  vNameTrack(t, pcName, u16Slot);
  // Only the header is copied: no flash write, style, colour or visibility.
  pSpace->pTrackHeader[u16Slot] = t->sHeader;
  return u16Slot;
}

void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pSpace, U32 u32Slot, BOOLEAN bOverride) {
  if (pSpace == nullptr) {
    T_NAV_vDeleteTrack(u32Slot, bOverride);
    return;
  }
  if (u32Slot < NAV_TRACKS && u32Slot < pSpace->u16TrackCount) memset(&pSpace->pTrackHeader[u32Slot], 0, sizeof(TRACK_HEADER));
}

TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pSpace, U32 u32Slot) {
  if (pSpace == nullptr) return u32Slot < NAV_TRACKS ? T_NAV_pGetTrackHeader((U16)u32Slot) : nullptr;
  return u32Slot < NAV_TRACKS && u32Slot < pSpace->u16TrackCount ? &pSpace->pTrackHeader[u32Slot] : nullptr;
}

BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pSpace, U32 u32Slot) {
  if (pSpace == nullptr) return T_NAV_bGetTrackVisibility(u32Slot);
  // In a data space every slot below NAV_TRACKS counts as visible.
  return u32Slot < NAV_TRACKS ? TRUE : FALSE;
}

// The name and the point-of-sale flag are unused; only the date is set before the header fills the
// first import slot that holds no points.
U16 T_NAV_nAddTrackFromMMC(TRACK* t, U32 u32DateTime, const char*, BOOLEAN) {
  if (t == nullptr) return NAV_NONE_ID;
  NavLock lock;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    if (s_pTrackHeader_MMC[i].u16Count != 0) continue;
    t->sHeader.u32DateTime = u32DateTime;
    s_pTrackHeader_MMC[i] = t->sHeader;
    return i;
  }
  return NAV_NONE_ID;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 u32Slot) {
  return u32Slot < NAV_TRACKS ? &s_pTrackHeader_MMC[u32Slot] : nullptr;
}
