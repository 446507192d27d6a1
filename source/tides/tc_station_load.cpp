// Station data loading from the port-services items of the card.
#include "source/tides/tc_station_load.h"

#include <string.h>

#include "source/chartengine/ch_readb.h"
#include "source/chartsvc/bp_service.h"
#include "source/lsvc/lsvc.h"

// Gives the missing-value marker, a FLOAT with every byte set to 0xFF. This is the same pattern
// IsNaF tests for. tc_BAExtraTideDataLoad fills absent parameters with it, so
// tc_GetTideParamByDate later reports no data for them.
FLOAT tc_MissingValue() {
  FLOAT v;
  memset(&v, 0xFF, sizeof(v));
  return v;
}

// Compares bytes rather than values, so the marker is found whatever floating value its bit
// pattern reads as.
bool IsNaF(const FLOAT* pSlot) {
  static const U8 kMarker[sizeof(FLOAT)] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return memcmp(pSlot, kMarker, sizeof(FLOAT)) == 0;
}

// Reads the next float at the cursor, advancing it, and stores it in the slot even when it is the
// marker. Callers test the returned 1 before trusting the slot.
S32 IsNaN(UCHAR** ppCursor, FLOAT* pSlot) {
  *pSlot = ch_ReadFloatCache(ppCursor);
  return IsNaF(pSlot) ? 1 : 0;
}

