// Port queries by name, service, main port, area and distance.
#include "source/chartsvc/bp_query.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "source/chartengine/ut_util.h"
#include "source/chartsvc/bp_read.h"
#include "source/chartsvc/bp_site.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"

using namespace bp;

namespace {

// Bounds every name buffer here at 50 characters plus the terminator; a search text longer than
// this can match no record and is rejected with BP_NO_NAME before any table is read.
constexpr S32 kMaxName = 50;

// Clamps a caller's capacity into 0..limit: with a limit of 50, −3 becomes 0, 80 becomes 50 and 20
// stays 20. A result of 0 makes the name, main-port and area queries return BP_CONTINUE without
// reading anything.
S32 Limit(S32 capacity, S32 limit) { return capacity < 0 ? 0 : capacity > limit ? limit : capacity; }

// The first n bytes of the name of the name-index record at address
// (fewer when it ends before), terminated.
U32 NameAt(BPTABLE* t, U32 record, S32 n, char* out) {
  // The record holds the name's offset from the table's start. The sum is formed in 64 bits so
  // that a large offset cannot wrap round below EndOfTabAddr and slip past the check that follows.
  const U64 name = (U64)t->NameIndTab.BeginOfTabAddr + Long(t->ChartId, record);
  out[0] = '\0';
  if (name >= t->NameIndTab.EndOfTabAddr) {
    log_me("port services: chart %d: name of the record at %u outside its table", t->ChartId, record);
    return BP_ERR_OUT_OF_TABLE;
  }
  // The length n + 1 leaves room for n characters and the terminator, so out must hold at least n
  // + 1 bytes, as the kMaxName + 1 buffers of the callers do.
  Text(t->ChartId, t->NameIndTab, (U32)name, out, n + 1);
  return BP_SUCCESS;
}

// The port code of the name-index record at address.
U32 CodeAt(BPTABLE* t, U32 record, U32 field, S32* code) {
  // The field is a byte offset inside the record: callers pass 8 for the site's own reference and
  // 4 for its main port's. CodeOfOffset turns the stored value into a port code, and 0 is treated
  // as a damaged record.
  const U32 offset = Long(t->ChartId, record + field);
  *code = CodeOfOffset(t, offset);
  if (*code != 0) return BP_SUCCESS;
  log_me("port services: chart %d: record at %u names no site (%u)", t->ChartId, record, offset);
  return BP_ERR_OUT_OF_TABLE;
}

// A range inside a table's records: both ends on record boundaries.
bool RangeInside(const INFOTABLE& table, const BP_RANGE& r, bool lastIncluded) {
  // Record addresses start after a kHeader-byte header. The end is formed in 64 bits so that
  // recordsize × nrecords cannot wrap.
  const U32 first = table.BeginOfTabAddr + kHeader, size = table.recordsize;
  const U64 end = (U64)first + (U64)size * table.nrecords;
  // Testing size first keeps the modulo from dividing by zero on an empty record size, and both
  // ends must land exactly on a record's first byte.
  if (size == 0 || r.Start < first || (r.Start - first) % size != 0 || r.End < first || (r.End - first) % size != 0)
    return false;
  // With lastIncluded, End is the address of the last record itself and must lie inside the table;
  // otherwise End is one past the last record taken, may equal the table's end, and must not
  // precede Start.
  return lastIncluded ? (U64)r.End < end : (U64)r.End <= end && r.Start <= r.End;
}

// Returns false and drops the code once the buffer holds BP_BUFFER_SIZE codes, so a result never
// overruns Buff.
bool Store(BUFFER* b, S32 code) {
  if (b->Count >= BP_BUFFER_SIZE) return false;
  b->Buff[b->Count++] = code;
  return true;
}

// The binary search for a name of len characters among records low to
// high (first + i × size): the probe (low + high + 1) / 2, then back over
// the records, not before low, with exactly the probe's first bytes.
// *found is the earliest such record; BP_NO_NAME when none matches.
U32 FindName(BPTABLE* t, const char* name, S32 len, U32 first, S32 low, S32 high, S32* found) {
  // Indices are relative to first, so the same search serves an address range (ReadPortsForName)
  // and the whole index (SearchNames).
  const U32 size = t->NameIndTab.recordsize;
  char probe[kMaxName + 1], previous[kMaxName + 1];
  S32 lo = low, hi = high, hit = -1;
  while (lo <= hi) {
    // Rounding the probe up makes lo 0, hi 3 probe record 2. Comparing only len characters makes a
    // record match when its name begins with the text, so several adjacent records may match.
    const S32 mid = (lo + hi + 1) / 2;
    const U32 s = NameAt(t, first + (U32)mid * size, len, probe);
    if (s != BP_SUCCESS) return s;
    const S32 c = ut_strnicmp(name, probe, len);
    if (c == 0) {
      hit = mid;
      break;
    }
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  if (hit < 0) return BP_NO_NAME;
  // The binary search can land anywhere inside a run of matching names; stepping back to the
  // earliest one keeps results in name order. The walk compares bytes exactly, so a neighbour that
  // differs only in case ends it.
  while (hit > low) {
    const U32 s = NameAt(t, first + (U32)(hit - 1) * size, len, previous);
    if (s != BP_SUCCESS) return s;
    if (strcmp(previous, probe) != 0) break;
    hit--;
  }
  *found = hit;
  return BP_SUCCESS;
}

// The forward name search over a range of the name index.
U32 ReadPortsForName(BPTABLE* t, const char* name, S32 mode, BP_RANGE* range, BUFFER* buffer, S32 capacity) {
  // Bounding strnlen at kMaxName + 1 reads at most 51 bytes of the caller's text yet still tells
  // an over-long name apart.
  const S32 len = (S32)strnlen(name, kMaxName + 1);
  if (len > kMaxName) return BP_NO_NAME;
  const U32 size = t->NameIndTab.recordsize;
  if (!RangeInside(t->NameIndTab, *range, false)) return BP_ERR_OUT_OF_TABLE;
  // End is exclusive, so this is the number of records still to scan.
  const S32 count = (S32)((range->End - range->Start) / size);
  S32 start = 0;
  char probe[kMaxName + 1];
  // An empty text skips the search and the name check below, so every record of the range is a
  // candidate.
  if (len > 0) {
    const U32 s = FindName(t, name, len, range->Start, 0, count - 1, &start);
    if (s != BP_SUCCESS) return s;
  }
  bool stored = false;
  U32 at = range->Start + (U32)start * size;
  for (; at < range->End; at += size) {
    if (len > 0) {
      const U32 s = NameAt(t, at, len, probe);
      if (s != BP_SUCCESS) return s;
      if (ut_strnicmp(probe, name, len) != 0) break;
    }
    S32 code = 0;
    bool pass = false;
    U32 s = CodeAt(t, at, 8, &code);
    if (s == BP_SUCCESS) s = SitePasses(t, code, &pass);
    if (s != BP_SUCCESS) return s;
    // A code is kept only when the site passes the filters and the buffer has room. Once capacity
    // is reached, Start moves past this record so the next call without a new search resumes at
    // the following one.
    if (pass && Store(buffer, code)) {
      stored = true;
      if (buffer->Count >= capacity) {
        range->Start = at + size;
        return BP_CONTINUE;
      }
    }
    // Mode 1 examines only the first matching record, whether or not it passes, and leaves Start
    // after it.
    if (mode == 1) {
      at += size;
      break;
    }
  }
  // Start now marks the first record whose name no longer matched, or End, so a further call finds
  // nothing more. BP_FILTERED means only that nothing was stored.
  range->Start = at;
  return stored ? BP_SUCCESS : BP_FILTERED;
}

// Whether the site with that code offers the item (kind 1) or group.
U32 Offers(BPTABLE* t, S32 code, S32 kind, S32 service, bool* offers) {
  S32 yes = 0;
  const U32 header = SiteHeader(t, code);
  // Any kind other than BP_KIND_ITEM is taken as a group number.
  const U32 s = kind == BP_KIND_ITEM ? bp_PortSupportItem(t, header, service, &yes)
                                     : bp_PortSupportGroup(t, header, service, &yes);
  *offers = yes != 0;
  return s;
}

// One page of the passing names from the walk (forwards or backwards),
// restricted to a service when kind is not negative.
U32 ScanNames(BPTABLE* t, bool forwards, S32 kind, S32 service, BUFFER* buffer, S32 capacity) {
  WALKINFOTABLE* w = &t->WalkNameInd;
  const S32 n = (S32)t->NameIndTab.nrecords;
  std::vector<S32> codes;
  // Begins at NextIdx going forwards or PrevIdx going backwards. When that index is outside 0..n−1
  // no record is read and last keeps the starting value.
  S32 i = forwards ? w->NextIdx : w->PrevIdx, last = i;
  // Stops at either end of the index or once capacity codes are collected; codes are gathered
  // locally first so that a backward page can be reversed.
  for (; i >= 0 && i < n && (S32)codes.size() < capacity; i += forwards ? 1 : -1) {
    last = i;
    bool pass = false;
    S32 code = 0;
    U32 s = NameRecordPasses(t, i, &pass, &code);
    if (s != BP_SUCCESS) return s;
    if (pass && kind >= 0) {
      s = Offers(t, code, kind, service, &pass);
      if (s != BP_SUCCESS) return s;
    }
    if (pass) codes.push_back(code);
  }
  // The walk is set to the last record examined, not the last one kept.
  const U32 s = forwards ? bp_SetNameNextIdx(t, last, w) : bp_SetNamePrevIdx(t, last, w);
  if (s != BP_SUCCESS) return s;
  // A backward scan meets the names in descending order; reversing puts the page in name order
  // like a forward one.
  if (!forwards) std::reverse(codes.begin(), codes.end());
  for (S32 code : codes) Store(buffer, code);
  return codes.empty() ? BP_NO_NAME : BP_SUCCESS;
}

U32 Page(BPTABLE* t, S32 direction, S32 kind, S32 service, BUFFER* buffer, S32 capacity) {
  buffer->Count = 0;
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  // Directions 4 and above return success with the just-emptied buffer.
  if (direction >= 4) return BP_SUCCESS;
  const S32 cap = Limit(capacity, BP_BUFFER_SIZE);
  return Checked(t, [&]() -> U32 {
    WALKINFOTABLE* w = &t->WalkNameInd;
    U32 s = BP_SUCCESS;
    if (direction == 0 || direction == 1) {
      // Directions 0 and 1 restart at the two ends of the walk. 2 and 3 first set the opposite end
      // from the current position, and only 0 and 2 then scan forwards.
      w->NextIdx = w->FirstIdx;
      w->PrevIdx = w->LastIdx;
    } else if (direction == 2) {
      s = bp_SetNamePrevIdx(t, w->NextIdx, w);
    } else {
      s = bp_SetNameNextIdx(t, w->PrevIdx, w);
    }
    if (s != BP_SUCCESS) return s;
    return ScanNames(t, direction == 0 || direction == 2, kind, service, buffer, cap);
  });
}

// The name search of a walk over name-index records [low, high), forwards
// or backwards: the matching run is found as by the range search (the
// backward search starts at the run's last record and collects towards its
// start). *stop is the last record examined whose name matched (low − 1 or
// high when none did) and *first the first record stored (−1 for none).
U32 SearchNames(BPTABLE* t, const char* name, S32 mode, S32 low, S32 high, bool forwards, BUFFER* buffer,
                S32 capacity, S32* stop, S32* first) {
  const S32 len = (S32)strnlen(name, kMaxName + 1);
  const U32 size = t->NameIndTab.recordsize;
  const U32 base = t->NameIndTab.BeginOfTabAddr + kHeader;
  auto at = [&](S32 i) { return base + (U32)i * size; };
  char probe[kMaxName + 1], previous[kMaxName + 1];
  *first = -1;
  *stop = forwards ? low - 1 : high;
  if (low >= high) return BP_NO_NAME;
  // Without a text a forward search starts at low and a backward one at high − 1.
  S32 start = forwards ? low : high - 1;
  if (len > 0) {
    S32 found = -1;
    // Example: names at records 3 to 6 begin with the text, low 0, high 10. The search returns 3;
    // a backward search then advances to 6 and collects 6, 5, 4, 3, stopping at record 2.
    const U32 s = FindName(t, name, len, base, low, high - 1, &found);
    if (s != BP_SUCCESS) return s;
    if (!forwards) {
      // On to the last record of the matching run.
      while (found + 1 < high) {
        const U32 r = NameAt(t, at(found + 1), len, previous);
        if (r != BP_SUCCESS) return r;
        if (ut_strnicmp(previous, name, len) != 0) break;
        found++;
      }
    }
    start = found;
  }
  std::vector<S32> codes;
  U32 result = BP_SUCCESS;
  for (S32 i = start; i >= low && i < high; i += forwards ? 1 : -1) {
    if (len > 0) {
      const U32 s = NameAt(t, at(i), len, probe);
      if (s != BP_SUCCESS) return s;
      if (ut_strnicmp(probe, name, len) != 0) break;
    }
    *stop = i;
    bool pass = false;
    S32 code = 0;
    const U32 s = NameRecordPasses(t, i, &pass, &code);
    if (s != BP_SUCCESS) return s;
    if (pass) {
      if (*first < 0) *first = i;
      codes.push_back(code);
      // Reaching capacity ends the search with BP_CONTINUE; *stop then points at the record just
      // stored.
      if ((S32)codes.size() >= capacity) {
        result = BP_CONTINUE;
        break;
      }
    }
    // Mode 1 ends after the first matching record, as in the range search.
    if (mode == 1) break;
  }
  if (!forwards) std::reverse(codes.begin(), codes.end());
  for (S32 code : codes) Store(buffer, code);
  if (result == BP_CONTINUE) return result;
  return codes.empty() ? BP_FILTERED : BP_SUCCESS;
}

// The distance queries: rhumb (nautical miles) or planar (squared metres);
// by service when kind is not negative.
U32 Closest(BPTABLE* t, S32 x, S32 y, bool planar, S32 kind, S32 service, BUFFER* buffer, S32 capacity) {
  buffer->Count = 0;
  if (!Present(t->SiteDataTab) || !Present(t->GeoIndTab)) return BP_NO_SITE_TABLES;
  const S32 cap = Limit(capacity, BP_MAX_DISTANCE_RESULTS);
  return Checked(t, [&]() -> U32 {
    struct Slot {
      double distance;
      S32 code;
    };
    // Starting value of every empty slot: a site whose distance is not below it never enters the
    // list.
    const double far = planar ? (double)NV_WORLD_WIDTH * NV_WORLD_WIDTH : 10800.0;
    Slot list[BP_MAX_DISTANCE_RESULTS];
    for (S32 i = 0; i < cap; i++) list[i] = {far, 0};
    S32 found = 0;
    const POINT here{x, y};
    // Geographic records are numbered from 1 and hold x at offset 0, y at offset 4 and the site
    // reference at offset 8.
    for (U32 n = 1; n <= t->GeoIndTab.nrecords; n++) {
      const U32 r = Record(t->GeoIndTab, n);
      const POINT site{SLong(t->ChartId, r), SLong(t->ChartId, r + 4)};
      S32 code = 0;
      U32 s = CodeAt(t, r, 8, &code);
      if (s != BP_SUCCESS) return s;
      // The cheaper first filter is applied before the distance: the service offer for by-service
      // queries, the site's kind otherwise.
      if (kind >= 0) {
        bool offers = false;
        s = Offers(t, code, kind, service, &offers);
        if (s != BP_SUCCESS) return s;
        if (!offers) continue;
      } else {
        s = SiteKind(t, code);
        if (s == BP_FILTERED) continue;
        if (s != BP_SUCCESS) return s;
      }
      double d = 0.0;
      if (planar) {
        double dx = (double)x - site.x;
        const double dy = (double)y - site.y;
        // Across the ±180° seam the shorter way round is used. When the two x values have opposite
        // signs and differ by more than NV_MAX_X, the gap becomes the world width minus that
        // difference.
        if ((x < 0) != (site.x < 0) && fabs(dx) > NV_MAX_X) dx = NV_WORLD_WIDTH - fabs(dx);
        d = dx * dx + dy * dy;
      } else {
        s = bp_LinearDistance(&here, &site, &d);
        if (!BP_bSucceeded(s)) return s;
      }
      S32 slot = 0;
      while (slot < cap && list[slot].distance <= d) slot++;
      // A site no nearer than the capacity-th kept site is dropped before the remaining filter is
      // consulted.
      if (slot >= cap) continue;
      if (kind >= 0) {
        s = SiteKind(t, code);
        if (s == BP_FILTERED) continue;
        if (s != BP_SUCCESS) return s;
      } else {
        S32 selected = 0;
        s = bp_SelectSiteByType(t, code, &selected);
        // BP_NO_MAIN_PORT still counts as success here; only selected decides whether the site is
        // kept.
        if (!BP_bSucceeded(s) && s != BP_NO_MAIN_PORT) return s;
        if (selected == 0) continue;
      }
      // Shifts the farther entries down one slot, dropping the last, to make room at slot.
      for (S32 j = cap - 1; j > slot; j--) list[j] = list[j - 1];
      list[slot] = {d, code};
      found++;
    }
    // found counts insertions and can exceed cap. Each insertion puts a real entry ahead of every
    // empty slot, so the first min(found, cap) slots hold the nearest sites in order.
    for (S32 i = 0; i < std::min(found, cap); i++) Store(buffer, list[i].code);
    return found > 0 ? BP_SUCCESS : BP_NO_SITE;
  });
}

}  // namespace

U32 bp_LinearDistance(const POINT* pA, const POINT* pB, double* pDistance) {
  if (pA == nullptr || pB == nullptr || pDistance == nullptr) return BP_ERR_NO_POSITION;
  *pDistance = 0.0;
  double course = 0.0;
  POSITION a{}, b{};
  // The same point gives a warning and course 0: distance 0, not a failure.
  U32 s = nv_RouteAngle(pA, pB, &course);
  // A status whose top four bits are zero ends the call here with *pDistance left at 0; the other
  // statuses carry on.
  if ((s >> 28) == 0) return s;
  // Both points are converted from Mercator metres to degrees, and the course from the first step
  // is used for the distance between them.
  s = nv_MeterToDegr(pA, &a);
  if (s != NV_SUCCESS) return s;
  s = nv_MeterToDegr(pB, &b);
  if (s != NV_SUCCESS) return s;
  double d = 0.0;
  s = nv_CalcDistance(&a, &b, course, &d);
  if (s == NV_SUCCESS) *pDistance = d;
  return s;
}

namespace {

// A new search's range: the whole name index.
void vWholeNameIndex(const BPTABLE* t, BP_RANGE* pRange) {
  pRange->Start = t->NameIndTab.BeginOfTabAddr + kHeader;
  // End is one past the last record, matching the exclusive form that RangeInside checks with
  // lastIncluded false.
  pRange->End = pRange->Start + t->NameIndTab.nrecords * t->NameIndTab.recordsize;
}

}  // namespace

U32 bp_GetPortCodesByName(BPTABLE* t, const char* pcName, S32 s32Mode, BP_RANGE* pRange, S32 s32NewSearch,
                          BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  if (strnlen(pcName, kMaxName + 1) > (size_t)kMaxName) return BP_NO_NAME;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE);
  // A zero capacity returns before the range is reset or read, so the caller's position is
  // unchanged.
  if (cap == 0) return BP_CONTINUE;
  return Checked(t, [&]() -> U32 {
    // Without a new search the range continues from the Start left by the previous call.
    if (s32NewSearch != 0) vWholeNameIndex(t, pRange);
    return ReadPortsForName(t, pcName, s32Mode, pRange, pBuffer, cap);
  });
}

