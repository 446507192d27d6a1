// Recorded tracks on the autopilot link (t_keelar_sternix.h).
#include "source/autopilot/t_keelar_sternix.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/u_nav_keelar.h"
#include "source/common/language.h"
#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/common/u_crcst.h"
#include "source/core/h_database.h"
#include "source/core/u_unicode.h"
#include "source/lsvc/lsvc.h"
#include "source/autopilot/t_keelar.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"

namespace {

// This is the route and track state shared by the follow, recording and hold code.
// KEELAR_rSternixState and the KEELAR_vGetSternix accessors give it out.
KEELAR_STERNIX_STATE s_tState{};

int nLanguage() { return nCurrentLanguage(); }

// A received record's point words, when they fit a stored track.
bool bPointWords(const GMSG_KELR_U_STERNIX* g, U32* pu32Words) {
  const S32 n = g->daPoints.nMembers;
  // The word count must be non-negative, even (one x,y pair per point), at most two per table
  // point, and backed by data when not 0. For example, 7 words are refused, and 0 words give an
  // empty track.
  if (n < 0 || (n & 1) != 0 || (U32)n > 2 * NAV_STERNIX_POINTS || (n > 0 && g->daPoints.pData == nullptr)) return false;
  *pu32Words = (U32)n;
  return true;
}

// The array is left empty after freeing, so a second call frees nothing.
void vFreePoints(GMSG_KELR_U_STERNIX* g) {
  if (g->daPoints.pData != nullptr) H_MEMORY_vFree(g->daPoints.pData);
  g->daPoints.pData = nullptr;
  g->daPoints.nMembers = 0;
}

// Sends a stored track (slot) to the autopilot with the flags: FALSE when
// there is no such track or it does not convert (nothing sent).
bool bSendSlot(U32 u32Slot, U32 u32Id, U32 u32Flags, bool bHash) {
  // The lock covers the lookup, the conversion and the one-time hash write-back. It is released
  // before the record is sent.
  L_MUTEX_LockWait(RES_NAV_DATA);
  STERNIX* s = T_NAV_pGetSternix(u32Slot);
  GMSG_KELR_U_STERNIX g{};
  // An empty track or a failed conversion sends nothing, but the points are still freed below.
  bool ok = s != nullptr && s->tHeader.nCount != 0 && T_KEELAR_bSternixToGmsg(&g, s, TRUE, TRUE);
  // The hash is computed from the degree words being sent, the same way T_KEELAR_bGmsgToSternix
  // hashes a received track. It is then saved with the slot, so a later send does not compute it
  // again.
  if (ok && bHash && s->tHeader.u32PointsHash == 0) {
    s->tHeader.u32PointsHash = T_KEELAR_u32PointsHash(static_cast<const S32*>(g.daPoints.pData),
                                                      (U32)g.daPoints.nMembers);
    T_NAV_NVRAM_vSaveSternix(s, (U16)u32Slot, TRUE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (ok) {
    g.u32commFlags = u32Flags;
    KEELAR_vSend(u32Id, &DT_KELR_U_STERNIX, &g);
  }
  vFreePoints(&g);
  return ok;
}

// Store and upload: one procedure; a store needs autopilot navigation to
// be enabled.
void vStore(MBOX mbox, GMSG_INFO* pInfo, bool bStore) {
  auto* g = static_cast<GMSG_KELR_U_STERNIX*>(pInfo->pStructMsg);
  U32 result = KL_STATUS_SUCCESS;
  // A store with autopilot navigation disabled is answered success without anything being stored.
  if (!bStore || KEELAR_bNavEnabled()) {
    auto* s = static_cast<STERNIX*>(H_MEMORY_pvMallocNoWait(sizeof(STERNIX)));
    if (s == nullptr || !T_KEELAR_bGmsgToSternix(g, s)) {
      result = KL_STATUS_FAIL;
      KEELAR_vUploadRefused();
      log_me("KEELAR: recorded track of %d point words refused", (int)g->daPoints.nMembers);
    } else if (T_NAV_u16FindSternixTrackPoints(s) != NAV_NONE_ID) {
      log_me("KEELAR: recorded track \"%.11s\" already stored", s->tHeader.sName);
    } else {
      const U16 slot = T_NAV_u16SaveSternixFromKeelar(s);
      result = slot == NAV_NONE_ID ? KL_STATUS_FAIL : KL_STATUS_SUCCESS;
      if (slot == NAV_NONE_ID) {
        KEELAR_vUploadRefused();
      } else {
        KEELAR_vUploadStored(TRUE, slot);
      }
      log_me("KEELAR: recorded track \"%.11s\" of %u points, points hash 0x%08X, %s %u", s->tHeader.sName,
             (unsigned)s->tHeader.nCount, (unsigned)s->tHeader.u32PointsHash,
             slot == NAV_NONE_ID ? "not stored, table full" : "stored in slot", (unsigned)(slot & 0xFF));
    }
    // The temporary copy is freed on every path.
    if (s != nullptr) H_MEMORY_vFree(s);
  }
  // An answer is always sent, with the record's points left out and the result in u32commFlags.
  KEELAR_vAnswerTrackResult(mbox, pInfo, bStore ? GMSG_ID_KELR_U_STORE_STERNIX_ACK : GMSG_ID_KEELAR_UPLOAD_ST_ACK, g,
                            result);
}

}  // namespace

POINT KEELAR_ptFromLink(S32 s32X, S32 s32Y) {
  POSITION pos{GMSG_KEELAR_dToDegrees(s32Y), GMSG_KEELAR_dToDegrees(s32X)};
  POINT p{0, 0};
  // A position that does not convert gives 0,0, not a partial result.
  if (nv_DegrToMeter(&pos, &p) != NV_SUCCESS) p = POINT{0, 0};
  return p;
}

void KEELAR_vAnswerTrackResult(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, GMSG_KELR_U_STERNIX* g, U32 u32Result) {
  // The points and flags are set aside so the answer carries no points and the result instead of
  // the received flags. Both are restored afterwards, so the caller's record is unchanged.
  const DYNAMIC_ARRAY points = g->daPoints;
  const U32 received = g->u32commFlags;
  g->daPoints = DYNAMIC_ARRAY{0, nullptr};
  g->u32commFlags = u32Result;
  KEELAR_vAnswer(mbox, pInfo, u32Id, &DT_KELR_U_STERNIX, g);
  g->daPoints = points;
  g->u32commFlags = received;
}

void KEELAR_vNameFromLink(U8 au8Out[12], const UCHAR16 auName[12]) {
  // The conversion reads up to a zero: the name is given one.
  UCHAR16 name[13] = {};
  // Twelve UTF-16 units are copied; name[12] stays zero.
  memcpy(name, auName, 12 * sizeof(UCHAR16));
  U_UNICODE_vToXJ(au8Out, name, 12, nLanguage());
}

U32 T_KEELAR_u32PointsHash(const S32* ps32Words, U32 u32Words) {
  // The CRC runs with the initial value 0xFFFFFFFF over the words read as U32 of the same size.
  // The result depends on the word count, not a byte count.
  return U_CRCST_u32Calc(0xFFFFFFFFu, reinterpret_cast<const U32*>(ps32Words), u32Words);
}

BOOLEAN T_KEELAR_bSternixToGmsg(GMSG_KELR_U_STERNIX* g, const STERNIX* s, BOOLEAN bIncludeCoords,
                                BOOLEAN bConvertFromMM) {
  if (g == nullptr || s == nullptr) return FALSE;
  const STERNIX_HEADER& h = s->tHeader;
  // The count is clamped to the table size, so a header count above it sends only
  // NAV_STERNIX_POINTS points.
  const U32 n = h.nCount < NAV_STERNIX_POINTS ? h.nCount : NAV_STERNIX_POINTS;
  // The array is emptied before any return, so the caller can always free it. A conversion failure
  // in the loop returns FALSE with the words still attached to g.
  g->daPoints = DYNAMIC_ARRAY{0, nullptr};
  S32* words = nullptr;
  // Without coordinates, or for an empty track, nothing is allocated and only the header fields
  // are filled.
  if (bIncludeCoords && n > 0) {
    words = static_cast<S32*>(H_MEMORY_pvMallocNoWait(2 * n * sizeof(S32)));
    if (words == nullptr) return FALSE;
    g->daPoints = DYNAMIC_ARRAY{(S32)(2 * n), words};
  }
  U8 name[13] = {};
  memcpy(name, h.sName, sizeof h.sName);
  U_UNICODE_vFromXJ(g->uName, name, 12, nLanguage());
  // The 64-bit UID travels as two 32-bit halves, which T_KEELAR_bGmsgToSternix joins back
  // together.
  g->u32UID_L = (U32)h.u64UID;
  g->u32UID_H = (U32)(h.u64UID >> 32);
  g->u32DateTime = h.u32DateTime;
  g->u32LastUsed = h.u32DateTimeLastUsed;
  g->u32TotalLength = h.u32TotalLengthFt;
  g->u32Style = h.u32Style;
  g->u32Color = h.u32Color;
  g->u32ClosestPt = h.u32ClosestTP;
  if (words == nullptr) return TRUE;
  for (U32 i = 0; i < n; ++i) {
    const POINT& p = s->aTrackPoints[i];
    // Without conversion, the stored metre values are copied unchanged as x then y.
    if (!bConvertFromMM) {
      words[2 * i] = p.x;
      words[2 * i + 1] = p.y;
      continue;
    }
    POSITION pos{};
    if (nv_MeterToDegr(&p, &pos) != NV_SUCCESS) return FALSE;
    // Longitude goes first and latitude second, the order KEELAR_ptFromLink and
    // T_KEELAR_bGmsgToSternix read back.
    words[2 * i] = GMSG_KEELAR_s32FromDegrees(pos.lon);
    words[2 * i + 1] = GMSG_KEELAR_s32FromDegrees(pos.lat);
  }
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgToSternix(const GMSG_KELR_U_STERNIX* g, STERNIX* s) {
  if (g == nullptr || s == nullptr) return FALSE;
  // The track is zeroed before validation, so a refused record leaves an empty track, not stale
  // data.
  memset(s, 0, sizeof *s);
  U32 words = 0;
  if (!bPointWords(g, &words)) return FALSE;
  STERNIX_HEADER& h = s->tHeader;
  U8 name[12] = {};
  KEELAR_vNameFromLink(name, g->uName);
  memcpy(h.sName, name, sizeof h.sName);
  h.u64UID = (U64)g->u32UID_H << 32 | g->u32UID_L;
  h.u32DateTime = g->u32DateTime;
  h.u32DateTimeLastUsed = g->u32LastUsed;
  h.u32TotalLengthFt = g->u32TotalLength;
  h.u32Style = g->u32Style;
  h.u32Color = g->u32Color;
  h.u32ClosestTP = g->u32ClosestPt;
  // Both values are divided by 10 with truncation: a received distance of 1234 is stored as 123.
  h.u32ClosestDTG = g->u16distance / 10u;
  h.u32ClosestBRG = g->u16bearing / 10u;
  h.ptOriginPt = POINT{g->s32OriginPtX, g->s32OriginPtY};
  h.u32Visible = 1;
  h.nCount = words / 2;
  const auto* w = static_cast<const S32*>(g->daPoints.pData);
  // The hash is taken over the received degree words before conversion, matching the hash
  // bSendSlot and vStoreLocal compute from the words they send.
  h.u32PointsHash = T_KEELAR_u32PointsHash(w, words);
  for (U32 i = 0; i < h.nCount; ++i) {
    // Each point pair is longitude then latitude. A point that fails to convert is left as it was
    // zeroed above.
    POSITION pos{GMSG_KEELAR_dToDegrees(w[2 * i + 1]), GMSG_KEELAR_dToDegrees(w[2 * i])};
    (void)nv_DegrToMeter(&pos, &s->aTrackPoints[i]);
  }
  // This runs after all points are converted, so it sees the whole track.
  T_NAV_KEELAR_vCalculateLLURPoints(s);
  return TRUE;
}

void T_KEELAR_vGotoSternixIndex(U32 u32Slot, U32 u32Flags) {
  // Any non-zero flags collapse to 1, the bit vFollow reads as "toward the start".
  if (!bSendSlot(u32Slot, GMSG_ID_KELR_U_FOLLOW_STERNIX, u32Flags != 0 ? 1 : 0, true))
    log_me("KEELAR: recorded track %u not sent", (unsigned)u32Slot);
}

void T_KEELAR_vGotoRetravo(U32 u32Slot) {
  // A retrace is sent with flag 8, and no hash is added to the stored track.
  if (!bSendSlot(u32Slot, GMSG_ID_KELR_U_FOLLOW_STERNIX, 8, false))
    log_me("KEELAR: retrace track %u not sent", (unsigned)u32Slot);
}

void T_KEELAR_vDeleteSternix(STERNIX* pCopy) {
  if (pCopy == nullptr) return;
  GMSG_KELR_U_STERNIX g{};
  // The copy and the converted points are freed whether or not the delete was sent.
  if (T_KEELAR_bSternixToGmsg(&g, pCopy, TRUE, TRUE)) KEELAR_vSend(GMSG_ID_KELR_U_DELETE_STERNIX, &DT_KELR_U_STERNIX, &g);
  vFreePoints(&g);
  H_MEMORY_vFree(pCopy);
}

BOOLEAN T_KEELAR_bGmsgStoreSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  vStore(mbox, pInfo, true);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgUploadSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  vStore(mbox, pInfo, false);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgDeleteSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  auto* g = static_cast<GMSG_KELR_U_STERNIX*>(pInfo->pStructMsg);
  auto* s = static_cast<STERNIX*>(H_MEMORY_pvMallocNoWait(sizeof(STERNIX)));
  if (s != nullptr && T_KEELAR_bGmsgToSternix(g, s)) {
    // The track is looked up by UID first, and then by its contents when no UID matches.
    U16 slot = T_NAV_u16FindSternixByUid(s->tHeader.u64UID);
    if (slot == NAV_NONE_ID) slot = T_NAV_u16FindSternix(s);
    if (slot != NAV_NONE_ID) {
      (void)T_NAV_bDeleteSternix(slot, TRUE);
      L_MUTEX_LockWait(RES_NAV_DATA);
      // The group instances are removed under the data lock, using the item id made only for a
      // slot inside the table.
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                               slot < NAV_STERNIXS ? NAV_u16MakeSternixId(slot) : NAV_NONE_ID);
      L_MUTEX_Unlock(RES_NAV_DATA);
      if (T_NAV_nCursorSternix() == slot) T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
      log_me("KEELAR: recorded track %u deleted, item 0x%04X", (unsigned)slot,
             (unsigned)(slot < NAV_STERNIXS ? NAV_u16MakeSternixId(slot) : NAV_NONE_ID));
    }
  }
  if (s != nullptr) H_MEMORY_vFree(s);
  const U32 received = g->u32commFlags;
  // The answer is always success, even when no matching track was found.
  g->u32commFlags = KL_STATUS_SUCCESS;
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_DELETE_STERNIX_ACK, &DT_KELR_U_STERNIX, g);
  g->u32commFlags = received;
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgGetSternixData(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  // The index is the token's u16Index (bits 16-31); beyond the table there
  // is no such track.
  const U32 slot = (U32)(pInfo->Header.u64Token >> 16) & 0xFFFF;
  GMSG_KELR_U_STERNIX g{};
  L_MUTEX_LockWait(RES_NAV_DATA);
  // A slot beyond the table is treated as missing and not looked up.
  const STERNIX* s = slot < NAV_STERNIXS ? T_NAV_pGetSternix(slot) : nullptr;
  const bool ok = s != nullptr && s->tHeader.nCount != 0 && T_KEELAR_bSternixToGmsg(&g, s, TRUE, TRUE);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (ok) {
    // A found track echoes the first word of the request in u32commFlags.
    g.u32commFlags = *static_cast<const U32*>(pInfo->pStructMsg);
  } else {
    vFreePoints(&g);
    // A missing or unconvertible track is answered with a zeroed record whose u8Type is 0xFF.
    g = GMSG_KELR_U_STERNIX{};
    g.u8Type = 0xFF;
  }
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_STERNIX_DATA, &DT_KELR_U_STERNIX, &g);
  // The points are freed after the answer is sent.
  vFreePoints(&g);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgFollowSternixAck(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

U16 T_KEELAR_u16QueryFeet(F64 dFeet) {
  // Zero, negative and NaN distances all give 0. Values of 65535 and above give 0xFFFF, and others
  // are truncated: 12.9 becomes 12.
  if (!(dFeet > 0.0)) return 0;
  return dFeet >= 65535.0 ? 0xFFFF : (U16)dFeet;
}

BOOLEAN T_KEELAR_bGmsgQuerySternixs(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* q = static_cast<const GMSG_KEELAR_QUERY*>(pInfo->pStructMsg);
  POSITION pos{GMSG_KEELAR_dToDegrees(q->s32coordY), GMSG_KEELAR_dToDegrees(q->s32coordX)};
  POINT centre{0, 0};
  (void)nv_DegrToMeter(&pos, &centre);
  const int language = nLanguage();
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The closest point and distance of every track are recomputed against the query position before
  // they are filtered.
  T_NAV_vSetAllSternixClosest2Pos(centre);
  U16 slots[NAV_STERNIXS];
  U32 count = 0;
  T_NAV_vGetSternixs(&count, slots);
  // The count is clamped to the size of the local slot array.
  if (count > NAV_STERNIXS) count = NAV_STERNIXS;
  auto* list = count > 0 ? static_cast<QUERY_LIST_DATA*>(H_MEMORY_pvMallocNoWait(count * sizeof(QUERY_LIST_DATA)))
                         : nullptr;
  U32 n = 0;
  // A failed allocation leaves list null, so the answer is an empty list.
  for (U32 i = 0; list != nullptr && i < count; ++i) {
    const STERNIX* s = T_NAV_pGetSternix(slots[i]);
    // A track is skipped when its closest distance, in the stored units, exceeds the query's
    // u16range.
    if (s == nullptr || s->tHeader.u32ClosestDTG > q->u16range) continue;
    const STERNIX_HEADER& h = s->tHeader;
    QUERY_LIST_DATA& e = list[n++];
    e = QUERY_LIST_DATA{};
    U8 name[13] = {};
    memcpy(name, h.sName, sizeof h.sName);
    U_UNICODE_vFromXJ(e.uName, name, 12, language);
    e.u32UID_L = (U32)h.u64UID;
    e.u32UID_H = (U32)(h.u64UID >> 32);
    e.u32CreationTime = h.u32DateTime;
    e.u32LastUsed = h.u32DateTimeLastUsed;
    e.u16Distance = T_KEELAR_u16QueryFeet(dConvertFromInternal(h.u32ClosestDTG, D_DISTANCE, U_FEET));
    e.u16Bearing = (U16)h.u32ClosestBRG;
    e.u16Index = slots[i];
  }
  const DYNAMIC_ARRAY answer{(S32)n, list};
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KELR_U_STERNIX_LIST, &DT_KEELAR_QUERY_LIST, &answer);
  if (list != nullptr) H_MEMORY_vFree(list);
  // The lock is held until the answer has been sent and the list freed.
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

// ------------------------------------------------------------ the autopilot's own tracks
namespace {

void vWriteFloat(const char* key, F64 dValue, DATA_TYPE eType) {
  (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), (F32)dValue, P_NORMAL,
                                          eType, nullptr, DB_NO_TIMEOUT);
}

}  // namespace

void KEELAR_vShowClosestBearing(U32 u32Degrees) {
  const F64 bearing = dConvertToInternal(u32Degrees, D_HEADING, U_DEG_TRUE);
  // The same bearing goes to both IBRG and ITRK, and the cross-track error is shown as 0.
  vWriteFloat("IBRG", bearing, D_HEADING);
  vWriteFloat("ITRK", bearing, D_HEADING);
  vWriteFloat("IXTE", 0.0, D_DISTANCE);
}

namespace {

// The autopilot announces that it follows the track (which passes to the
// navigation task).
void vFollow(const GMSG_KELR_U_STERNIX* g, STERNIX* s) {
  KEELAR_STERNIX_STATE& t = s_tState;
  STERNIX_HEADER& h = s->tHeader;
  // The track is stored only when neither its UID nor its points match a stored one.
  if (T_NAV_u16FindSternixByUid(h.u64UID) == NAV_NONE_ID && T_NAV_u16FindSternixTrackPoints(s) == NAV_NONE_ID)
    (void)T_NAV_u16SaveSternixFromKeelar(s);
  t.tNavOriginPt = KEELAR_ptFromLink(g->s32OriginPtX, g->s32OriginPtY);
  h.ptOriginPt = t.tNavOriginPt;
  const U32 last = h.nCount > 0 ? h.nCount - 1 : 0;
  t.tSternixFirstPt = s->aTrackPoints[0];
  t.tSternixLastPt = s->aTrackPoints[last];
  // The target is the autopilot's closest point clamped to the last point. For example, closest 5
  // on a 3-point track gives target 2.
  const U16 target = (U16)(g->u32ClosestPt < h.nCount ? g->u32ClosestPt : last);
  t.u16SternixTargetIndex = target;
  t.tSternixTargetPt = s->aTrackPoints[target];
  const bool reannounced = (g->u32commFlags & 0x4000) != 0;
  // A re-announced follow starts from the point before the target, so target 4 starts at point 3.
  // Otherwise the leg starts at the origin.
  t.tSternixStartPt = reannounced && target != 0 ? s->aTrackPoints[target - 1] : t.tNavOriginPt;
  t.tSternixCurrentPt = t.tSternixStartPt;
  KEELAR_vSetRemainingDistFt(g->u32TotalLength);
  vWriteFloat("IDTG", dConvertToInternal(g->u32TotalLength, D_DISTANCE, U_FEET), D_DISTANCE);
  KEELAR_vShowClosestBearing(h.u32ClosestBRG);
  T_NAV_vUpdateKeelarOWT(&t.tSternixStartPt, TRUE);
  // Bit 0 chooses the direction and the status change: toward the start, or toward the end.
  const BOOLEAN toStart = (g->u32commFlags & 1) != 0 ? TRUE : FALSE;
  U_NAV_KEELAR_vSternixNavStarted(s, toStart, target, STERNIX_TYPE_REGULAR);
  KEELAR_vStatusChange(toStart ? KEELAR_STATUS_STERNIX_TO_START : KEELAR_STATUS_STERNIX_TO_END, 0);
}

}  // namespace

KEELAR_STERNIX_STATE& KEELAR_rSternixState(void) { return s_tState; }

BOOLEAN T_KEELAR_bGmsgFollowSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  auto* g = static_cast<GMSG_KELR_U_STERNIX*>(pInfo->pStructMsg);
  U32 result = KL_STATUS_SUCCESS;
  // With autopilot navigation not allowed, the follow is answered success and nothing is done.
  if (KEELAR_bNavAllowed()) {
    const U32 flags = g->u32commFlags;
    auto* s = static_cast<STERNIX*>(H_MEMORY_pvMallocNoWait(sizeof(STERNIX)));
    // A re-announced follow is refused while a playback or a recording is under way, as is one
    // that cannot be allocated or converted.
    if (s == nullptr || ((flags & 0x4000) != 0 && (s_tState.bPlayBackActive || KEELAR_bRecording())) ||
        !T_KEELAR_bGmsgToSternix(g, s)) {
      result = KL_STATUS_FAIL;
      if (s != nullptr) H_MEMORY_vFree(s);
    } else {
      KEELAR_vKeepActiveName(s->tHeader.sName);
      // Only flags holding both 0x4000 and 0x1000 are taken as the recording in progress; any
      // other follow goes to vFollow.
      if ((flags & 0x5000) == 0x5000) {
        // The recording under way, as far as it has come.
        U_NAV_KEELAR_vSternixRecordingSync(s);
        KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 1);
        log_me("KEELAR: recording \"%.11s\" under way, %u points", s->tHeader.sName, (unsigned)s->tHeader.nCount);
      } else {
        log_me("KEELAR: the autopilot follows \"%.11s\" toward its %s", s->tHeader.sName,
               (flags & 1) != 0 ? "start" : "end");
        vFollow(g, s);
      }
    }
  }
  KEELAR_vAnswerTrackResult(mbox, pInfo, GMSG_ID_KELR_U_FOLLOW_STERNIX_ACK, g, result);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgRecordSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* r = static_cast<const GMSG_KELR_U_STERNIX_HDR*>(pInfo->pStructMsg);
  // The acknowledgement is success whether or not navigation is enabled. Only the recording setup
  // depends on it.
  if (KEELAR_bNavEnabled()) {
    s_tState.tSternixStartPt = KEELAR_ptFromLink(r->s32Lon, r->s32Lat);
    U8 name[12] = {};
    KEELAR_vNameFromLink(name, r->uName);
    KEELAR_vKeepActiveName(reinterpret_cast<const char*>(name));
    U_NAV_KEELAR_vSternixRecordingStarted(&s_tState.tSternixStartPt);
    KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 1);
    log_me("KEELAR: the autopilot records \"%.11s\"", reinterpret_cast<const char*>(name));
  }
  const U32 ok = KL_STATUS_SUCCESS;
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_ACK, &DT_UNSIGNED32, &ok);
  return TRUE;
}

