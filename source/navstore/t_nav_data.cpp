// Navigation data records in their file, stream and unit-link forms.
#include "source/navstore/t_nav_data.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "source/common/u_bytes.h"
#include "source/lsvc/lsvc.h"
#include "source/core/ls_sync.h"
#include "source/navstore/t_nav_nvram_flashnand.h"

const char* const NAV_DATA_FOLDER = "TESSIX";
const char* const NAV_DATA_WAYPOINT_FILE = "DATA.QWR";
const char* const NAV_DATA_STERNIX_FILE = "DATA.QIT";
const char* const NAV_DATA_TRACK_EXT = "ZT";

namespace {

// Compared with a waypoint's u8Icon in bIsStayvoWS, together with a name that begins "WS".
constexpr U8 BAD_ICE_HOLE_ICON = 31;

// Writers and readers of the two orders: big-endian fields and those
// written "as held" (little-endian).
struct CODEC_OUT {
  U8* p;
  // Each writer puts one field at p in the chosen order and moves p past it, so successive calls
  // lay fields end to end; the caller must size the buffer for the whole record.
  void be16(U16 v) { BYTE_WRITER w{p, true}; w.u16(v); p += 2; }
  void be32(U32 v) { BYTE_WRITER w{p, true}; w.u32(v); p += 4; }
  void le16(U16 v) { BYTE_WRITER w{p, false}; w.u16(v); p += 2; }
  void le32(U32 v) { BYTE_WRITER w{p, false}; w.u32(v); p += 4; }
  void bept(POINT q) { be32((U32)q.x); be32((U32)q.y); }
  void lept(POINT q) { le32((U32)q.x); le32((U32)q.y); }
  void bytes(const void* s, size_t n) { memcpy(p, s, n); p += n; }
};
struct CODEC_IN {
  const U8* p;
  // p is moved before the value is returned, but the reader was built on the old p, so the value
  // comes from where the field starts.
  U16 be16() { BYTE_READER r{p, true}; p += 2; return r.u16(); }
  U32 be32() { BYTE_READER r{p, true}; p += 4; return r.u32(); }
  U16 le16() { BYTE_READER r{p, false}; p += 2; return r.u16(); }
  U32 le32() { BYTE_READER r{p, false}; p += 4; return r.u32(); }
  POINT bept() { POINT q; q.x = (S32)be32(); q.y = (S32)be32(); return q; }
  POINT lept() { POINT q; q.x = (S32)le32(); q.y = (S32)le32(); return q; }
  void bytes(void* d, size_t n) { memcpy(d, p, n); p += n; }
};

// Accepts every status up to WP_STATUS_MOB plus the two group statuses; any other value makes the
// card reader refuse the slot.
bool bKnownStatus(U8 u8Status) { return u8Status <= WP_STATUS_MOB || u8Status == WP_STATUS_GROUP_HEADER || u8Status == WP_STATUS_GROUP_BODY; }

// ---- waypoint slot, 28 bytes
void vEncodeWaypoint(const WAYPOINT* w, U8* out) {
  CODEC_OUT o{out};
  const U8 u8Status = w->u8Status();
  // The first two bytes go out unchanged, and they carry the status that picks one of the three
  // layouts below; the decoder reads them first for the same reason.
  o.bytes(w, 2);
  if (u8Status == WP_STATUS_GROUP_HEADER) {
    const GROUP_HEADER* g = (const GROUP_HEADER*)w;
    o.be16(g->u16Depth);
    o.be32(g->u32DateTime);
    o.be16(g->u16ParentIndex);
    o.be16(g->u16Reserved1);
    o.be16(g->u16FirstBodyIndex);
    o.be16(g->u16Reserved2);
    o.bytes(g->sName, 12);
  } else if (u8Status == WP_STATUS_GROUP_BODY) {
    const GROUP_BODY* g = (const GROUP_BODY*)w;
    o.be16(g->u16NextIndex);
    for (U16 id : g->u16Item) o.be16(id);
  } else {
    o.be16(w->u16Depth);
    o.be32(w->u32DateTime);
    o.bept(w->pt);
    o.bytes(w->sName, 12);
  }
}
void vDecodeWaypoint(const U8* in, WAYPOINT* w) {
  CODEC_IN i{in};
  // Decoding into a zeroed scratch record leaves any bytes the chosen layout does not fill at
  // zero, and copying it over *w only at the end means a caller never sees a half-built slot.
  WAYPOINT t{};
  i.bytes(&t, 2);
  const U8 u8Status = t.u8Status();
  if (u8Status == WP_STATUS_GROUP_HEADER) {
    GROUP_HEADER* g = (GROUP_HEADER*)&t;
    g->u16Depth = i.be16();
    g->u32DateTime = i.be32();
    g->u16ParentIndex = i.be16();
    g->u16Reserved1 = i.be16();
    g->u16FirstBodyIndex = i.be16();
    g->u16Reserved2 = i.be16();
    i.bytes(g->sName, 12);
  } else if (u8Status == WP_STATUS_GROUP_BODY) {
    GROUP_BODY* g = (GROUP_BODY*)&t;
    g->u16NextIndex = i.be16();
    for (U16& id : g->u16Item) id = i.be16();
  } else {
    t.u16Depth = i.be16();
    t.u32DateTime = i.be32();
    t.pt = i.bept();
    i.bytes(t.sName, 12);
  }
  *w = t;
}

// ---- route, 128 bytes
void vEncodeRoute(const ROUTE* r, U8* out) {
  CODEC_OUT o{out};
  o.be32(r->u32CountBits);
  o.be32(r->u32DateTime);
  o.bytes(r->sName, 20);
  // Only the first n entries are big-endian; the rest go out "as held". With a count of 3, entries
  // 0 to 2 are swapped and every later one is written little-endian.
  const U32 n = std::min<U32>(r->nCount(), NAV_ROUTE_POINTS);
  for (U32 k = 0; k < NAV_ROUTE_POINTS; ++k) k < n ? o.be16(r->anWaypoint[k]) : o.le16(r->anWaypoint[k]);
}
void vDecodeRoute(const U8* in, ROUTE* r) {
  CODEC_IN i{in};
  ROUTE t{};
  t.u32CountBits = i.be32();
  t.u32DateTime = i.be32();
  i.bytes(t.sName, 20);
  // n comes from the count just decoded, so the count must be read before the array for reader and
  // writer to split the entries at the same place.
  const U32 n = std::min<U32>(t.nCount(), NAV_ROUTE_POINTS);
  for (U32 k = 0; k < NAV_ROUTE_POINTS; ++k) t.anWaypoint[k] = k < n ? i.be16() : i.le16();
  *r = t;
}
// In this older form the waypoint array comes before the name, unlike the current route.
void vDecodeRouteV1(const U8* in, ROUTE_V1* r) {
  CODEC_IN i{in};
  ROUTE_V1 t{};
  t.u32CountBits = i.be32();
  t.u32DateTime = i.be32();
  const U32 n = std::min<U32>(t.u32CountBits & RT_COUNT_MASK, NAV_ROUTE_V1_POINTS);
  for (U32 k = 0; k < NAV_ROUTE_V1_POINTS; ++k) t.anWaypoint[k] = k < n ? i.be16() : i.le16();
  i.bytes(t.sName, 20);
  *r = t;
}

// ---- current track, 131072 bytes
void vEncodeTrack(const TRACK* t, U8* out) {
  CODEC_OUT o{out};
  const TRACK_HEADER& h = t->sHeader;
  o.be16(h.u16Count);
  o.be16(h.u16FirstDelta);
  o.be32(h.u32DateTime);
  o.bept(h.ptFirst);
  o.bept(h.ptLast);
  o.bept(h.ptLowerLeft);
  o.bept(h.ptUpperRight);
  o.bytes(h.sName, 20);
  // As with routes, deltas past the count are written little-endian, so the decoder has to split
  // the array at the same min(count, NAV_TRACK_DELTAS).
  const U32 n = std::min<U32>(h.u16Count, NAV_TRACK_DELTAS);
  for (U32 k = 0; k < NAV_TRACK_DELTAS; ++k) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[k];
    if (k < n) {
      o.be16((U16)d.x), o.be16((U16)d.y), o.be16(d.u16Depth);
    } else {
      o.le16((U16)d.x), o.le16((U16)d.y), o.le16(d.u16Depth);
    }
  }
  o.le16(t->u16Reserved);
}
void vDecodeTrack(const U8* in, TRACK* t) {
  CODEC_IN i{in};
  TRACK_HEADER& h = t->sHeader;
  h.u16Count = i.be16();
  h.u16FirstDelta = i.be16();
  h.u32DateTime = i.be32();
  h.ptFirst = i.bept();
  h.ptLast = i.bept();
  h.ptLowerLeft = i.bept();
  h.ptUpperRight = i.bept();
  i.bytes(h.sName, 20);
  const U32 n = std::min<U32>(h.u16Count, NAV_TRACK_DELTAS);
  for (U32 k = 0; k < NAV_TRACK_DELTAS; ++k) {
    TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[k];
    if (k < n) {
      d.x = (S16)i.be16(), d.y = (S16)i.be16(), d.u16Depth = i.be16();
    } else {
      d.x = (S16)i.le16(), d.y = (S16)i.le16(), d.u16Depth = i.le16();
    }
  }
  t->u16Reserved = i.le16();
}
template <U32 N>
void vDecodeOldTrack(const U8* in, TRACK_OLD<N>* t) {
  CODEC_IN i{in};
  t->u16Count = i.be16();
  t->u16FirstDelta = i.be16();
  t->u32DateTime = i.be32();
  t->ptFirst = i.bept();
  t->ptLast = i.bept();
  const U32 n = std::min<U32>(t->u16Count, N);
  for (U32 k = 0; k < N; ++k) {
    if (k < n) {
      t->aDelta[k].x = (S16)i.be16(), t->aDelta[k].y = (S16)i.be16();
    } else {
      t->aDelta[k].x = (S16)i.le16(), t->aDelta[k].y = (S16)i.le16();
    }
  }
  i.bytes(t->sName, 20);
}