U32 bp_GetSiteCodesByName(BPTABLE* t, const char* pcName, S32 s32Mode, WALKINFOTABLE* pWalk, S32 s32Direction,
                          BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  if (strnlen(pcName, kMaxName + 1) > (size_t)kMaxName) return BP_NO_NAME;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE);
  if (cap == 0) return BP_CONTINUE;
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  return Checked(t, [&]() -> U32 {
    const S32 n = (S32)t->NameIndTab.nrecords;
    U32 s = BP_SUCCESS;
    S32 low = 0, high = n;
    if (s32Direction == 0 || s32Direction == 1) {
      w->NextIdx = w->FirstIdx;
      w->PrevIdx = w->LastIdx;
    } else if (s32Direction == 2) {
      s = bp_SetNamePrevIdx(t, w->NextIdx, w);
      // Direction 2 searches from NextIdx to the end, direction 3 from the start up to and
      // including PrevIdx, and any other direction over the whole index.
      low = w->NextIdx < 0 ? 0 : w->NextIdx;
    } else if (s32Direction == 3) {
      s = bp_SetNameNextIdx(t, w->PrevIdx, w);
      high = w->PrevIdx >= n ? n : w->PrevIdx + 1;
    }
    if (s != BP_SUCCESS) return s;
    // Only directions 1 and 3 search backwards; every other value, including 4 and above, searches
    // forwards.
    const bool forwards = s32Direction != 1 && s32Direction != 3;
    S32 stop = 0, first = -1;
    const U32 found = SearchNames(t, pcName, s32Mode, low, high, forwards, pBuffer, cap, &stop, &first);
    // Any other status returns at once and leaves the walk where the setup above put it.
    if (found != BP_SUCCESS && found != BP_CONTINUE && found != BP_FILTERED) return found;
    if (forwards) {
      s = bp_SetNameNextIdx(t, stop, w);
      // After a fresh forward search that stored something, PrevIdx is also set to the first
      // stored record, so a later backward page begins there.
      if (s == BP_SUCCESS && s32Direction == 0 && first >= 0) s = bp_SetNamePrevIdx(t, first, w);
    } else {
      s = bp_SetNamePrevIdx(t, stop, w);
      // A fresh backward search that stored nothing also moves NextIdx to the stop point.
      if (s == BP_SUCCESS && s32Direction == 1 && pBuffer->Count == 0) s = bp_SetNameNextIdx(t, stop, w);
    }
    // A failure while updating the walk outranks the search's own status.
    return s != BP_SUCCESS ? s : found;
  });
}