void KEELAR_vGetSternixStartPt(POINT* p) {
  // Each accessor copies one field of the shared state and ignores a null pointer.
  if (p != nullptr) *p = s_tState.tSternixStartPt;
}
void KEELAR_vGetSternixCurrentPt(POINT* p) {
  if (p != nullptr) *p = s_tState.tSternixCurrentPt;
}
void KEELAR_vGetSternixTargetPt(POINT* p) {
  if (p != nullptr) *p = s_tState.tSternixTargetPt;
}
void KEELAR_vGetSternixEndPt(POINT* p) {
  if (p != nullptr) *p = s_tState.tSternixEndPt;
}
void KEELAR_vGetSternixOriginPt(POINT* p) {
  if (p != nullptr) *p = s_tState.tNavOriginPt;
}
void KEELAR_vGetSternixTargetIndex(U32* pu32Index) {
  if (pu32Index != nullptr) *pu32Index = s_tState.u16SternixTargetIndex;
}

// ------------------------------------------------------------ recording
namespace {

NAV_LOCAL_TEXT(s_txtSaveSternix, "Save Current Sternix?");

// The recording point spacing and the retrace spacing, both in metres.
constexpr F64 RECORD_SPACING_M = 10.0;
constexpr F64 RETRAVO_SPACING_M = 10.0;

// Written by the link task and the save question's answers (navigation
// task), whole words each.
std::atomic<bool> s_bFFrecord{false};
std::atomic<U32> s_eRecordConfirmation{POSTREC_JUST_CONFIRM};
std::atomic<U32> s_u32ConfirmIndex{0}, s_u32ConfirmSubIndex{0}, s_u32ConfirmFlags{0};
std::atomic<STERNIX*> s_pConfirmContour{nullptr};
// The local recording's point count and whole-metre distance. They are changed only by vStartLocal
// and T_KEELAR_vLocalRecordTick.
U32 s_u32SternixRecordCount = 0;
U32 s_u32LocalDistM = 0;

bool bBoat(POINT* p) {
  S32 lat = 0, lon = 0;
  // On failure, the point is left unchanged; ILON becomes x and ILAT becomes y.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon)) return false;
  *p = POINT{lon, lat};
  return true;
}

U32 u32Siid() {
  U32 siid = 0;
  (void)H_DATABASE_bFetchU32(FCID("SIID"), &siid);
  return siid;
}

void vReleaseContour() {
  // The exchange lets only one caller obtain and free a kept contour block.
  if (STERNIX* c = s_pConfirmContour.exchange(nullptr)) H_MEMORY_vFree(c);
}

void vStartLocal() {
  char name[12];
  // The name uses SIID + 1 wrapped at 10000: SIID 41 gives "ST0042" and SIID 9999 gives "ST0000".
  // SIID itself is advanced only when the recording is stored.
  snprintf(name, sizeof name, "ST%04u", (unsigned)((u32Siid() + 1) % 10000));
  KEELAR_vKeepActiveName(name);
  KEELAR_STERNIX_STATE& t = s_tState;
  POINT boat{0, 0};
  (void)bBoat(&boat);
  // Every point starts at the boat, or at 0,0 without a boat position. The count starts at 1 for
  // that start point.
  t.tNavOriginPt = t.tSternixStartPt = t.tSternixCurrentPt = t.tSternixLastPt = boat;
  U_NAV_KEELAR_vSternixRecordingStarted(&boat);
  s_u32LocalDistM = 0;
  KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 1);
  s_u32SternixRecordCount = 1;
  s_bFFrecord = true;
  log_me("KEELAR: recording %s on the unit", name);
}