// ---- recorded autopilot track, 3072 bytes
void vEncodeSternix(const STERNIX* s, U8* out) {
  CODEC_OUT o{out};
  const STERNIX_HEADER& h = s->tHeader;
  o.be32(h.nCount);
  o.be32(h.u32DateTime);
  o.bytes(h.sName, 12);
  o.le32(h.pad1);
  o.le32(h.u32Flags);
  o.be32(h.u32TotalLengthFt);
  o.be32(h.u32DateTimeLastUsed);
  o.be32(h.u32Visible);
  o.be32(h.u32Style);
  o.be32(h.u32Color);
  o.bept(h.ptLowerLeft);
  o.bept(h.ptUpperRight);
  // The 64-bit UID goes out as two big-endian words, high word first.
  o.be32((U32)(h.u64UID >> 32));
  o.be32((U32)h.u64UID);
  o.be32(h.u32LastModifiedTimeNDate);
  o.le32(h.u32DisplayedOnChart);
  // Three zero words are written where the decoder reads u32ClosestTP, u32ClosestDTG and
  // u32ClosestBRG, so those header values are never carried into the file.
  o.be32(0), o.be32(0), o.be32(0);
  o.le32(h.u32MMCToSternixId);
  o.lept(h.ptOriginPt);
  o.le32(h.u32PointsHash);
  o.bytes(h.pad, sizeof h.pad);
  const U32 n = std::min<U32>(h.nCount, NAV_STERNIX_POINTS);
  for (U32 k = 0; k < NAV_STERNIX_POINTS; ++k) k < n ? o.bept(s->aTrackPoints[k]) : o.lept(s->aTrackPoints[k]);
}
void vDecodeSternix(const U8* in, STERNIX* s) {
  CODEC_IN i{in};
  STERNIX_HEADER& h = s->tHeader;
  h.nCount = i.be32();
  h.u32DateTime = i.be32();
  i.bytes(h.sName, 12);
  h.pad1 = i.le32();
  h.u32Flags = i.le32();
  h.u32TotalLengthFt = i.be32();
  h.u32DateTimeLastUsed = i.be32();
  h.u32Visible = i.be32();
  h.u32Style = i.be32();
  h.u32Color = i.be32();
  h.ptLowerLeft = i.bept();
  h.ptUpperRight = i.bept();
  // The high half is read in its own statement, so it is certain to be taken before the low half.
  const U64 hi = i.be32();
  h.u64UID = hi << 32 | i.be32();
  h.u32LastModifiedTimeNDate = i.be32();
  h.u32DisplayedOnChart = i.le32();
  h.u32ClosestTP = i.be32();
  h.u32ClosestDTG = i.be32();
  h.u32ClosestBRG = i.be32();
  h.u32MMCToSternixId = i.le32();
  h.ptOriginPt = i.lept();
  h.u32PointsHash = i.le32();
  i.bytes(h.pad, sizeof h.pad);
  const U32 n = std::min<U32>(h.nCount, NAV_STERNIX_POINTS);
  for (U32 k = 0; k < NAV_STERNIX_POINTS; ++k) s->aTrackPoints[k] = k < n ? i.bept() : i.lept();
}