namespace {

// A status succeeds only when its top four bits are 8. Every other class counts as failure here.
inline bool Succeeded(U32 status) { return (status >> 28) == 8; }

// Every read addresses the table's single UC_Buffer. Each value must therefore be taken before the
// next ReadBlock or bp_GetCommonData replaces the buffer's contents.
UCHAR* At(BPTABLE* t, U32 offset) { return t->HarmonicInfoTable.UC_Buffer.Buff + offset; }
S32 WordAt(BPTABLE* t, U32 offset) {
  UCHAR* p = At(t, offset);
  return ch_ReadWordCache(&p);
}
FLOAT FloatAt(BPTABLE* t, U32 offset) {
  UCHAR* p = At(t, offset);
  return ch_ReadFloatCache(&p);
}
S32 IsNaNAt(BPTABLE* t, U32 offset, FLOAT* pSlot) {
  UCHAR* p = At(t, offset);
  return IsNaN(&p, pSlot);
}

// Copies count bytes of a station's block from byte from into UC_Buffer
// (the rest of the buffer cleared). A block shorter than minimum bytes
// from there, or a read that does not fit the buffer, is refused.
ERRORCODE ReadBlock(BPTABLE* t, S32 item, U32 reference, U32 from, U32 count, U32 minimum) {
  // The buffer is cleared first, so bytes past what the card supplies read as zeros rather than as
  // a previous station's data.
  UC_BUFFER* b = &t->HarmonicInfoTable.UC_Buffer;
  memset(b, 0, sizeof(*b));
  // Checked before reading, because a count above the buffer's size would overrun it.
  if (count > (U32)BP_UC_BUFFER_SIZE || minimum > count) {
    log_me("tides: station %u of item %d: %u bytes from %u do not fit the station buffer (need %u)", reference,
           item, count, from, minimum);
    return TC_ERR_CONSTITUENTS;
  }
  U32 position = from;
  const U32 s = bp_GetPortServiceDataOffset(t, item, reference, &position, b, (S32)count);
  if (!Succeeded(s)) return s;
  // Count is what the card returned. Fewer than minimum means the fixed layout the caller will
  // index is not all there, so the partial data are wiped.
  if ((U32)b->Count < minimum) {
    log_me("tides: station %u of item %d: block of %u bytes, shorter than its layout", reference, item, position);
    memset(b, 0, sizeof(*b));
    return TC_ERR_NO_DATA;
  }
  return TC_OK;
}

// The data kind and size of a station.
ERRORCODE Info(BPTABLE* t, S32 item, U32 reference, U32* pKind, U32* pSize, U32* pRefItem = nullptr,
               U32* pRefReference = nullptr) {
  // word and value are the station's reference item code and reference. Callers that do not need
  // them pass null.
  U32 kind = 0, size = 0, word = 0, value = 0;
  const U32 s = bp_GetPortServiceDataInfo(t, item, reference, &kind, &size, &word, &value);
  if (!Succeeded(s)) return s;
  *pKind = kind;
  *pSize = size;
  if (pRefItem != nullptr) *pRefItem = word;
  if (pRefReference != nullptr) *pRefReference = value;
  return TC_OK;
}

// Toward zero, held to 32 bits (card numbers reach 2^32); 0 for a NaN.
S32 Whole(double x) { return x == x ? tc_clamp32((S64)x) : 0; }

// Both harmonic kinds count. A secondary's reference must be one of them, or the load fails with
// TC_ERR_REFERENCE.
bool Harmonic(U32 kind) {
  const U32 m = kind & TC_KIND_METHOD;
  return m == TC_METHOD_HARMONIC || m == TC_METHOD_HARMONIC2;
}
// Only the fixed and seasonal Admiralty tide kinds count, so a stream's or secondary tide's
// reference must hold tide parameters.
bool AdmiraltyTide(U32 kind) {
  const U32 m = kind & TC_KIND_METHOD;
  return m == TC_METHOD_BA_FIXED || m == TC_METHOD_BA_SEASONAL;
}

// Converts degrees to whole minutes of arc, rounded half up: 45.26 gives 2715.6 + 0.5, kept as
// 2716. The casts keep the low 16 bits.
U16 DirectionMinutes(FLOAT degrees) { return (U16)(U32)(S64)(60.0 * degrees + 0.5); }

// The shared failure for a missing datum: the load stops with TC_ERR_NO_DATA.
ERRORCODE MissingDatum() {
  log_me("tides: a station's datum is missing");
  return TC_ERR_NO_DATA;
}

// Appends the non-zero pairs of n at offset to the array; refuses a pair
// that names no constituent of the table.
ERRORCODE LoadPairs(BPTABLE* t, U32 offset, S32 n, double scale, tide_component* pArray, S32* pCount) {
  // kept counts only the stored pairs, so a zero amplitude shortens the array. Each stored pair
  // still carries its own index i as its constituent number.
  S32 kept = 0;
  for (S32 i = 0; i < n; i++) {
    FLOAT a = 0.0, p = 0.0;
    // Bitwise | makes both reads happen, so both slots are filled. Pair i lies at offset + 8i,
    // amplitude first and then phase.
    const bool missing = IsNaNAt(t, offset + 8 * (U32)i, &a) | IsNaNAt(t, offset + 8 * (U32)i + 4, &p);
    // A zero amplitude is dropped before the missing test, so a zero pair with a missing phase is
    // accepted.
    if (a == 0.0) continue;
    if (missing) {
      log_me("tides: a station's constituent %d has a missing amplitude or phase", i);
      return TC_ERR_NO_DATA;
    }
    // A kept pair's index must be below TC_CONSTITUENTS, and its table entry's P must be above 1.
    if (i >= TC_CONSTITUENTS || constituent_table[i].P <= 1) {
      log_me("tides: a station's constituent %d has no entry in the constituent table", i);
      return TC_ERR_CONSTITUENTS;
    }
    // The phase becomes a fraction of a turn: 90 gives tc_ToFixed(0.25). The amplitude is scaled
    // by the units factor and truncated: 1.5 with 1000 gives 1500.
    pArray[kept++] = {tc_ToFixed(p / 360.0), (U16)(U32)(S64)(a * scale), (U16)i};
  }
  *pCount = kept;
  return TC_OK;
}

}  // namespace

ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* t) {
  HARMONICINFOTABLE* h = &t->HarmonicInfoTable;
  memset(&h->UC_Buffer, 0, sizeof(h->UC_Buffer));
  // Reads the first 12 bytes of the common data as three double words, in this order: first year,
  // epoch count and maximum constituent count.
  const U32 s = bp_GetCommonData(t, 0, &h->UC_Buffer, 12);
  if (!Succeeded(s)) return s;
  if (h->UC_Buffer.Count < 12) {
    log_me("tides: the common tide data hold %d bytes, not 12", h->UC_Buffer.Count);
    return TC_ERR_NO_DATA;
  }
  UCHAR* p = h->UC_Buffer.Buff;
  h->first_year = (S32)ch_GetChUDblWordCache(&p);
  h->num_epochs = (S32)ch_GetChUDblWordCache(&p);
  h->max_cst = (S32)ch_GetChUDblWordCache(&p);
  return TC_OK;
}