// The unit's own recording ends, whether stored or not.
void vEndLocal() {
  KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 0);
  s_bFFrecord = false;
}

// Stores the navigation task's recorded track as the unit's recording.
void vStoreLocal() {
  const STERNIX* rec = T_NAV_KEELAR_vGetRecordedSternix();
  auto* s = rec != nullptr ? static_cast<STERNIX*>(H_MEMORY_pvMallocNoWait(sizeof(STERNIX))) : nullptr;
  if (s == nullptr) {
    log_me("KEELAR: no recorded track to store");
    return;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The recorded track is copied under the data lock and changed only in the copy.
  memcpy(s, rec, sizeof *s);
  L_MUTEX_Unlock(RES_NAV_DATA);
  STERNIX_HEADER& h = s->tHeader;
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  h.u32DateTime = h.u32DateTimeLastUsed = now;
  // The whole-metre distance is converted to feet and truncated: 100 m gives about 328 ft.
  h.u32TotalLengthFt = (U32)dConvertFromInternal(dConvertToInternal(s_u32LocalDistM, D_DISTANCE, U_METRES),
                                                 D_DISTANCE, U_FEET);
  h.u32Visible = 1;
  h.u32Style = 1;
  h.u32Color = 17;
  char name[12] = {};
  KEELAR_vGetActiveStr(name);
  memcpy(h.sName, name, sizeof h.sName);
  // SIID advances only here, so the next local recording's name counts on from this one.
  const U32 siid = u32Siid() + 1;
  (void)H_DATABASE_bUpdateValueU32(FCID("SIID"), siid, P_NORMAL);
  U_KEELAR_COMMON_vGenerateSternixUID(s);
  GMSG_KELR_U_STERNIX g{};
  // The hash is taken over the degree words the track would be sent with, matching how received
  // tracks are hashed. If the conversion fails, the hash stays as copied.
  if (T_KEELAR_bSternixToGmsg(&g, s, TRUE, TRUE))
    h.u32PointsHash = T_KEELAR_u32PointsHash(static_cast<const S32*>(g.daPoints.pData), (U32)g.daPoints.nMembers);
  vFreePoints(&g);
  const U16 slot = T_NAV_u16SaveSternixFromKeelar(s);
  log_me("KEELAR: recording \"%.11s\" of %u points saved in slot %u, SIID %u, id 0x%016llX", h.sName,
         (unsigned)h.nCount, (unsigned)slot, (unsigned)siid, (unsigned long long)h.u64UID);
  H_MEMORY_vFree(s);
}

}  // namespace