// Encodes into a scratch copy and puts it back over the record.
template <typename T, typename F>
void vInPlace(void* pv, F f) {
  // The encoders and decoders read and write at different offsets in the same buffer, so working
  // directly on it would overwrite fields before they were read. The source is copied first, and
  // pv must hold at least sizeof(T) bytes.
  std::vector<U8> in((const U8*)pv, (const U8*)pv + sizeof(T));
  f(in.data(), pv);
}

void vHeaderFromFile(NAV_DATA_STRUCTURE_HEADER* h) {
  U8 b[8];
  // Type and version are single bytes and u16Reserved is left as read, so only the two 16-bit
  // fields at offset 2 are swapped.
  memcpy(b, h, 8);
  CODEC_IN i{b + 2};
  h->u16Size = i.be16();
  h->u16Index = i.be16();
}
void vHeaderToFile(NAV_DATA_STRUCTURE_HEADER* h) {
  U8 b[8];
  memcpy(b, h, 8);
  // Run after the record has been encoded; it rewrites the size and index big-endian and copies
  // the header back over itself.
  CODEC_OUT o{b + 2};
  o.be16(h->u16Size);
  o.be16(h->u16Index);
  memcpy(h, b, 8);
}

// The counts and status an untrusted record may carry, read from its file
// form before it is converted.
bool bFileRecordSound(U8 u8Type, U8 u8Version, const U8* p) {
  // p is the record body still in file form, so the counts are read big-endian here, before any
  // conversion trusts them.
  CODEC_IN i{p};
  switch (u8Type) {
    case NAV_DATA_TRACK: {
      const U16 u16Count = i.be16(), u16First = i.be16();
      // Version 1 or lower caps at 699 deltas and version 2 at 1999. With version 2, a count of
      // 2000 passes and 2001 is refused; the first delta must index inside the array.
      const U32 cap = u8Version <= 1 ? NAV_TRACK_V1_DELTAS : u8Version == 2 ? NAV_TRACK_V2_DELTAS : NAV_TRACK_DELTAS;
      if (u16Count > cap + 1 || u16First >= cap) {
        log_me("NAV_DATA: track of %u points from %u refused", (unsigned)u16Count, (unsigned)u16First);
        return false;
      }
      return true;
    }
    case NAV_DATA_WAYPOINT:
      if (!bKnownStatus((U8)(p[0] & WP_STATUS_MASK))) {
        log_me("NAV_DATA: waypoint slot of status %u refused", (unsigned)(p[0] & WP_STATUS_MASK));
        return false;
      }
      return true;
    case NAV_DATA_ROUTE: {
      const U32 n = i.be32() & RT_COUNT_MASK;
      // Routes of version 2 or lower hold 20 points. For example, a version-2 route with a count
      // of 21 is refused.
      const U32 cap = u8Version <= 2 ? NAV_ROUTE_V1_POINTS : NAV_ROUTE_POINTS;
      if (n > cap) {
        log_me("NAV_DATA: route of %u points refused", (unsigned)n);
        return false;
      }
      return true;
    }
    case NAV_DATA_STERNIX: {
      const U32 n = i.be32();
      if (n > NAV_STERNIX_POINTS) {
        log_me("NAV_DATA: recorded track of %u points refused", (unsigned)n);
        return false;
      }
      return true;
    }
  }
  // An unknown kind is never sound, so the caller refuses it.
  return false;
}