ERRORCODE tc_NOAATideDataLoad(TC_NOAA_TIDE_RECORD* r, S32 item, U32 reference, U32 refReference, U32* pSize,
                              U32* pKind) {
  BPTABLE* t = r->pTable;
  HARMONICINFOTABLE* h = &t->HarmonicInfoTable;
  const S32 lto = h->LocalTimeOffset;
  r->secondary.pReference = &r->harmonic;
  ERRORCODE s = TC_OK;
  // A secondary's own 28-byte block is read and copied out first, because the reference block read
  // below replaces UC_Buffer.
  if (refReference != 0) {
    s = ReadBlock(t, item, reference, 0, 28, 28);
    if (s != TC_OK) return s;
    // The time base word is in minutes, and times 60 gives seconds. timeZoneDiff is the user's
    // offset minus that time base.
    r->stationTimeBase = WordAt(t, 2) * 60;
    r->secondary.timeBase = r->stationTimeBase;
    r->secondary.timeZoneDiff = lto - r->stationTimeBase;
    // Time differences are minutes turned into seconds. A missing one leaves the secondary field
    // as it was.
    if (!IsNaNAt(t, 4, &r->hwTimeDiff)) r->secondary.hwTimeDiff = Whole(r->hwTimeDiff * 60.0);
    if (!IsNaNAt(t, 8, &r->hwRatio)) r->secondary.hwRatio = tc_ToFixed(r->hwRatio);
    // Height differences stay raw until the reference's units are known.
    IsNaNAt(t, 12, &r->hwHeightDiff);
    if (!IsNaNAt(t, 16, &r->lwTimeDiff)) r->secondary.lwTimeDiff = Whole(r->lwTimeDiff * 60.0);
    if (!IsNaNAt(t, 20, &r->lwRatio)) r->secondary.lwRatio = tc_ToFixed(r->lwRatio);
    IsNaNAt(t, 24, &r->lwHeightDiff);
    // From here on, *pKind and *pSize describe the reference station, not the secondary.
    s = Info(t, item, refReference, pKind, pSize);
    if (s != TC_OK) return s;
    if (!Harmonic(*pKind)) return TC_ERR_REFERENCE;
  }
  // The units factor turns heights into thousandths of a metre: a metre value gives 1000, a foot
  // value 304.8.
  const double e = (*pKind & TC_KIND_UNITS) == TC_UNITS_FEET ? 304.8 : 1000.0;
  if (refReference != 0) {
    if (!IsNaF(&r->hwHeightDiff)) {
      r->hwHeightDiff *= e;
      // Adds 0.5 and then truncates toward zero: 1.2 ft gives 365.76 + 0.5, stored as 366.
      r->secondary.hwHeightDiff = (S16)Whole(r->hwHeightDiff + 0.5);
    }
    if (!IsNaF(&r->lwHeightDiff)) {
      r->lwHeightDiff *= e;
      r->secondary.lwHeightDiff = (S16)Whole(r->lwHeightDiff + 0.5);
    }
  }
  // Unsigned: a block shorter than its 36 fixed bytes gives a huge count.
  const U32 n = (*pSize - 36) / 8;
  // A block of 36 + 8 × 37 = 332 bytes gives n = 37. Trailing bytes short of a full pair are
  // ignored.
  if (*pSize < 36 || n > (U32)TC_MAX_CONSTITUENTS) {
    log_me("tides: tide station block of %u bytes: more than %d constituents", *pSize, TC_MAX_CONSTITUENTS);
    return TC_ERR_CONSTITUENTS;
  }
  // num_cst is shared table state, replaced by each load.
  h->num_cst = (S32)n;
  const U32 primary = refReference != 0 ? refReference : reference;
  // The whole block is read with the same item for a secondary, so a tide reference must sit in
  // the secondary's own item.
  s = ReadBlock(t, item, primary, 0, 36 + 8 * n, 36 + 8 * n);
  if (s != TC_OK) return s;
  r->referenceTimeBase = WordAt(t, 2) * 60;
  r->harmonic.timeBase = r->referenceTimeBase;
  // A primary station is its own reference, so one time base serves both sides.
  if (refReference == 0) {
    r->stationTimeBase = r->referenceTimeBase;
    r->secondary.timeBase = r->stationTimeBase;
    r->secondary.timeZoneDiff = lto - r->stationTimeBase;
  }
  r->harmonic.timeZoneDiff = lto - r->referenceTimeBase;
  r->localOffset = lto - r->stationTimeBase;
  // The four levels at bytes 16 to 28 are scaled only when present. The datum at 32 is required
  // and becomes meanLevel.
  for (int k = 0; k < 4; k++)
    if (!IsNaNAt(t, 16 + 4 * (U32)k, &r->levels[k])) r->levels[k] *= e;
  if (IsNaNAt(t, 32, &r->datum)) return MissingDatum();
  r->datum *= e;
  r->harmonic.meanLevel = (S16)Whole(r->datum);
  // The record's pointer refers to the table's MHC array, which the next load on the table
  // overwrites.
  r->harmonic.pComponents = h->MHC.HarmonicComponentA;
  return LoadPairs(t, 36, (S32)n, e, h->MHC.HarmonicComponentA, &r->harmonic.count);
}