U32 bp_GetSiteCodesByNameIdx(BPTABLE* t, S32 s32Direction, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  // Kind −1 turns off the service restriction in ScanNames.
  return Page(t, s32Direction, -1, 0, pBuffer, s32Capacity);
}

U32 bp_GetAllPortCodesByService(BPTABLE* t, S32 s32Direction, S32 s32Kind, S32 s32Code, BUFFER* pBuffer,
                                S32 s32Capacity) {
  Guard g(t->Lock);
  return Page(t, s32Direction, s32Kind == BP_KIND_ITEM ? BP_KIND_ITEM : BP_KIND_GROUP, s32Code, pBuffer, s32Capacity);
}

U32 bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* t, S32 s32MainCode, BP_RANGE* pRange, S32 s32NewSearch,
                                           BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE);
  if (cap == 0) return BP_CONTINUE;
  return Checked(t, [&]() -> U32 {
    if (s32NewSearch != 0) vWholeNameIndex(t, pRange);
    if (!RangeInside(t->NameIndTab, *pRange, false)) return BP_ERR_OUT_OF_TABLE;
    const U32 size = t->NameIndTab.recordsize;
    for (U32 at = pRange->Start; at < pRange->End; at += size) {
      // Records with 0 in the main-port field have no main port and are skipped without being read
      // further.
      if (Long(t->ChartId, at + 4) == 0) continue;
      S32 code = 0, main = 0;
      U32 s = CodeAt(t, at, 8, &code);
      if (s == BP_SUCCESS) s = CodeAt(t, at, 4, &main);
      if (s == BP_SUCCESS) s = SiteKind(t, code);
      // Sites filtered out by kind or with another main port are passed over; the main-port test
      // applies whatever the status.
      if (s == BP_FILTERED || main != s32MainCode) continue;
      if (s != BP_SUCCESS) return s;
      Store(pBuffer, code);
      if (pBuffer->Count >= cap) {
        pRange->Start = at + size;
        return BP_CONTINUE;
      }
    }
    // A finished scan leaves Start at End, so a further call without a new search returns
    // BP_NO_SITE.
    pRange->Start = pRange->End;
    return pBuffer->Count > 0 ? BP_SUCCESS : BP_NO_SITE;
  });
}