bool bIsStayvoWS(const WAYPOINT* w) {
  return w->u8Icon == BAD_ICE_HOLE_ICON && w->sName[0] == 'W' && w->sName[1] == 'S';
}

template <U32 N>
void vConvertOldTrack(const TRACK_OLD<N>* pOld, TRACK* pNew) {
  TRACK_HEADER& h = pNew->sHeader;
  h.ptFirst = h.ptLowerLeft = h.ptUpperRight = pOld->ptFirst;
  h.ptLast = pOld->ptLast;
  h.u32DateTime = pOld->u32DateTime;
  h.u16Count = pOld->u16Count;
  memcpy(h.sName, pOld->sName, 20);
  h.u16FirstDelta = 0;
  const U32 n = std::min<U32>(pOld->u16Count, N);
  // Old tracks keep their deltas as a ring that starts at u16FirstDelta. Here they are unrolled so
  // the new track starts at delta 0. With N = 699, a first delta of 698 and a count of 3, old
  // entries 698, 0 and 1 become new entries 0, 1 and 2.
  U32 j = pOld->u16FirstDelta % N;
  S32 x = pOld->ptFirst.x, y = pOld->ptFirst.y;
  for (U32 k = 0; k < n; ++k) {
    const TRACK_DELTA_PAIR d = pOld->aDelta[j];
    j = j + 1 == N ? 0 : j + 1;
    pNew->aDelta[k] = TRACK_DELTA_DEPTH_TRIPLE{d.x, d.y, 0};
    x += d.x;
    // The running position is rebuilt from the deltas only to grow the bounding box, which starts
    // at ptFirst. y is held within ±15433198, and x is shifted by 40076600 once it passes
    // ±20038300.
    y = std::clamp<S32>(y + d.y, -15433198, 15433198);
    if (x > 20038300) x -= 40076600;
    if (x < -20038300) x += 40076600;
    h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, x);
    h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, y);
    h.ptUpperRight.x = std::max(h.ptUpperRight.x, x);
    h.ptUpperRight.y = std::max(h.ptUpperRight.y, y);
  }
}