ERRORCODE tc_SecondaryCurrentDataLoad(TC_NOAA_CURRENT_RECORD* r, S32 item, U32 reference, UC_BUFFER* pBuffer) {
  BPTABLE* t = r->pTable;
  U32 kind = 0, size = 0;
  ERRORCODE s = Info(t, item, reference, &kind, &size);
  if (s != TC_OK) return s;
  // Reads up to 64 bytes and demands 28, enough for the four time differences and the two ratios.
  const U32 count = size < 64 ? size : 64;
  s = ReadBlock(t, item, reference, 0, count, 28);
  if (s != TC_OK) return s;
  (void)pBuffer;  // the table's own UC_Buffer
  const S32 lto = t->HarmonicInfoTable.LocalTimeOffset;
  r->stationTimeBase = WordAt(t, 2) * 60;
  r->secondary.timeBase = r->stationTimeBase;
  r->secondary.timeZoneDiff = lto - r->stationTimeBase;
  struct {
    U32 offset;
    FLOAT* pSlot;
    S32* pSeconds;
  } const times[] = {{4, &r->firstSlackTimeDiff, &r->secondary.slackFloodTimeDiff},
                     {8, &r->floodTimeDiff, &r->secondary.floodTimeDiff},
                     {12, &r->secondSlackTimeDiff, &r->secondary.slackEbbTimeDiff},
                     {16, &r->ebbTimeDiff, &r->secondary.ebbTimeDiff}};
  // Each time difference, given in minutes, becomes seconds in both the float slot and the
  // secondary field. A missing one is skipped.
  for (const auto& k : times) {
    if (IsNaNAt(t, k.offset, k.pSlot)) continue;
    *k.pSlot *= 60.0;
    *k.pSeconds = Whole(*k.pSlot);
  }
  if (!IsNaNAt(t, 20, &r->floodRatio)) r->secondary.floodRatio = tc_ToFixed(r->floodRatio);
  if (!IsNaNAt(t, 24, &r->ebbRatio)) r->secondary.ebbRatio = tc_ToFixed(r->ebbRatio);
  // The speed offsets are zeroed here, so the scaling in tc_NOAACurrentDataLoad leaves them 0 for
  // a secondary.
  r->floodOffset = r->ebbOffset = 0.0;
  r->secondary.floodSpeedDiff = r->secondary.ebbSpeedDiff = 0;
  // A block of 28 bytes or fewer has no directions: both 0.
  r->secondaryFloodDirection = r->secondaryEbbDirection = 0.0;
  if (size > 28) {
    // A direction lying past the bytes actually read comes from the cleared buffer as 0.
    if (IsNaNAt(t, 44, &r->secondaryFloodDirection)) r->secondaryFloodDirection = 0.0;
    if (IsNaNAt(t, 60, &r->secondaryEbbDirection)) r->secondaryEbbDirection = 0.0;
  }
  r->secondary.floodDirection = DirectionMinutes(r->secondaryFloodDirection);
  r->secondary.ebbDirection = DirectionMinutes(r->secondaryEbbDirection);
  return TC_OK;
}