void T_KEELAR_vRecord(U32 u32Flag) {
  // A start while recording is ignored. A stop with no recording is also ignored; otherwise the
  // stop goes through the save question.
  if (u32Flag != 0) {
    if (KEELAR_bRecording()) return;
    if (KEELAR_bCanRecordOnAutopilot()) {
      T_KEELAR_vSendGmsgCmdNoParam(KL_CMD_START_RECORD);
    } else {
      vStartLocal();
    }
    return;
  }
  if (!KEELAR_bRecording()) return;
  T_KEELAR_vRecordConfirmation(POSTREC_JUST_CONFIRM, TRUE);
}

bool KEELAR_bLocalRecording(void) { return s_bFFrecord; }

void T_KEELAR_vRecordConfirmation(U32 ePostConfirm, BOOLEAN bStopRecord) {
  s_eRecordConfirmation = ePostConfirm;
  const int language = nLanguage();
  // A language index outside the text table falls back to entry 0.
  T_NAV_CONF_vSetup(s_txtSaveSternix[language >= 0 && language < NUMBER_OF_LANGUAGES ? language : 0],
                    &T_KEELAR_vSaveRecording, &T_KEELAR_vDiscardRecording);
  // The stop command goes only to an autopilot recording; a local one ends when the answer is
  // served.
  if (bStopRecord && !s_bFFrecord) T_KEELAR_vSendGmsgCmdOneParam(KL_CMD_STOP_RECORD, 0);
}