// Lazily allocated, with one byte per waypoint slot holding the highest flash-file version seen
// for it. vRewriteFlaggedWaypoints reads it and frees it.
U8* s_u8RewriteWaypointFlags = nullptr;

}  // namespace

void vConvertV2ToV3Track(const TRACK_V2* pOld, TRACK* pNew) { vConvertOldTrack(pOld, pNew); }
void vConvertV1ToV3Track(const TRACK_V1* pOld, TRACK* pNew) { vConvertOldTrack(pOld, pNew); }

void T_NAV_DATA_vHostToBigEndian(void* pv) {
  NAV_DATA_STRUCTURE_HEADER* h = (NAV_DATA_STRUCTURE_HEADER*)pv;
  // The record follows the 8-byte header. A kind not listed gets only its header converted.
  void* r = (U8*)pv + NAV_DATA_HEADER_SIZE;
  switch (h->u8Type) {
    case NAV_DATA_TRACK: vInPlace<TRACK>(r, [](const U8* in, void* out) { vEncodeTrack((const TRACK*)in, (U8*)out); }); break;
    case NAV_DATA_WAYPOINT: vInPlace<WAYPOINT>(r, [](const U8* in, void* out) { vEncodeWaypoint((const WAYPOINT*)in, (U8*)out); }); break;
    case NAV_DATA_ROUTE: vInPlace<ROUTE>(r, [](const U8* in, void* out) { vEncodeRoute((const ROUTE*)in, (U8*)out); }); break;
    case NAV_DATA_STERNIX: vInPlace<STERNIX>(r, [](const U8* in, void* out) { vEncodeSternix((const STERNIX*)in, (U8*)out); }); break;
    default: break;
  }
  // u8Type was read before this call; as a single byte it is unaffected by the swap.
  vHeaderToFile(h);
}