ERRORCODE tc_NOAACurrentDataLoad(TC_NOAA_CURRENT_RECORD* r, S32 item, U32 reference, U32 refItemCode,
                                 U32 refReference, U32* pSize, U32* pKind) {
  BPTABLE* t = r->pTable;
  HARMONICINFOTABLE* h = &t->HarmonicInfoTable;
  const S32 lto = h->LocalTimeOffset;
  // Set before any read: a secondary's reference is component set a.
  r->secondary.pReference = &r->a;
  r->b.harmonic.pComponents = h->MHC.HarmonicComponentB;
  ERRORCODE s = TC_OK;
  S32 refItem = item;
  U32 primary = reference;
  if (refReference != 0) {
    // The secondary block is read and copied out first, because the reference reads below replace
    // UC_Buffer.
    s = tc_SecondaryCurrentDataLoad(r, item, reference, &h->UC_Buffer);
    if (s != TC_OK) return s;
    // A current's reference may lie in another item, which is found from its item code.
    const U32 found = bp_GetItemId(t, refItemCode, &refItem);
    if (!Succeeded(found)) return found;
    s = Info(t, refItem, refReference, pKind, pSize);
    if (s != TC_OK) return s;
    if (!Harmonic(*pKind)) return TC_ERR_REFERENCE;
    primary = refReference;
  }
  // Squared-units stations use factor 100 and set sqrtFlag on both sets. All other stations use
  // 1000.
  const bool squared = (*pKind & TC_KIND_UNITS) == TC_UNITS_SQUARED;
  const double f = squared ? 100.0 : 1000.0;
  if (!IsNaF(&r->floodOffset)) {
    r->floodOffset *= f;
    if (refReference != 0 && squared) r->floodOffset *= r->floodOffset;
  }
  if (!IsNaF(&r->ebbOffset)) {
    r->ebbOffset *= f;
    if (refReference != 0 && squared) r->ebbOffset *= r->ebbOffset;
  }
  r->a.sqrtFlag = r->b.sqrtFlag = squared ? 1 : 0;
  const bool rotary = (*pKind & TC_KIND_ROTARY) != 0;
  // A rotary block holds two constituent sets: 48 fixed bytes plus 16 bytes per constituent. A
  // size of 208 gives n = 10.
  const U32 fixedBytes = rotary ? 48 : 44, pairBytes = rotary ? 16 : 8;
  const U32 n = (*pSize - fixedBytes) / pairBytes;
  if (*pSize < fixedBytes || n > (U32)TC_MAX_CONSTITUENTS) {
    log_me("tides: current station block of %u bytes: more than %d constituents", *pSize, TC_MAX_CONSTITUENTS);
    return TC_ERR_CONSTITUENTS;
  }
  h->num_cst = (S32)n;
  // The first read takes the 44 fixed bytes and set A's pairs (124 bytes for n = 10). The second
  // read, starting at that byte, takes set B's 4-byte datum and pairs (84 bytes), so 208 bytes in
  // all.
  const U32 first = 44 + 8 * n;
  s = ReadBlock(t, refItem, primary, 0, first, first);
  if (s != TC_OK) return s;
  r->referenceTimeBase = WordAt(t, 2) * 60;
  r->a.harmonic.timeBase = r->b.harmonic.timeBase = r->referenceTimeBase;
  if (refReference == 0) r->stationTimeBase = r->referenceTimeBase;
  r->a.harmonic.timeZoneDiff = r->b.harmonic.timeZoneDiff = lto - r->referenceTimeBase;
  r->localOffset = lto - r->stationTimeBase;
  // The directions at bytes 20 and 36 default to 0, are kept in minutes, and are shared by both
  // sets.
  if (IsNaNAt(t, 20, &r->floodDirection)) r->floodDirection = 0.0;
  if (IsNaNAt(t, 36, &r->ebbDirection)) r->ebbDirection = 0.0;
  r->a.floodDirection = r->b.floodDirection = DirectionMinutes(r->floodDirection);
  r->a.ebbDirection = r->b.ebbDirection = DirectionMinutes(r->ebbDirection);
  if (IsNaNAt(t, 40, &r->datumA)) return MissingDatum();
  r->datumA *= f;
  r->a.harmonic.meanLevel = (S16)Whole(r->datumA);
  r->a.harmonic.pComponents = h->MHC.HarmonicComponentA;
  s = LoadPairs(t, 44, (S32)n, f, h->MHC.HarmonicComponentA, &r->a.harmonic.count);
  // A non-rotary station stops after set A.
  if (s != TC_OK || !rotary) return s;
  s = ReadBlock(t, refItem, primary, first, 4 + 8 * n, 4 + 8 * n);
  if (s != TC_OK) return s;
  if (IsNaNAt(t, 0, &r->datumB)) return MissingDatum();
  r->datumB *= f;
  r->b.harmonic.meanLevel = (S16)Whole(r->datumB);
  s = LoadPairs(t, 4, (S32)n, f, h->MHC.HarmonicComponentB, &r->b.harmonic.count);
  if (s != TC_OK) return s;
  // The rotary view links both sets and is attached to the secondary, so a secondary rotary
  // current is evaluated against it.
  r->rotary.pA = &r->a;
  r->rotary.pB = &r->b;
  r->rotary.floodDirection = r->a.floodDirection;
  r->rotary.ebbDirection = r->a.ebbDirection;
  // When the rotary bits shifted right by two equal 2, the axis is 0. Otherwise it follows the
  // flood direction.
  r->rotary.axisDirection = ((*pKind & TC_KIND_ROTARY) >> 2) == 2 ? 0 : r->a.floodDirection;
  r->secondary.pRotaryReference = &r->rotary;
  return TC_OK;
}