U32 bp_GetPortCodesByArea(BPTABLE* t, S32* ps32Area, S32 s32NewSearch, BP_RANGE* pRange, BUFFER* pBuffer,
                          S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (ps32Area == nullptr) return BP_ERR_NO_POSITION;
  if (!Present(t->SiteDataTab) || !Present(t->GeoIndTab)) return BP_NO_SITE_TABLES;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE);
  if (cap == 0) return BP_CONTINUE;
  const S32 x0 = ps32Area[0], y0 = ps32Area[1], x1 = ps32Area[2], y1 = ps32Area[3];
  return Checked(t, [&]() -> U32 {
    const INFOTABLE& geo = t->GeoIndTab;
    const U32 size = geo.recordsize;
    // Turns a 0-based index into the 1-based record number that Record expects and reads that
    // record's x.
    auto xOf = [&](S32 i) { return SLong(t->ChartId, Record(geo, (S64)i + 1)); };
    if (s32NewSearch != 0) {
      // Any record between x0 and x1, then the whole run of them.
      S32 low = 0, high = (S32)geo.nrecords - 1, found = -1;
      // The geographic index is searched as sorted by x. Example: x values 10, 20, 30, 40 and x0
      // 15, x1 35: the first probe is index 2 (x 30), which lies inside. Widening reaches index 1
      // (x 20) but stops before 10 and 40.
      while (low <= high) {
        const S32 mid = (low + high + 1) / 2;
        const S32 x = xOf(mid);
        if (x1 < x) high = mid - 1;
        else if (x < x0) low = mid + 1;
        else {
          found = mid;
          break;
        }
      }
      if (found < 0) return BP_NONE_IN_LONGITUDES;
      S32 first = found, last = found;
      while (first > 0 && xOf(first - 1) >= x0) first--;
      while (last + 1 < (S32)geo.nrecords && xOf(last + 1) <= x1) last++;
      // Both ends are addresses of records actually in range, which is why the check below uses
      // lastIncluded true and the loop runs up to and including End.
      pRange->Start = Record(geo, (S64)first + 1);
      pRange->End = Record(geo, (S64)last + 1);
    }
    if (!RangeInside(geo, *pRange, true)) return BP_ERR_OUT_OF_TABLE;
    for (U32 at = pRange->Start; at <= pRange->End; at += size) {
      const S32 y = SLong(t->ChartId, at + 4);
      // Every record in the run already lies between x0 and x1, so only y is tested here.
      if (y < y0 || y > y1) continue;
      S32 code = 0;
      U32 s = CodeAt(t, at, 8, &code);
      bool pass = false;
      if (s == BP_SUCCESS) s = SitePasses(t, code, &pass);
      if (s != BP_SUCCESS) return s;
      if (!pass) continue;
      Store(pBuffer, code);
      if (pBuffer->Count >= cap) {
        // Resuming after capacity starts at the next record. A later call with no new search keeps
        // the old End and therefore the same longitudes.
        pRange->Start = at + size;
        return BP_CONTINUE;
      }
    }
    return pBuffer->Count > 0 ? BP_SUCCESS : BP_NONE_IN_AREA;
  });
}