void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* h, void* r) {
  // The header is converted first because its version chooses the record layout, and the soundness
  // check reads the body before it is decoded.
  vHeaderFromFile(h);
  const U8 v = h->u8Version;
  bool bTaken = bFileRecordSound(h->u8Type, v, (const U8*)r);
  if (bTaken) {
    switch (h->u8Type) {
      case NAV_DATA_TRACK:
        if (v <= 1) {
          vInPlace<TRACK_V1>(r, [](const U8* in, void* out) { vDecodeOldTrack(in, (TRACK_V1*)out); });
        } else if (v == 2) {
          vInPlace<TRACK_V2>(r, [](const U8* in, void* out) { vDecodeOldTrack(in, (TRACK_V2*)out); });
        } else if (v == 3) {
          vInPlace<TRACK>(r, [](const U8* in, void* out) { vDecodeTrack(in, (TRACK*)out); });
        } else {
          bTaken = false;
        }
        break;
      case NAV_DATA_WAYPOINT:
        if (v <= 3) vInPlace<WAYPOINT>(r, [](const U8* in, void* out) { vDecodeWaypoint(in, (WAYPOINT*)out); });
        else bTaken = false;
        break;
      case NAV_DATA_ROUTE:
        if (v <= 2) vInPlace<ROUTE_V1>(r, [](const U8* in, void* out) { vDecodeRouteV1(in, (ROUTE_V1*)out); });
        else if (v == 3) vInPlace<ROUTE>(r, [](const U8* in, void* out) { vDecodeRoute(in, (ROUTE*)out); });
        else bTaken = false;
        break;
      case NAV_DATA_STERNIX:
        if (v == 1) vInPlace<STERNIX>(r, [](const U8* in, void* out) { vDecodeSternix(in, (STERNIX*)out); });
        else bTaken = false;
        break;
      default: bTaken = false; break;
    }
  }
  // A type of 0 is the refusal signal that T_NAV_DATA_pvReadItem and other callers test for.
  if (!bTaken) h->u8Type = 0;
}

void T_NAV_DATA_vGNDHostToBigEndian(U8 u8Type, void* r) {
  if (u8Type == NAV_DATA_WAYPOINT) {
    // A free slot is left as it is, so its bytes cross the link unconverted in both directions.
    if (((const WAYPOINT*)r)->u8Status() == WP_STATUS_FREE) return;
    vInPlace<WAYPOINT>(r, [](const U8* in, void* out) { vEncodeWaypoint((const WAYPOINT*)in, (U8*)out); });
  } else if (u8Type == NAV_DATA_ROUTE) {
    vInPlace<ROUTE>(r, [](const U8* in, void* out) { vEncodeRoute((const ROUTE*)in, (U8*)out); });
  }
}

void T_NAV_DATA_vGNDBigEndianToHost(U8 /*u8Version*/, U8 u8Type, void* r) {
  if (u8Type == NAV_DATA_WAYPOINT) {
    // This tests the masked raw first byte, because the slot is still in link form and u8Status()
    // would read a record not yet decoded.
    if ((((const U8*)r)[0] & WP_STATUS_MASK) == WP_STATUS_FREE) return;
    vInPlace<WAYPOINT>(r, [](const U8* in, void* out) { vDecodeWaypoint(in, (WAYPOINT*)out); });
  } else if (u8Type == NAV_DATA_ROUTE) {
    vInPlace<ROUTE>(r, [](const U8* in, void* out) { vDecodeRoute(in, (ROUTE*)out); });
  }
}

namespace {

// Reset at the start of each T_NAV_DATA_pvReadItem and read back through
// T_NAV_DATA_bLastItemRefused.
BOOLEAN s_bLastItemRefused = FALSE;

// A whole record was read and cannot be taken (its counts or status, traced
// by the check): freed, the caller may go on with the next record.
void* pvRefuse(void* p) {
  if (p != nullptr) H_MEMORY_vFree(p);
  s_bLastItemRefused = TRUE;
  return nullptr;
}

}  // namespace