namespace {

// The slots of parameter k (1 to 14) of the seasonal format: month m of
// each, their number, and their flag bit.
FLOAT* ParameterSlot(TC_BA_TIDE_RECORD* r, int k, int m) {
  // Maps a parameter to its slot: k = 2 gives phase[m][0], 3 gives amplitude[m][0], and so on up
  // to 9, which gives amplitude[m][3]. Parameters 10 to 13 are the fifth and sixth pairs, and 14
  // (or any other k) is seasonal.
  if (k == 1) return &r->meanLevel[m];
  if (k <= 9) return (k % 2 == 0) ? &r->phase[m][(k - 2) / 2] : &r->amplitude[m][(k - 2) / 2];
  switch (k) {
    case 10: return &r->phase5[m];
    case 11: return &r->amplitude5[m];
    case 12: return &r->phase6[m];
    case 13: return &r->amplitude6[m];
    default: return &r->seasonal[m];
  }
}
// The mean level takes at most 10 values; every other parameter takes 12.
int ParameterSlots(int k) { return k == 1 ? 10 : 12; }

}  // namespace

ERRORCODE tc_BAExtraTideDataLoad(TC_BA_TIDE_RECORD* r, const UCHAR* pBuffer, U32 size) {
  // Parameters start at byte 32, each a count byte c followed by c floats. A mean level with c = 1
  // takes bytes 32 to 36, and the next count sits at byte 37.
  U32 at = 32;
  for (int k = 1; k <= 14; k++) {
    // Only the seasonal parameter may be absent: a block ending before it gives zero seasonal
    // values, while any earlier end fails.
    if (k == 14 && at + 1 > size) {
      for (FLOAT& v : r->seasonal) v = 0.0;
      return TC_OK;
    }
    if (at + 1 > size) {
      log_me("tides: seasonal station block of %u bytes ends before parameter %d", size, k);
      return TC_ERR_NO_DATA;
    }
    const U32 c = pBuffer[at];
    // A count above the slot limit, or one whose floats run past the block's end, fails the load.
    if (c > (U32)ParameterSlots(k) || at + 1 + 4 * c > size) {
      log_me("tides: seasonal station parameter %d: %u values do not fit (block of %u bytes)", k, c, size);
      return TC_ERR_NO_DATA;
    }
    UCHAR* p = (UCHAR*)pBuffer + at + 1;
    // A count of 0 marks every slot missing, so tc_GetTideParamByDate reports no data when that
    // parameter is asked for.
    if (c == 0) {
      for (int m = 0; m < ParameterSlots(k); m++) *ParameterSlot(r, k, m) = tc_MissingValue();
    }
    for (U32 m = 0; m < c; m++) *ParameterSlot(r, k, (int)m) = ch_ReadFloatCache(&p);
    // More than one value makes the parameter monthly. A single value sits in slot 0 and serves
    // every month.
    if (c > 1) r->monthly |= tc_ba_parameter_bit(k);
    at += 1 + 4 * c;
  }
  return TC_OK;
}