// The answers run in the navigation task: they hand the work to the link
// task.
void T_KEELAR_vSaveRecording(void) { KEELAR_vPostSaveAnswer(TRUE); }
void T_KEELAR_vDiscardRecording(void) { KEELAR_vPostSaveAnswer(FALSE); }

void T_KEELAR_vServeSaveAnswer(BOOLEAN bSave) {
  // A local recording is stored or dropped here and then ended. An autopilot recording gets the
  // save command with parameter 1 or 0 instead.
  if (s_bFFrecord) {
    if (bSave) {
      vStoreLocal();
    } else {
      log_me("KEELAR: recording discarded");
    }
    vEndLocal();
  } else {
    T_KEELAR_vSendGmsgCmdOneParam(KL_CMD_SAVE_RECORD, bSave ? 1 : 0);
  }
  T_KEELAR_vPostRecordConfirm();
}

void T_KEELAR_vPostRecordConfirm(void) {
  // The pending action is reset as it is read, so a deferred request runs at most once.
  const U32 e = s_eRecordConfirmation.exchange(POSTREC_JUST_CONFIRM);
  switch (e) {
    case POSTREC_START_RETRAVO:
      T_NAV_TWR_vCreateRetravoSternix(RETRAVO_SPACING_M);
      break;
    case POSTREC_GOTO_STERNIX:
      T_KEELAR_vGotoSternixIndex(s_u32ConfirmIndex, s_u32ConfirmFlags);
      break;
    case POSTREC_GOTO_WAYPOINT:
      T_KEELAR_vGotoWaypointIndex(s_u32ConfirmIndex, s_u32ConfirmFlags);
      break;
    case POSTREC_TRAVEL_ROUTE:
      T_KEELAR_vFollowRouteIndex(s_u32ConfirmIndex, s_u32ConfirmSubIndex, s_u32ConfirmFlags);
      break;
    case POSTREC_START_FTC:
      T_KEELAR_vStartFollowContourData(s_pConfirmContour.load());
      break;
    default:
      break;
  }
  // The contour block is freed after any case, and also when no contour request was pending.
  vReleaseContour();
}