BOOLEAN T_NAV_DATA_bLastItemRefused(void) { return s_bLastItemRefused; }

void* T_NAV_DATA_pvReadItem(FILE* f, NAV_DATA_STRUCTURE_HEADER* h) {
  s_bLastItemRefused = FALSE;
  U8 b[4];
  memcpy(b, h, 4);
  // The header is still in file form at this point, so the size is assembled from bytes 2 and 3 as
  // big-endian.
  const U16 u16Size = (U16)(b[2] << 8 | b[3]);
  S64 L;
  // A size of 0 marks a current track, whose length is taken from the file instead. For example, a
  // file of 8 + sizeof(TRACK) bytes gives L = sizeof(TRACK).
  if (u16Size == 0) {
    const U32 u32File = FS_GetFileSize(f);
    if (u32File == 0xFFFFFFFFu) return nullptr;
    L = (S64)u32File - 8;
  } else {
    L = (S64)u16Size - 8;
  }
  // Kind and version are saved before conversion, because T_NAV_DATA_vBigEndianToHost may set
  // u8Type to 0.
  const U8 k = h->u8Type, v = h->u8Version;
  size_t n = 0;
  // A version-2 track of size 8048 gives L = 8040, which is sizeof(TRACK_V2). It is decoded in a
  // static buffer and then widened into a newly allocated current TRACK.
  if (k == NAV_DATA_TRACK && v == 2 && L == (S64)sizeof(TRACK_V2)) {
    static TRACK_V2 s_TrackV2;
    if (fread(&s_TrackV2, 1, sizeof s_TrackV2, f) != sizeof s_TrackV2) return nullptr;
    T_NAV_DATA_vBigEndianToHost(h, &s_TrackV2);
    if (h->u8Type == 0) return pvRefuse(nullptr);
    TRACK* pNew = (TRACK*)H_MEMORY_pvMalloc(sizeof(TRACK));
    if (pNew == nullptr) return nullptr;
    memset(pNew, 0, sizeof(TRACK));
    vConvertV2ToV3Track(&s_TrackV2, pNew);
    return pNew;
  }
  if (k == NAV_DATA_TRACK && v == 3 && u16Size == 0 && L == (S64)sizeof(TRACK)) n = sizeof(TRACK);
  else if (k == NAV_DATA_WAYPOINT && (v == 2 || v == 3) && L == 28) n = 28;
  else if (k == NAV_DATA_ROUTE && v == 3 && L == 128) n = 128;
  else if (k == NAV_DATA_STERNIX && v == 1 && L == 3072) n = 3072;
  // A kind, version or length not listed returns null with the refusal flag left FALSE, just as a
  // short read does.
  if (n == 0) return nullptr;
  void* p = H_MEMORY_pvMalloc(n);
  if (p == nullptr) return nullptr;
  if (fread(p, 1, n, f) != n) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  T_NAV_DATA_vBigEndianToHost(h, p);
  if (h->u8Type == 0) return pvRefuse(p);
  // Version-2 waypoints are raised to version 3 in the header, and a "WS" slot with the old icon
  // gets KEELAR_STAYVO_ICON.
  if (k == NAV_DATA_WAYPOINT && v == 2) {
    h->u8Version = 3;
    WAYPOINT* w = (WAYPOINT*)p;
    if (bIsStayvoWS(w)) w->u8Icon = KEELAR_STAYVO_ICON;
  }
  return p;
}