ERRORCODE tc_BATideDataLoad(TC_BA_TIDE_RECORD* r, S32 item, U32 reference, U32 refReference, U32* pSize,
                            U32* pKind) {
  BPTABLE* t = r->pTable;
  // The monthly flags are rebuilt on each load.
  r->monthly = 0;
  ERRORCODE s = TC_OK;
  if (refReference != 0) {
    r->stationKind = *pKind;
    // A secondary's own block is read here: up to 112 bytes, at least 64.
    const U32 count = *pSize < 112 ? *pSize : 112;
    s = ReadBlock(t, item, reference, 0, count, 64);
    if (s != TC_OK) return s;
    for (int k = 0; k < 4; k++) {
      // Times and time differences are minutes stored as seconds. Height differences keep their
      // units until the reference's units are known.
      if (!IsNaNAt(t, 16 + 8 * (U32)k, &r->times[k])) r->times[k] *= 60.0;
      if (!IsNaNAt(t, 20 + 8 * (U32)k, &r->timeDiffs[k])) r->timeDiffs[k] *= 60.0;
      IsNaNAt(t, 48 + 4 * (U32)k, &r->heightDiffs[k]);
    }
    // Twelve seasonal corrections start at byte 64 when the block is longer than 64 bytes. Any
    // beyond the bytes read come from the cleared buffer as 0.
    for (int m = 0; m < 12; m++) r->secondarySeasonal[m] = *pSize > 64 ? FloatAt(t, 64 + 4 * (U32)m) : 0.0;
    // *pKind and *pSize become the reference's, and the reference's block in the same item is read
    // next.
    s = Info(t, item, refReference, pKind, pSize);
    if (s != TC_OK) return s;
    if (!AdmiraltyTide(*pKind)) return TC_ERR_REFERENCE;
    r->referenceKind = *pKind;
    reference = refReference;
  }
  const bool fixedKind = (*pKind & TC_KIND_METHOD) == TC_METHOD_BA_FIXED;
  // Fixed kinds read up to 132 bytes and need 84. Seasonal kinds read the whole block and need 32,
  // the header before the parameters.
  const U32 count = fixedKind ? (*pSize < 132 ? *pSize : 132) : *pSize;
  s = ReadBlock(t, item, reference, 0, count, fixedKind ? 84 : 32);
  if (s != TC_OK) return s;
  r->timeBase = WordAt(t, 2) * 60;
  const bool feet = (*pKind & TC_KIND_UNITS) == TC_UNITS_FEET;
  // Feet become metres by 0.3048, and the secondary's height differences follow the reference's
  // units.
  const double factor = feet ? 0.3048 : 1.0;
  if (refReference != 0 && feet)
    for (FLOAT& d : r->heightDiffs)
      if (!IsNaF(&d)) d *= 0.3048;
  for (int k = 0; k < 4; k++)
    if (!IsNaNAt(t, 16 + 4 * (U32)k, &r->levels[k])) r->levels[k] *= factor;
  // The seasonal layout is parsed by tc_BAExtraTideDataLoad over the buffer just read.
  if (!fixedKind) return tc_BAExtraTideDataLoad(r, t->HarmonicInfoTable.UC_Buffer.Buff, *pSize);
  // Fixed layout: the mean level is at 32, four phase and amplitude pairs start at 36, and the
  // fifth and sixth pairs start at 68 (0 when missing).
  r->meanLevel[0] = FloatAt(t, 32);
  for (int j = 0; j < 4; j++) {
    r->phase[0][j] = FloatAt(t, 36 + 8 * (U32)j);
    r->amplitude[0][j] = FloatAt(t, 40 + 8 * (U32)j);
  }
  FLOAT* const shallow[] = {&r->phase5[0], &r->amplitude5[0], &r->phase6[0], &r->amplitude6[0]};
  for (int k = 0; k < 4; k++)
    if (IsNaNAt(t, 68 + 4 * (U32)k, shallow[k])) *shallow[k] = 0.0;
  // Monthly seasonal values at bytes 84 to 131 need a block of at least 89 bytes, and their
  // presence sets TC_BA_MONTHLY_SEASONAL.
  if (*pSize >= 89) {
    for (int m = 0; m < 12; m++) r->seasonal[m] = FloatAt(t, 84 + 4 * (U32)m);
    r->monthly |= TC_BA_MONTHLY_SEASONAL;
  } else {
    for (FLOAT& v : r->seasonal) v = 0.0;
  }
  return TC_OK;
}

ERRORCODE tc_BACurrentDataLoad(TC_BA_TIDE_RECORD* pTide, TC_BA_CURRENT_RECORD* c, S32 item, U32 reference,
                               U32 refItemCode, U32 refReference, U32* pSize, U32* pKind) {
  BPTABLE* t = c->pTable;
  // The common data are read first, because this read replaces UC_Buffer and the rows are read
  // after it.
  ERRORCODE s = tc_GetGlobalCommonConstituents(t);
  if (s != TC_OK) return s;
  // The block is 8 header bytes, then 13 rows of 13 bytes each: an hour byte, a word direction, a
  // float rate, a word direction and a float rate.
  constexpr U32 kRows = 8 + 13 * 13;
  s = ReadBlock(t, item, reference, 0, kRows, kRows);
  if (s != TC_OK) return s;
  c->timeOffset = (S16)WordAt(t, 2);
  UCHAR* p = At(t, 8);
  for (auto& row : c->rows) {
    row.hour = ch_ReadByteCache(&p);
    row.firstDirection = ch_ReadWordCache(&p);
    const S32 missingFirst = IsNaN(&p, &row.firstRate);
    row.secondDirection = ch_ReadWordCache(&p);
    const S32 missingSecond = IsNaN(&p, &row.secondRate);
    // Any row with a negative first direction or a missing rate fails the whole load.
    if (row.firstDirection < 0 || missingFirst || missingSecond) return TC_ERR_NO_DATA;
  }
  // A stream with no standard port stops here. Otherwise that port's tide is loaded as a primary
  // (refReference 0), in the item found from its code.
  if (refReference == 0) return TC_OK;
  S32 refItem = 0;
  s = bp_GetItemId(t, refItemCode, &refItem);
  if (!Succeeded(s)) return s;
  s = Info(t, refItem, refReference, pKind, pSize);
  if (s != TC_OK) return s;
  if (!AdmiraltyTide(*pKind)) return TC_ERR_REFERENCE;
  pTide->pTable = t;
  return tc_BATideDataLoad(pTide, refItem, refReference, 0, pSize, pKind);
}