void T_KEELAR_vStartRecord(void) {
  T_KEELAR_vRecord(1);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_KEELAR_vStopRecord(void) {
  T_KEELAR_vRecord(0);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_KEELAR_vStartRetravo(void) {
  // During a recording, the retrace is created only after the save question is answered.
  if (KEELAR_bRecording()) {
    T_KEELAR_vRecordConfirmation(POSTREC_START_RETRAVO, TRUE);
  } else {
    T_NAV_TWR_vCreateRetravoSternix(RETRAVO_SPACING_M);
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

BOOLEAN T_KEELAR_bDeferUntilSaved(KEELAR_DATA_MSG* m) {
  U32 e = POSTREC_JUST_CONFIRM;
  // Only these four requests wait for the save question; FALSE lets the caller handle any other
  // one at once.
  switch (m->eKeelarCmd) {
    case KL_CMD_GOTO_WAYPOINT: e = POSTREC_GOTO_WAYPOINT; break;
    case KL_CMD_GOTO_STERNIX: e = POSTREC_GOTO_STERNIX; break;
    case KL_CMD_GOTO_ROUTE: e = POSTREC_TRAVEL_ROUTE; break;
    case KL_CMD_START_FTC: e = POSTREC_START_FTC; break;
    default: return FALSE;
  }
  // A request kept before is replaced; its contour block is freed.
  vReleaseContour();
  s_u32ConfirmIndex = m->u32ItemIndex;
  s_u32ConfirmSubIndex = m->u32SubIndex;
  s_u32ConfirmFlags = m->u32flags;
  if (e == POSTREC_START_FTC) {
    // The contour block is taken from the message and the message's pointer is cleared, so only
    // vReleaseContour frees it.
    s_pConfirmContour = static_cast<STERNIX*>(m->pMsgData);
    m->pMsgData = nullptr;
  }
  log_me("KEELAR: request %u waits for the save question", (unsigned)m->eKeelarCmd);
  T_KEELAR_vRecordConfirmation(e, TRUE);
  return TRUE;
}

void T_KEELAR_vLocalRecordTick(void) {
  if (!s_bFFrecord) return;
  KEELAR_STERNIX_STATE& t = s_tState;
  // Once the count reaches the table size, the recording stops and the question is asked without a
  // stop command.
  if (s_u32SternixRecordCount > NAV_STERNIX_POINTS - 1) {
    KEELAR_vClearRecordFlag();
    T_KEELAR_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
    return;
  }
  // Without a boat position, nothing is recorded in this tick.
  if (!bBoat(&t.tSternixCurrentPt)) return;
  const F64 metres = dConvertFromInternal(T_NAV_fDistanceBetweenPoints(&t.tSternixCurrentPt, &t.tSternixLastPt),
                                          D_DISTANCE, U_METRES);
  // A point is added only after moving at least 10 m from the last recorded point. For example,
  // 14.7 m adds a point and adds 14 to the distance.
  if (metres < RECORD_SPACING_M) return;
  t.tSternixLastPt = t.tSternixCurrentPt;
  s_u32LocalDistM += (U32)metres;
  U_NAV_KEELAR_vSternixRecordPoint(&t.tSternixCurrentPt);
  ++s_u32SternixRecordCount;
}