S32 T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDst, void* pvDst, const void* pvSrc) {
  const NAV_DATA_STRUCTURE_HEADER* s = (const NAV_DATA_STRUCTURE_HEADER*)pvSrc;
  const void* r = (const U8*)pvSrc + NAV_DATA_HEADER_SIZE;
  S32 nSize = 0;
  U8 u8Version = 0;
  switch (s->u8Type) {
    case NAV_DATA_WAYPOINT:
      // The source is host order and pvDst must hold a whole current record; for an unknown kind
      // nothing is written to it.
      memcpy(pvDst, r, sizeof(WAYPOINT));
      nSize = NAV_DATA_WAYPOINT_SIZE, u8Version = 3;
      break;
    case NAV_DATA_ROUTE:
      if (s->u8Version > 2) {
        memcpy(pvDst, r, sizeof(ROUTE));
      } else {
        ROUTE_V1 o;
        memcpy(&o, r, sizeof o);
        ROUTE* d = (ROUTE*)pvDst;
        // A version-2-or-older route is widened: its 20 points are kept, the remaining entries are
        // zeroed, and the count is carried over through vSetCount.
        d->vSetCount(o.u32CountBits & RT_COUNT_MASK);
        d->u32DateTime = o.u32DateTime;
        memcpy(d->sName, o.sName, 20);
        for (U32 k = 0; k < NAV_ROUTE_POINTS; ++k) d->anWaypoint[k] = k < NAV_ROUTE_V1_POINTS ? o.anWaypoint[k] : 0;
      }
      nSize = NAV_DATA_ROUTE_SIZE, u8Version = 3;
      break;
    case NAV_DATA_TRACK:
      if (s->u8Version <= 1) vConvertV1ToV3Track((const TRACK_V1*)r, (TRACK*)pvDst);
      else if (s->u8Version == 2) vConvertV2ToV3Track((const TRACK_V2*)r, (TRACK*)pvDst);
      else memcpy(pvDst, r, sizeof(TRACK));
      // The size is 0 for every track version, matching the file form where a current track's
      // length comes from the file.
      nSize = 0, u8Version = 3;
      break;
    default: break;
  }
  // pDst may be null when only the record is wanted; otherwise an unknown kind gets version 0 and
  // size 0.
  if (pDst != nullptr) {
    pDst->u8Type = s->u8Type;
    pDst->u8Version = u8Version;
    pDst->u16Size = (U16)nSize;
    pDst->u16Index = s->u16Index;
    pDst->u16Reserved = s->u16Reserved;
  }
  return nSize;
}

void T_NAV_DATA_vFixBadStayvoIcon(U16 u16Slot, U32 u32FileVersion, WAYPOINT* w) {
  if (u16Slot >= NAV_WAYPOINTS) return;
  if (s_u8RewriteWaypointFlags == nullptr) {
    s_u8RewriteWaypointFlags = (U8*)H_MEMORY_pvMalloc(NAV_WAYPOINTS);
    // If the flag table cannot be allocated, the function returns before the icon check as well.
    if (s_u8RewriteWaypointFlags == nullptr) return;
    memset(s_u8RewriteWaypointFlags, 0, NAV_WAYPOINTS);
  }
  // The icon is fixed only for non-free "WS" slots from a version-2 file.
  if (u32FileVersion == 2 && w->u8Status() != WP_STATUS_FREE && bIsStayvoWS(w)) w->u8Icon = KEELAR_STAYVO_ICON;
  // The highest file version seen for a slot is kept, so a slot met in files of versions 2 and 3
  // keeps 3.
  if (s_u8RewriteWaypointFlags[u16Slot] < u32FileVersion) s_u8RewriteWaypointFlags[u16Slot] = (U8)u32FileVersion;
}

void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pTable) {
  if (s_u8RewriteWaypointFlags == nullptr) return;
  for (U16 k = 0; k < NAV_WAYPOINTS; ++k) {
    const U8 f = s_u8RewriteWaypointFlags[k];
    const U8 st = pTable[k].u8Status();
    // Slots never seen (flag 0), already current (flag 3), free or temporary are skipped; any
    // other slot is saved back to flash. pTable must hold NAV_WAYPOINTS entries.
    if (f != 0 && f != 3 && st != WP_STATUS_FREE && st != WP_STATUS_TEMPORARY) T_NAV_NVRAM_vSaveWaypoint(&pTable[k], k, 1);
  }
  // The table is freed and cleared, so the next T_NAV_DATA_vFixBadStayvoIcon starts a fresh one.
  H_MEMORY_vFree(s_u8RewriteWaypointFlags);
  s_u8RewriteWaypointFlags = nullptr;
}