// Zeroes the secondary differences and the offset, so a primary station's record carries none. The
// second argument is unused.
TC_NOAA_TIDE_RECORD* tc_InitGlobalsStruct(TC_NOAA_TIDE_RECORD* r, U32, BPTABLE* t) {
  r->pTable = t;
  r->localOffset = 0;
  r->hwTimeDiff = r->lwTimeDiff = r->hwRatio = r->lwRatio = r->hwHeightDiff = r->lwHeightDiff = 0.0;
  return r;
}

TC_NOAA_CURRENT_RECORD* tc_InitGlobalsStruct(TC_NOAA_CURRENT_RECORD* r, U32, BPTABLE* t) {
  r->pTable = t;
  r->localOffset = 0;
  r->floodTimeDiff = r->ebbTimeDiff = r->floodRatio = r->ebbRatio = r->floodOffset = r->ebbOffset = 0.0;
  return r;
}

ERRORCODE tc_GetTideParamByDate(TC_BA_TIDE_RECORD* r, U32 date, U32 time, TC_BA_DAY_PARAMS* day) {
  day->timeBase = r->timeBase;
  day->timeZoneDiff = r->pTable->HarmonicInfoTable.LocalTimeOffset - r->timeBase;
  // The record keeps a pointer to day, so day must outlive the Admiralty evaluations that use it.
  r->pDayParams = day;
  // Takes (date % 10000) / 100: a value ending in 0715 gives 715 / 100 = 7.
  const int m = (int)((date % 10000) / 100);
  if (m < 1 || m > 12) return TC_ERR_DATE;
  // Parameter k's value of the month, or its single one.
  auto value = [&](int k, FLOAT* pValue) {
    *pValue = *ParameterSlot(r, k, (r->monthly & tc_ba_parameter_bit(k)) ? m - 1 : 0);
    return IsNaF(pValue) ? TC_ERR_NO_DATA : TC_OK;
  };
  FLOAT v = 0.0;
  // A monthly mean level is computed by tc_BA_Mean_Level from all its values for the date and
  // time. Otherwise the month's value, or the single value, is used.
  if (r->monthly & TC_BA_MONTHLY_MEAN_LEVEL) {
    const ERRORCODE s = tc_BA_Mean_Level(r->timeBase, date, time, r->meanLevel, &v);
    if (s != TC_OK) return s;
  } else if (value(1, &v) != TC_OK) {
    return TC_ERR_NO_DATA;
  }
  // Heights become thousandths: 1.5 gives 1500.
  day->meanLevel = (S16)Whole(1000.0 * v);
  for (int c = 0; c < 6; c++) {
    // Phase and amplitude parameters: 2 and 3 for M2 … 12 and 13.
    const int phase = 2 + 2 * c, amplitude = phase + 1;
    // The amplitude is read first. A zero amplitude leaves the phase at 0 and needs no phase
    // value.
    if (value(amplitude, &v) != TC_OK) return TC_ERR_NO_DATA;
    day->constituents[c] = {0, (S16)Whole(1000.0 * v)};
    if (v == 0.0) continue;
    if (value(phase, &v) != TC_OK) return TC_ERR_NO_DATA;
    // Degrees become a fraction of a turn.
    day->constituents[c].phase = (U32)tc_ToFixed(v / 360.0);
  }
  // The seasonal parameter is required; the zeros set for an absent one pass.
  if (value(14, &v) != TC_OK) return TC_ERR_NO_DATA;
  day->seasonal = (S16)Whole(1000.0 * v);
  return TC_OK;
}