U32 bp_GetClosestPortCodes(BPTABLE* t, S32 x, S32 y, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  return Closest(t, x, y, false, -1, 0, pBuffer, s32Capacity);
}

U32 bp_SmartGetClosestPortCodes(BPTABLE* t, S32 x, S32 y, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  return Closest(t, x, y, true, -1, 0, pBuffer, s32Capacity);
}

U32 bp_GetPortCodesByService(BPTABLE* t, S32 x, S32 y, S32 s32Kind, S32 s32Code, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  return Closest(t, x, y, false, s32Kind == BP_KIND_ITEM ? BP_KIND_ITEM : BP_KIND_GROUP, s32Code, pBuffer,
                 s32Capacity);
}

U32 bp_SmartGetPortCodesByService(BPTABLE* t, S32 x, S32 y, S32 s32Kind, S32 s32Code, BUFFER* pBuffer,
                                  S32 s32Capacity) {
  Guard g(t->Lock);
  return Closest(t, x, y, true, s32Kind == BP_KIND_ITEM ? BP_KIND_ITEM : BP_KIND_GROUP, s32Code, pBuffer,
                 s32Capacity);
}

U32 bp_CheckSitesForService(BPTABLE* t, S32 s32Kind, S32 s32Code) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab)) return BP_NO_SITE_TABLES;
  return Checked(t, [&]() -> U32 {
    // Treats port codes as 1 through nrecords and stops at the first site that passes the kind
    // filter and offers the item or group.
    for (U32 code = 1; code <= t->SiteDataTab.nrecords; code++) {
      U32 s = SiteKind(t, (S32)code);
      if (s == BP_FILTERED) continue;
      if (s != BP_SUCCESS) return s;
      bool offers = false;
      s = Offers(t, (S32)code, s32Kind == BP_KIND_ITEM ? BP_KIND_ITEM : BP_KIND_GROUP, s32Code, &offers);
      if (s != BP_SUCCESS) return s;
      if (offers) return BP_SUCCESS;
    }
    return BP_NO_SITE;
  });
}
